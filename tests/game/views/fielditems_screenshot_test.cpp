// The field items as a player sees them over the main scene the game builds: the default egg on
// its cell, a bought food pile, and candies flying to the HUD's counter, drawn off screen and
// checked at their places. The placeholder art paints each frame in a colour that follows from
// its name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/backend/sdl/offscreen.h"
#include "fixture.h"
#include "game/bobsreward.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlmoney.h"
#include "game/stategrid.h"
#include "support/drawn_frame.h"
#include "support/layout_audit.h"
#include "support/picture_fixture.h"

using namespace viewstest;
using sdltest::Picture;
using sdltest::Rgba;

namespace {

class ItemsPicture : public Scene {
protected:
    std::string shoot(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "fielditems";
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
    // The generated frame's own colour at its middle (where every item's drawing is opaque).
    static ::testing::AssertionResult shows(const Picture& pic, const eng::DisplayObject& o,
                                            const std::string& frame) {
        static drawntest::DrawnFrames frames;
        const auto b = o.contentBounds();
        const auto want = frames.at(frame, 0.5, 0.55);
        if (!want || (*want)[3] != 255)
            return ::testing::AssertionFailure() << frame << " is not opaque at its middle";
        const Rgba got = pic.at(int((b.xMin + b.xMax) / 2), int(b.yMin + b.height() * 0.55));
        if (sdltest::near(got, {(*want)[0], (*want)[1], (*want)[2]}, 16))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << frame << " at its place shows " << sdltest::str(got);
    }
};

}  // namespace

TEST_F(ItemsPicture, AnEggAFoodPileAndCandiesInFlightOnTheMeadow) {
    launch(
        kNoon,
        [](ql::yasliLinks& l) {
            for (auto& [n, s] : ql::wiredLinks().steps) l.steps[n] = s;
        },
        [this] {
            auto& s = settings();
            s["training"]["numberTrain"] = 11;
            s["training"]["trainComplete"] = true;
            ql::R().inventory->setItemValue("candys", "5000");
        });
    auto& eggs = *ql::R().controlegg;
    auto& food = *ql::R().controlfood;
    ASSERT_EQ(eggs.listeggs.size(), 1u) << "the default egg lies on the meadow";
    ASSERT_TRUE(food.purjase({{"name", "food_1"}, {"price", "90"}, {"food_value", 10}}, 560, 700));
    ASSERT_EQ(food.listfoods.size(), 1u);
    engine->runFor(2000);  // the pile has landed and its landing smoke has cleared
    ql::R().bobsreward->pushBobsRewards({.value = "140", .type = "subscibe", .x = 384, .y = 600});
    // The field opens on the forest; its scrolling (not in this build) brings the current slot
    // into view. The test moves the field there itself: the slot's left edge, 100 units before
    // the grid's first column, at the screen's left.
    scene->scrollGroup->x = -(ql::R().stategrid->getPosition(1, 1).x - 18 - 100);
    engine->runFor(450);  // the first candies are half-way to the counter

    Picture pic(shoot("meadow_items"));
    ASSERT_TRUE(pic.ok());
    const auto& egg = *eggs.listeggs.front();
    ASSERT_TRUE(egg.item);
    EXPECT_TRUE(shows(pic, *egg.item, "egg_1a"));
    const auto& pile = *food.listfoods.front();
    ASSERT_TRUE(pile.item);
    EXPECT_TRUE(shows(pic, *pile.item, "food_1"));
    // Candies in the air: sprites of the candy pool in the front layer, between the start and
    // the counter, each showing one of the candy looks.
    int flying = 0, drawn = 0;
    const char* looks[] = {"bob", "bob_2", "bob_3", "bob_4", "bob_5", "bob_6", "bob_7", "bob_8"};
    for (const auto& child : scene->front_group->children()) {
        auto* img = dynamic_cast<eng::Image*>(child.get());
        if (!img || !img->isVisible || img->xScale >= 1) continue;  // candies grow as they fly
        ++flying;
        bool seen = false;
        for (const char* look : looks) seen = seen || shows(pic, *img, look);
        drawn += seen;
    }
    EXPECT_GT(flying, 0) << "candies fly";
    EXPECT_GT(drawn, 0) << "and are drawn";
    EXPECT_EQ(ql::R().controlmoney->candybobs.full, "4910") << "no candy has arrived yet";
}
