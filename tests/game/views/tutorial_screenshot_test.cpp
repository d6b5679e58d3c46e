// Off-screen pictures of three tutorial steps over the main scene as the game builds it: the old
// man with the hint board, and the pointing hand where the step puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/backend/sdl/offscreen.h"
#include "fixture.h"
#include "game/buddy/controlbuddy.h"
#include "game/controlegg.h"
#include "game/helper/helphand.h"
#include "game/interface.h"
#include "game/treebeets.h"
#include "game/tutorial.h"
#include "support/drawn_frame.h"
#include "support/layout_audit.h"
#include "support/picture_fixture.h"
#include "tools/assetgen/panel.h"

using namespace viewstest;
using sdltest::Picture;
using sdltest::Rgba;

namespace {

class TutorialPicture : public Scene {
protected:
    void launchAtStep(int step, const std::function<void()>& prepare = {}) {
        launch(kNoon, gameSteps, [this, step, prepare] {
            settings()["training"]["numberTrain"] = step;
            if (prepare) prepare();
        });
        hud = ql::R().interface.get();
        ASSERT_TRUE(hud && hud->boardtext && ql::R().helphand);
        tut = std::make_shared<ql::tutorial>();
        tut->init();
        frames(60);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->step(1000.0 / 60);
    }
    std::string shoot(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "tutorial";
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
    static int distance(const Rgba& a, const Rgba& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    // The board's blue plate shows beside its text, the old man's picture at his middle, and the
    // hand: its pixels differ from the same picture with the hand taken away.
    void checkBoardAndHand(const std::string& name) {
        const std::string with = shoot(name);
        auto& hand = *ql::R().helphand;
        const eng::Bounds hb = hand.group_hand->contentBounds();
        const double keep = hand.group_hand->alpha;
        hand.group_hand->alpha = 0;
        const std::string without = shoot(name + "_nohand");
        hand.group_hand->alpha = keep;

        Picture pic(with), bare(without);
        ASSERT_TRUE(pic.ok() && bare.ok());
        const auto plate = hud->boardtext->ground->contentBounds();
        const Rgba blue =
            pic.at(static_cast<int>(plate.xMin + 12), static_cast<int>(plate.yMin + 30));
        EXPECT_LE(distance(blue, {5, 59, 170}), 6) << sdltest::str(blue);
        const auto text = hud->boardtext->content->contentBounds();
        EXPECT_GT(text.xMin, plate.xMin);
        EXPECT_LT(text.xMax, plate.xMax);
        // The board a player reads: its lines inside the plate, at 4.5:1 on it, at no less than
        // 0.6 of their font, over no other text or picture.
        layoutaudit::Subject board{hud->boardtext, plate, "board-" + name};
        const auto boardPicture =
            std::filesystem::path(QL_TEST_TMP) / "tutorial" / ("board-" + name + ".png");
        EXPECT_EQ(layoutaudit::report(layoutaudit::audit(
                      *engine, board, {.picture = boardPicture, .minFontShare = 0.6})),
                  "");
        // And drawn large enough to read at a glance: a line of the board's text is at least
        // a tenth of the plate's height.
        if (auto t = std::dynamic_pointer_cast<eng::Text>(hud->boardtext->content)) {
            const int lines = 1 + int(std::count(t->text().begin(), t->text().end(), '\n'));
            EXPECT_GE(text.height() / lines, plate.height() / 10) << t->text();
        }
        int whites = 0;
        for (double x = text.xMin; x < text.xMax; x += 2)
            for (double y = text.yMin; y < text.yMax; y += 2)
                whites += distance(pic.at(int(x), int(y)), {255, 255, 255}) < 30;
        EXPECT_GT(whites, 40) << "the text is drawn in white on the plate";

        // The old man as the generator drew him, where the board puts him.
        const auto man = hud->oldman->contentBounds();
        const int mx = static_cast<int>((man.xMin + man.xMax) / 2),
                  my = static_cast<int>(man.yMin + man.height() * 0.3);
        static drawntest::DrawnFrames frames;
        const auto drawn =
            frames.at("oldman", (mx - man.xMin) / man.width(), (my - man.yMin) / man.height());
        ASSERT_TRUE(drawn && (*drawn)[3] == 255);
        const Rgba m = pic.at(mx, my);
        EXPECT_LE(distance(m, {(*drawn)[0], (*drawn)[1], (*drawn)[2]}), 12) << sdltest::str(m);

        int changed = 0;
        for (double x = hb.xMin; x < hb.xMax; x += 2)
            for (double y = hb.yMin; y < hb.yMax; y += 2)
                changed += distance(pic.at(int(x), int(y)), bare.at(int(x), int(y))) > 30;
        EXPECT_GT(changed, 30) << "the hand is drawn";
    }

    ql::interface* hud = nullptr;
    std::shared_ptr<ql::tutorial> tut;
};

}  // namespace

TEST_F(TutorialPicture, StepOneTheHandDoubleTapsTheEgg) {
    launchAtStep(1);
    auto& eggs = ql::R().controlegg->listeggs;
    ASSERT_FALSE(eggs.empty());
    tut->break_egg({.egg = eggs.front()});
    frames(60);  // the text waits 400 ms, the old man slides in, the board grows
    ASSERT_TRUE(hud->boardtext->state);
    EXPECT_EQ(ql::R().helphand->animname, "tap_tap");
    // The hand stands on the egg's middle.
    const auto egg = eggs.front()->item->contentBounds();
    const auto h = ql::R().helphand->group_hand->localToContent(0, 0);
    EXPECT_NEAR(h.x, (egg.xMin + egg.xMax) / 2, 2);
    EXPECT_NEAR(h.y, (egg.yMin + egg.yMax) / 2, 2);
    checkBoardAndHand("step1_egg");
}

TEST_F(TutorialPicture, StepThreeTheHandDragsFoodOutOfTheStrip) {
    launchAtStep(3, [] { ql::R().inventory->setItemValue("food_1", true); });
    hud->btns.food->onRelease();
    frames(40);
    auto strip = hud->strip("food");
    ASSERT_TRUE(strip && strip->isOpen());
    const double x = strip->get_position_object("food_1");
    tut->throwFoodOnTheField({.step = 2, .x = x});
    frames(100);  // into the glide
    ASSERT_TRUE(hud->boardtext->state);
    EXPECT_EQ(ql::R().helphand->group_hand->parent(), scene->viewPtr().get());
    checkBoardAndHand("step3_food");
}

TEST_F(TutorialPicture, StepFourTheHandLeadsTheBuddyToTheTree) {
    launchAtStep(4);
    auto& tree = ql::R().treebeets;
    if (!tree->treeImg) tree->newGrowTree();
    ASSERT_TRUE(tree->treeImg);
    frames(90);  // the seed lands
    auto b = ql::R().controlbuddy->appendType("pok1");
    ASSERT_TRUE(b);
    b->params.level = 10;
    b->setPosition(tree->treeImg->x + 300, tree->treeImg->y - 120);
    tut->buddyGrowTree({.step = 2, .buddy = b, .tree = tree->treeImg});
    frames(75);
    ASSERT_TRUE(hud->boardtext->state);
    // The path runs from above the buddy to the tree's foot, on screen where they stand.
    auto& hand = *ql::R().helphand;
    ASSERT_FALSE(hand.traject.empty());
    const auto* layer = hand.group_hand->parent();
    const auto end = layer->localToContent(hand.traject.back().x, hand.traject.back().y);
    const auto foot = tree->treeImg->parent()->localToContent(tree->treeImg->x, tree->treeImg->y);
    EXPECT_NEAR(end.x, foot.x, 0.5);
    EXPECT_NEAR(end.y, foot.y, 0.5);
    const auto start = layer->localToContent(hand.traject.front().x, hand.traject.front().y);
    const auto at = b->group->parent()->localToContent(b->group->x, b->group->y - 50);
    EXPECT_NEAR(start.x, at.x, 1);
    EXPECT_NEAR(start.y, at.y, 1);
    checkBoardAndHand("step4_tree");
}
