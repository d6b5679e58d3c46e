#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "engine/backend/sdl/offscreen.h"
#include "game/controlmoney.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_time.h"
#include "game/scrollmenu.h"
#include "game/src/bubble.h"
#include "game/src/reload_texture.h"
#include "support/money_fixture.h"
#include "support/toolkit_fixture.h"

using namespace ql;

namespace {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};

// A PNG file read back for its pixels.
class Picture {
public:
    explicit Picture(const std::string& path) {
        if (SDL_Surface* s = IMG_Load(path.c_str())) {
            s_ = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(s);
        }
    }
    ~Picture() {
        if (s_) SDL_FreeSurface(s_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return s_ != nullptr; }
    int width() const { return s_ ? s_->w : 0; }
    Rgba at(double x, double y) const {
        int px = static_cast<int>(x), py = static_cast<int>(y);
        if (!s_ || px < 0 || py < 0 || px >= s_->w || py >= s_->h) return {-1, -1, -1, -1};
        const uint8_t* p = static_cast<const uint8_t*>(s_->pixels) + py * s_->pitch + px * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    SDL_Surface* s_ = nullptr;
};

::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tol = 6) {
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
        std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << got.r << "," << got.g << "," << got.b << ") wanted (" << want.r << ","
           << want.g << "," << want.b << ")";
}

struct ScreenshotTest : tkt::Screen {};

}  // namespace

TEST_F(ScreenshotTest, ButtonsPillTimePanelBubbleAndStrip) {
    auto root = eng::newGroup(&e.stage());
    auto bg = eng::newRect(root.get(), 0, 0, 768, 1136);
    bg->setFillColor(20 / 255.f, 40 / 255.f, 90 / 255.f);

    // A press button from a plain panel, and one held down (shrunk) by a finger.
    auto plain = eng::newRoundedRect(root.get(), 60, 80, 200, 80, 16);
    plain->setFillColor(0.95f, 0.55f, 0.1f);
    newButtonFromElement({.btn = plain, .onRelease = [](const eng::TouchEvent&) {}});
    auto held = eng::newRoundedRect(root.get(), 300, 80, 200, 80, 16);
    held->setFillColor(0.2f, 0.7f, 0.3f);
    newButtonFromElement({.btn = held, .onRelease = [](const eng::TouchEvent&) {}});
    e.injectTouch(eng::TouchPhase::Began, 1, 400, 120);

    // A green price pill.
    auto pill = getButtonGround(
        {.txt = "1.5K", .font = "res/fonts/bold_35.fnt", .color = {1, 1, 1}, .size = 156});
    pill->set_color({255, 255, 255}, {0, 139, 46});
    root->insert(pill);
    pill->x = 560;
    pill->y = 80;

    // The countdown panel.
    auto panel = getTimePanel(*sheets, root.get());
    panel->x = 384;
    panel->y = 260;
    panel->setTime(3725);

    // An icon bubble, popped in, and an income bubble half full.
    auto icon = bubble::standart();
    root->insert(icon->group);
    icon->group->x = 150;
    icon->group->y = 520;
    icon->show("int_candybobs");
    auto income = bubble::fruits_trees();
    root->insert(income->group);
    income->group->isVisible = true;
    income->group->x = 500;
    income->group->y = 520;
    income->setTypeStyle("candy");
    income->setProgress(0.5);
    income->setText("250");

    // A silhouette.
    reload_texture rt;
    auto sil = rt.create("int_candybobs", *sheets);
    root->insert(sil);
    sil->x = 650;
    sil->y = 380;
    sil->fill = {1, 1, 0.855f, 1};

    // A window's rounded panel from the disc frame "corners".
    auto window =
        ih->drawRoundedRectangle("corners", *sheets, {0, 192 / 255.0, 183 / 255.0}, 300, 200);
    root->insert(window);
    window->x = 40;
    window->y = 600;

    // The strip: three foods and a counted booster.
    auto bar = eng::newGroup(root.get());
    auto stripBg = eng::newRect(bar.get(), 40, 900, 688, 155);
    stripBg->setFillColor(0.45f, 0.3f, 0.2f);
    std::vector<ItemButton> rows{
        {.type = "food", .price = "150", .position = 1},
        {.type = "food", .price = "2500", .position = 2},
        {.type = "food", .price = "1000000", .position = 3},
        {.type = "booster", .position = 4, .count = 3, .ground = "circle"}};
    // A balance that covers every price but the last.
    testsupport::installMoney({{"candys", "999999"}});
    auto strip = scrollmenu().init(
        {.sheets = sheets, .group = bar.get(), .x = 40, .y = 900, .w = 688, .parent = bar.get()});
    strip->add("food_1", rows[0]);
    strip->add("food_2", rows[1]);
    strip->add("food_3", rows[2]);
    strip->add("int_seed", rows[3]);
    strip->checkPrice();

    e.runFor(400);  // the bubble has popped in, the strip has settled

    auto dir = std::filesystem::path(QL_TEST_TMP) / "toolkit";
    std::filesystem::create_directories(dir);
    auto path = (dir / "toolkit_screen.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
    Picture pic(path);
    ASSERT_TRUE(pic.ok());
    ASSERT_EQ(pic.width(), 768);

    auto mid = [](const eng::DisplayObject& o) {
        auto b = o.contentBounds();
        return eng::Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    };
    // Background where nothing stands.
    EXPECT_TRUE(near(pic.at(20, 700), {20, 40, 90}));
    // The plain button keeps its place; the held one is shrunk to 0.8 about its middle.
    EXPECT_TRUE(near(pic.at(70, 120), {242, 140, 26}));
    EXPECT_TRUE(near(pic.at(310, 120), {20, 40, 90}));
    EXPECT_TRUE(near(pic.at(330, 120), {51, 178, 77}));
    // The pill: green ground inside, white rim near its left end, background past its right end.
    auto pb = pill->border->contentBounds();
    EXPECT_TRUE(near(pic.at(pb.xMin + 20, pb.yMin + 14), {0, 139, 46}));
    EXPECT_TRUE(near(pic.at(pb.xMin + 4, (pb.yMin + pb.yMax) / 2), {255, 255, 255}));
    EXPECT_TRUE(near(pic.at(pb.xMax + 3, (pb.yMin + pb.yMax) / 2), {20, 40, 90}));
    // The time panel shows the hour form in white on its frame.
    EXPECT_EQ(panel->time->text(), "01:02:05");
    auto tb = panel->time->contentBounds();
    int white = 0;
    for (double x = tb.xMin; x < tb.xMax; x += 1)
        for (double y = tb.yMin; y < tb.yMax; y += 1)
            if (near(pic.at(x, y), {255, 255, 255}, 30)) ++white;
    EXPECT_GT(white, 40);
    // The income bubble's bar: the top layer (255, 119, 9) fills the left half only.
    auto bar2 = income->progressBottom->contentBounds();
    auto top = pic.at(bar2.xMin + 30, (bar2.yMin + bar2.yMax) / 2);
    auto rest = pic.at(bar2.xMin + 100, (bar2.yMin + bar2.yMax) / 2);
    EXPECT_GT(top.r, top.b + 80);
    EXPECT_LT(std::abs(rest.r - top.r) + std::abs(rest.g - top.g), 400);
    EXPECT_FALSE(near(top, rest, 20));
    // The silhouette is the artifact window's pale yellow inside the candy's outline.
    auto sm = mid(*sil);
    EXPECT_TRUE(near(pic.at(sm.x, sm.y), {255, 255, 218}, 10));
    // The panel is one colour into its rounded corners, which leave the background outside.
    for (auto [x, y] : {std::pair{60, 620}, {45, 639}, {190, 602}, {320, 780}, {190, 700}})
        EXPECT_TRUE(near(pic.at(x, y), {0, 192, 183})) << x << ", " << y;
    EXPECT_TRUE(near(pic.at(42, 602), {20, 40, 90}));
    EXPECT_TRUE(near(pic.at(337, 797), {20, 40, 90}));
    // The strip: the food the candies do not cover is greyed, the others are not; the booster's
    // round badge is purple; a price badge is a light pill at the slot's bottom right.
    EXPECT_EQ(strip->items[2]->obj->alpha, 0.4);
    EXPECT_EQ(strip->items[0]->obj->alpha, 1);
    auto booster = strip->items[3];
    auto circle = std::dynamic_pointer_cast<eng::Group>(booster->price)->child(0)->contentBounds();
    auto purple = pic.at(circle.xMin + 6, (circle.yMin + circle.yMax) / 2);
    EXPECT_GT(purple.r, purple.g + 60);
    EXPECT_GT(purple.b, purple.g + 60);
    auto badge = strip->items[0]->price->contentBounds();
    EXPECT_TRUE(near(pic.at(badge.xMin + 10, badge.yMin + 8), {255, 252, 243}, 10));
}
