// Off-screen pictures of the side menu open, the right column with the free-time box's countdown,
// the daily button with its badge, and the gift box on the meadow, as the game builds them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend/sdl/offscreen.h"
#include "fixture.h"
#include "game/box.h"
#include "game/interface.h"
#include "support/drawn_frame.h"
#include "support/layout_audit.h"
#include "support/picture_fixture.h"
#include "tools/assetgen/panel.h"
#include "tools/assetgen/shapes.h"

using namespace viewstest;
using sdltest::Picture;
using sdltest::Rgba;

namespace {

class SidePicture : public Scene {
protected:
    void launchWired(const std::function<void()>& beforeScene) {
        launch(
            kNoon,
            [](ql::yasliLinks& l) {
                for (auto& [n, s] : ql::wiredLinks().steps) l.steps[n] = s;
            },
            beforeScene);
        hud = ql::R().interface.get();
        ASSERT_TRUE(hud && hud->inter_menu);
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
    // The frame's placeholder colour just inside the top edge of the object's middle.
    ::testing::AssertionResult shows(const Picture& pic, const eng::DisplayObject& o,
                                     const std::string& frame) {
        const auto b = o.contentBounds();
        // The frame's own generated pixel at that point: white for the shapes the game tints.
        static drawntest::DrawnFrames frames;
        const auto c = assetgen::whiteShape(frame)
                           ? std::optional<drawntest::Rgba>(drawntest::Rgba{255, 255, 255, 255})
                           : frames.at(frame, 0.5, 4 / b.height());
        if (!c) return ::testing::AssertionFailure() << frame << ": no such frame";
        const Rgba want{(*c)[0], (*c)[1], (*c)[2]};
        const Rgba got =
            pic.at(static_cast<int>((b.xMin + b.xMax) / 2), static_cast<int>(b.yMin + 4));
        if (sdltest::near(got, want, 4)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << frame << ": " << sdltest::str(got) << " wanted " << sdltest::str(want);
    }
    void pastTheTutorial() {
        auto& s = settings();
        s["training"]["numberTrain"] = 10;
        s["training"]["trainComplete"] = true;
    }

    ql::interface* hud = nullptr;
};

}  // namespace

TEST_F(SidePicture, SideMenuOpenRightColumnAndDailyButton) {
    launchWired([this] {
        pastTheTutorial();
        // A free box given an hour ago: five hours to wait. No daily reward claimed yet.
        settings()["freetimebox"] = {{"active", true}, {"timelast", kNoon - 3600}};
        settings()["dailyreward"] = {{"day", 0}, {"lastday", false}};
    });
    engine->runFor(1200);
    ASSERT_TRUE(hud->other_btns && hud->other_btns->main_btn);
    EXPECT_TRUE(hud->other_btns->main_btn->isVisible);
    hud->other_btns->show();
    engine->runFor(600);

    Picture pic(shoot("side_menu_open"));
    ASSERT_TRUE(pic.ok());
    EXPECT_TRUE(shows(pic, *hud->btn_daily->btn, "btn_daily"));
    ASSERT_EQ(hud->other_btns->list.size(), 3u) << "missions, achievements and map joined";
    const char* order[] = {"btn_mission", "btn_achiv", "btn_map"};
    double lastY = hud->other_btns->main_btn->y;
    for (size_t i = 0; i < 3; ++i) {
        auto& b = *hud->other_btns->list[i];
        EXPECT_EQ(b.icon, order[i]);
        EXPECT_TRUE(b.isVisible);
        EXPECT_GT(b.y, lastY) << "stacked downwards";
        lastY = b.y;
        EXPECT_TRUE(shows(pic, *b.btn, order[i]));
    }
    // The daily button wears its badge: day 1 is due.
    EXPECT_EQ(hud->btn_daily->check_daily_state(), 1);
    // The free-time box icon counts down under itself.
    ASSERT_TRUE(hud->freetimebox && hud->freetimebox->isVisible);
    EXPECT_TRUE(shows(pic, *hud->freetimebox->icon, "mistery_icon"));
    ASSERT_TRUE(hud->freetimebox->caption);
    const std::string left = hud->freetimebox->caption->text();
    EXPECT_TRUE(left == "05:00:00" || left.rfind("04:59:", 0) == 0) << left;

    // It closes by itself 15 s after it opened.
    engine->runFor(15000);
    EXPECT_FALSE(hud->other_btns->state);
}

TEST_F(SidePicture, TheGiftBoxOnTheMeadow) {
    launchWired([this] {
        pastTheTutorial();
        ql::R().inventory->setItemValue("skipads", 2);  // a ticket brings the box without adverts
    });
    auto obj = scene->main_data.getObjectToID("box");
    auto giftBox = std::dynamic_pointer_cast<ql::box>(obj);
    ASSERT_TRUE(giftBox);
    EXPECT_FALSE(giftBox->isVisible);
    engine->runFor(30000 + 1500);  // its first countdown, then the landing animation
    ASSERT_TRUE(giftBox->isVisible);
    EXPECT_TRUE(giftBox->anim) << "its skeleton plays";
    // Box cells lie across the whole slot, most beyond the screen the field shows: the picture
    // takes it to a point in view below the VIP bonus window that opens meanwhile, whatever the
    // field's scroll.
    ASSERT_TRUE(giftBox->parent());
    const auto inView = giftBox->parent()->contentToLocal(420, 950);
    giftBox->setPosition(inView.x, inView.y);
    engine->runFor(100);
    Picture pic(shoot("gift_box"));
    ASSERT_TRUE(pic.ok());
    // The box's body shows its picture somewhere inside its bounds. The hour's light tints the
    // field, so the test asks for the body's hue (blue over the red strip), not its exact colour.
    const auto b = giftBox->contentBounds();
    const auto body = assetgen::panelTint("rand_box_bod");
    ASSERT_GT(int(body.b), int(body.r) + 40) << "the placeholder body is a blue one";
    int hits = 0;
    // The middle half only: the bounds reach past the red strip into the next one.
    const double quarter = (b.xMax - b.xMin) / 4;
    for (double x = b.xMin + quarter; x < b.xMax - quarter; x += 2)
        for (double y = b.yMin; y < b.yMax; y += 2) {
            const auto c = pic.at(int(x), int(y));
            hits += int(c.b) > int(c.r) + 20 && int(c.g) > int(c.r) + 10;
        }
    EXPECT_GT(hits, 20);
}
