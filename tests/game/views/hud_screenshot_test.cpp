// Off-screen pictures of the HUD over the main scene as the game builds it, with each strip open,
// checked at chosen pixels. The placeholder art paints each frame in a colour that follows from
// its name, so the checks know what colour each place must show.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/backend/sdl/offscreen.h"
#include "fixture.h"
#include "game/interface.h"
#include "game/scrollmenu.h"
#include "support/drawn_frame.h"
#include "support/layout_audit.h"
#include "support/picture_fixture.h"
#include "tools/assetgen/shapes.h"

using namespace viewstest;
using sdltest::Picture;
using sdltest::Rgba;

namespace {

class HudPicture : public Scene {
protected:
    // The game's own links for every module of this build, the recording ones for the rest.
    void launchWithHud(const std::function<void()>& beforeScene) {
        launch(
            kNoon,
            [](ql::yasliLinks& l) {
                for (auto& [n, s] : ql::wiredLinks().steps) l.steps[n] = s;
            },
            beforeScene);
        hud = ql::R().interface.get();
        ASSERT_TRUE(hud && hud->inter_menu) << "the main scene built the HUD";
    }
    std::string shoot(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "hud";
        std::filesystem::create_directories(dir);
        auto path = (dir / (name + ".png")).string();
        EXPECT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
        // What a player sees: no text over another or drawn over; the rest is noted.
        EXPECT_EQ(layoutaudit::check(*engine, layoutaudit::screenSubject(*engine, "scene"),
                                     layoutaudit::sceneOptions()),
                  "")
            << path;
        return path;
    }
    // The generated frame's own colour at the probe, tinted, just inside the top edge of the
    // object's middle, or at the given fractions of its bounds (clear of its label, a badge over
    // it or its trim); where the drawing is clear or faded, over white (the strips' panel).
    ::testing::AssertionResult panelAt(const Picture& pic, const eng::DisplayObject& o,
                                       const std::string& frame, eng::Color tint = {1, 1, 1, 1},
                                       double alpha = 1, std::optional<eng::Point> at = {}) {
        const auto b = o.contentBounds();
        const eng::Point p0 =
            at ? eng::Point{b.xMin + at->x * b.width(), b.yMin + at->y * b.height()}
               : eng::Point{(b.xMin + b.xMax) / 2, b.yMin + 4};
        const auto p = picture(frame, (p0.x - b.xMin) / b.width(), (p0.y - b.yMin) / b.height());
        const double a = alpha * p[3] / 255.0;
        auto mix = [&](double c, float t) {
            return static_cast<int>(std::lround(c * t * a + 255 * (1 - a)));  // over white
        };
        const Rgba want{mix(p[0], tint.r), mix(p[1], tint.g), mix(p[2], tint.b)};
        const Rgba got = pic.at(static_cast<int>(p0.x), static_cast<int>(p0.y));
        if (sdltest::near(got, want, 4)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << frame << ": " << sdltest::str(got) << " wanted " << sdltest::str(want);
    }
    static bool white(const Rgba& c) { return sdltest::near(c, {255, 255, 255}, 2); }
    // A frame's generated colour at (u, v) of it, with its alpha: white for the shapes the game
    // tints.
    static std::array<int, 4> picture(const std::string& frame, double u = 0.5, double v = 0.5) {
        if (assetgen::whiteShape(frame)) return {255, 255, 255, 255};
        static drawntest::DrawnFrames frames;
        const auto c = frames.at(frame, u, v);
        return c ? *c : std::array<int, 4>{-1, -1, -1, 255};
    }
    // That colour under a 0..255 tint.
    static Rgba base(const std::string& frame, const std::array<int, 3>& tint) {
        const auto p = picture(frame);
        auto c = [](int v, int t) { return static_cast<int>(std::lround(v * t / 255.0)); };
        return {c(p[0], tint[0]), c(p[1], tint[1]), c(p[2], tint[2])};
    }

    ql::interface* hud = nullptr;
};

}  // namespace

TEST_F(HudPicture, EachStripOpenOverTheMainScene) {
    launchWithHud([this] {
        auto& s = settings();
        s["training"]["numberTrain"] = 10;
        s["training"]["trainComplete"] = true;
        auto& inv = *ql::R().inventory;
        inv.setItemValue("candys", "250000");
        inv.setItemValue("rubies", 35);
        for (const char* k : {"food_1", "food_2", "food_3", "cloth_1", "cloth_2", "egg_1c"})
            inv.setItemValue(k, true);
        inv.setItemValue("skip_time", 3);
        inv.setItemValue("boost_berry", 1);
    });
    // Half the experience, and the cloth button's badge as the growing tree puts it.
    hud->setProgress(0.5);
    const auto corner = hud->btns.cloth->rectangle->contentBounds();
    hud->showAlarm({.p = hud->btns.cloth,
                    .group = hud->group.get(),
                    .position = eng::Point{corner.xMax - 15, corner.yMin + 15}});
    engine->runFor(1000);

    const struct {
        const char* kind;
        const char* button;
        const char* first;  // the first item's picture
    } strips[] = {{"food", "btn_food", "food_1"},
                  {"cloth", "btn_cloth", "cloth_1_menu"},
                  {"eggs", "btn_eggs", "egg_1a"},
                  {"booster", "btn_boostmenu", "ic_skiptime"}};

    {
        Picture pic(shoot("hud_closed"));
        ASSERT_TRUE(pic.ok());
        ASSERT_EQ(pic.width(), 768);
        auto& panel = *hud->inter_menu;
        EXPECT_TRUE(panelAt(pic, *panel.btn_settings->btn, "btn_settings"));
        EXPECT_TRUE(panelAt(pic, *hud->btn_daily->btn, "btn_daily"));
        EXPECT_TRUE(panelAt(pic, *panel.candybobs->border, "int_border_candy"));
        EXPECT_TRUE(panelAt(pic, *panel.rubys->border, "int_border_ruby", {1, 1, 1, 1}, 1,
                            eng::Point{0.9, 0.1}));
        // The counters' numbers are white on their borders.
        for (auto* c : {panel.candybobs.get(), panel.rubys.get(), panel.seedlings.get()}) {
            const auto t = c->text->contentBounds();
            int whites = 0;
            for (double x = t.xMin; x < t.xMax; ++x)
                for (double y = t.yMin; y < t.yMax; ++y) whites += white(pic.at(int(x), int(y)));
            EXPECT_GT(whites, 5) << c->text->text();
        }
        // The experience bar: the green fill over its left half, the blue track beyond it.
        const auto bar = hud->progress->bottom->contentBounds();
        const int mid = static_cast<int>((bar.yMin + bar.yMax) / 2);
        const Rgba green = pic.at(static_cast<int>(bar.xMin + 100), mid);
        const Rgba blue = pic.at(static_cast<int>(bar.xMin + 200), mid);
        EXPECT_TRUE(sdltest::near(green, base("pb_main_center", {40, 120, 24}), 4))
            << sdltest::str(green);
        EXPECT_TRUE(sdltest::near(blue, base("pb_main_center", {28, 52, 120}), 4))
            << sdltest::str(blue);
        // The bottom bar's five buttons, and the badge on the cloth button.
        for (const char* name : {"btn_store", "btn_food", "btn_cloth", "btn_eggs", "btn_boostmenu"})
            for (auto& b : hud->btns.all())
                if (b->icon == name) {
                    EXPECT_TRUE(panelAt(pic, *b->btn, name));
                }
        auto& badge = *hud->alarms.at(0);
        EXPECT_TRUE(panelAt(pic, *badge.frame, "alarm", {1, 1, 1, 1}, 1, eng::Point{0.3, 0.54}));
        // No strip is open: nothing white where the panels would stand.
        for (auto& s : hud->activebgs) {
            const auto p = s->itemsbg->contentBounds();
            EXPECT_FALSE(white(pic.at(int(p.xMin + 40), int((p.yMin + p.yMax) / 2))));
        }
    }

    for (const auto& k : strips) {
        SCOPED_TRACE(k.kind);
        auto button = hud->btns.get(k.kind);
        button->onRelease();
        engine->runFor(600);  // past the pop and the release guard
        Picture pic(shoot(std::string("hud_") + k.kind));
        ASSERT_TRUE(pic.ok());
        auto& s = *hud->strip(k.kind);
        ASSERT_TRUE(s.isOpen());
        // The white panel between its two border caps, over the bar.
        const auto body = s.itemsbg->contentBounds();
        EXPECT_TRUE(white(pic.at(int(body.xMin + 40), int(body.yMin + 20))));
        EXPECT_TRUE(white(pic.at(int(body.xMax - 40), int(body.yMax - 10))));
        EXPECT_TRUE(panelAt(pic, *s.itemsbg->child(1), "menu_border"));
        EXPECT_TRUE(panelAt(pic, *s.itemsbg->child(2), "menu_border"));
        EXPECT_NEAR(body.xMax - body.xMin, 688, 0.5);
        EXPECT_NEAR(body.yMax, s.btnbg->contentBounds().yMin + 4, 0.5);
        // The pressed look covers its button; the other buttons show their own pictures.
        EXPECT_TRUE(panelAt(pic, *s.icon, std::string(k.button) + "_active"));
        for (auto& other : hud->btns.all())
            if (other != button) {
                EXPECT_TRUE(panelAt(pic, *other->btn, other->icon));
            }
        // The first item of the strip, in its slot.
        ASSERT_GT(s.sm->count(), 0);
        auto& first = *s.sm->items.front();
        EXPECT_EQ(first.obj->alpha, 1) << "the candies cover it";
        const eng::Point clear{0.2, 0.3};
        EXPECT_TRUE(panelAt(pic, *first.obj, k.first, {1, 1, 1, 1}, 1, clear));
        if (std::string(k.kind) == "booster") {
            // A booster with none held is dimmed over the white panel.
            auto& hat = *s.sm->items.at(3);
            ASSERT_EQ(hat.path, "boost_hat");
            EXPECT_TRUE(panelAt(pic, *hat.obj, "boost_hat", {1, 1, 1, 1}, 0.4, clear));
        }
    }
}

// A player past the tutorial who holds no booster of any kind still gets the booster strip at a
// tap of its button, every piece greyed out.
TEST_F(HudPicture, TheBoosterButtonOpensItsStripWithNoBoosterHeld) {
    launchWithHud([this] {
        auto& s = settings();
        s["training"]["numberTrain"] = 10;
        s["training"]["trainComplete"] = true;
        for (const auto& row : ql::R().constdata->menuboost)
            ql::R().inventory->setItemValue(row.name, 0);
    });
    engine->runFor(1000);
    auto& strip = *hud->strip("booster");
    ASSERT_FALSE(strip.isOpen());
    // A finger's tap at the button's middle, through the hit test as a player's.
    const auto b = hud->btns.get("booster")->btn->contentBounds();
    const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    engine->injectTouch(eng::TouchPhase::Began, 1, x, y);
    engine->runFor(50);
    engine->injectTouch(eng::TouchPhase::Ended, 1, x, y);
    engine->runFor(600);
    EXPECT_TRUE(strip.isOpen());
    ASSERT_GT(strip.sm->count(), 0);
    for (const auto& item : strip.sm->items) EXPECT_NEAR(item->obj->alpha, 0.4, 0.01) << item->path;
    shoot("hud_booster_none");
}
