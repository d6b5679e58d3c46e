// The tutorial's presentation on the real HUD and the generated hand: when a text shows and for
// how long, how the board, the old man and the help button hand over, the texts with icons, the
// hint run again in a new language, and where the hand taps and slides for each hint.

#include "game/tutorial.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/buddy/spawnbuddy.h"
#include "game/controlegg.h"
#include "game/helper/helphand.h"
#include "game/imghelper_layout.h"
#include "support/hud_fixture.h"

namespace {

class Presentation : public hudt::Hud {
protected:
    void SetUp() override {
        hudt::Hud::SetUp();
        settings["lang"] = "en";
        build();
        gr_int = eng::newGroup(&e.stage());
        gr_game = eng::newGroup(&e.stage());
        hand = std::make_shared<ql::helphand>();
        hand->init({gr_int, gr_game, sheets});
        reg.registry().helphand = hand;
        tut = std::make_shared<ql::tutorial>();
        tut->init();
        e.runFor(500);
    }

    // Every text of the board's content, top to bottom, joined by "|".
    static void texts(const eng::DisplayObject& o, std::string& out) {
        if (auto* t = dynamic_cast<const eng::Text*>(&o)) {
            if (!out.empty()) out += "|";
            out += t->text();
        }
        if (auto* g = dynamic_cast<const eng::Group*>(&o))
            for (const auto& c : g->children()) texts(*c, out);
    }
    std::string boardText() const {
        std::string out;
        if (tut->boardtext->content) texts(*tut->boardtext->content, out);
        return out;
    }
    static int imagesWith(const eng::DisplayObject& o, int texture) {
        int n = 0;
        if (auto* i = dynamic_cast<const eng::Image*>(&o)) n += i->texture == texture;
        if (auto* g = dynamic_cast<const eng::Group*>(&o))
            for (const auto& c : g->children()) n += imagesWith(*c, texture);
        return n;
    }
    int iconTexture(const std::string& name) const {
        auto img = ih->findInSheets(name, *tut->tSheets);
        return img ? img->texture : -2;
    }
    bool boardUp() const { return tut->boardtext->state && tut->boardtext->isVisible; }
    std::string playing() const {
        return hand->anim_hand->state->getCurrent(0)->animation()->name();
    }
    void tapHelp() { tap(*tut->btnmark); }

    std::shared_ptr<eng::Group> gr_int, gr_game;
    std::shared_ptr<ql::helphand> hand;
    std::shared_ptr<ql::tutorial> tut;
};

// ---------------------------------------------------------------- the board

TEST_F(Presentation, ATextWaitsShowsForItsTimeThenHandsOverToTheHelpButton) {
    ASSERT_TRUE(tut->btnmark && tut->boardtext && tut->oldman);
    int ended = 0;
    tut->showText("1", [&] { ++ended; });  // 8000 ms
    EXPECT_EQ(boardText(), "Tap the egg to hatch a buddy!");

    e.runFor(350);
    EXPECT_FALSE(tut->boardtext->isVisible);
    EXPECT_FALSE(tut->oldman->state);
    e.runFor(400);  // the old man slides in, then the board grows from its centre
    EXPECT_TRUE(tut->oldman->state);
    EXPECT_TRUE(boardUp());
    EXPECT_DOUBLE_EQ(tut->boardtext->xScale, 1);
    EXPECT_DOUBLE_EQ(tut->oldman->x, ql::visibleScreenRect().xMin - 42);
    EXPECT_EQ(tut->btnmark->alpha, 0);
    // The old man stands in front of the board.
    EXPECT_EQ(tut->oldman->parent(), tut->boardtext->parent());
    EXPECT_GT(tut->oldman->indexInParent(), tut->boardtext->indexInParent());

    e.runFor(7000);  // 7750 ms in: still up
    EXPECT_TRUE(boardUp());
    EXPECT_EQ(ended, 0);
    e.runFor(1000);  // 8400 + 120 ms of shrinking have passed
    EXPECT_FALSE(tut->boardtext->isVisible);
    EXPECT_FALSE(tut->oldman->state);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(tut->btnmark->alpha, 1);
    EXPECT_DOUBLE_EQ(tut->btnmark->xScale, 1);

    // The help button shows the same text again for its full time, and hands over again.
    tapHelp();
    e.runFor(400);
    EXPECT_TRUE(boardUp());
    EXPECT_EQ(tut->btnmark->alpha, 0);
    EXPECT_EQ(boardText(), "Tap the egg to hatch a buddy!");
    e.runFor(7400);
    EXPECT_TRUE(boardUp());
    e.runFor(600);
    EXPECT_FALSE(tut->boardtext->isVisible);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(tut->btnmark->alpha, 1);
}

TEST_F(Presentation, TheTextTakenLastComesBackOnlyThroughTheHelpButton) {
    tut->showText("0");  // 3000 ms
    e.runFor(1000);
    ASSERT_TRUE(boardUp());
    auto shown = tut->boardtext->content;
    e.runFor(1500);
    tut->showText("0");  // up: its time is not extended and nothing is rebuilt
    EXPECT_EQ(tut->boardtext->content, shown);
    e.runFor(1200);  // 3700 ms after the request: gone
    EXPECT_FALSE(tut->boardtext->isVisible);
    tut->showText("0");  // hidden: it stays hidden
    e.runFor(2000);
    EXPECT_FALSE(tut->boardtext->isVisible);
    EXPECT_EQ(tut->btnmark->alpha, 1);
    EXPECT_FALSE(tut->isNewText("0"));
    EXPECT_TRUE(tut->isNewText("1"));
}

TEST_F(Presentation, AnotherTextWhileUpShrinksTheBoardAndShowsAfterItHasGone) {
    tut->showText("0");
    e.runFor(1000);
    ASSERT_TRUE(boardUp());
    tut->showText("6");
    e.runFor(200);  // shrunk away (120 ms), the new text waits
    EXPECT_FALSE(tut->boardtext->isVisible);
    EXPECT_TRUE(tut->oldman->state);  // the old man stays in place
    EXPECT_DOUBLE_EQ(tut->oldman->x, ql::visibleScreenRect().xMin - 42);
    EXPECT_EQ(tut->idtext, "tutorial_6");
    e.runFor(500);
    EXPECT_TRUE(boardUp());
    EXPECT_EQ(boardText(), "Feed every buddy|up to level 10");
    EXPECT_EQ(tut->btnmark->alpha, 0);
    e.runFor(6400);  // 7000 ms from its showing
    EXPECT_TRUE(boardUp());
    e.runFor(600);
    EXPECT_FALSE(tut->boardtext->isVisible);
}

TEST_F(Presentation, ATouchOnTheBoardHidesItAndOffersTheHelpButton) {
    int ended = 0;
    tut->showText("9.01", [&] { ++ended; });  // 14000 ms
    e.runFor(1000);
    ASSERT_TRUE(boardUp());
    tap(*tut->boardtext);
    e.runFor(200);
    EXPECT_FALSE(tut->boardtext->isVisible);
    EXPECT_FALSE(tut->oldman->state);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(tut->btnmark->alpha, 1);
    // The time-out of the text that was touched away does not run later.
    e.runFor(15000);
    EXPECT_EQ(ended, 1);

    tapHelp();
    e.runFor(13500);
    EXPECT_TRUE(boardUp());
    e.runFor(1000);
    EXPECT_FALSE(tut->boardtext->isVisible);
    EXPECT_EQ(ended, 2);
}

TEST_F(Presentation, TheHelpButtonTakesNoTapsUntilItIsOfferedAndShrinksAtTheStepsEnd) {
    tut->showText("7.1");
    tapHelp();  // not offered yet: the wait is not cut short
    e.runFor(300);
    EXPECT_FALSE(tut->boardtext->isVisible);
    e.runFor(7000);
    ASSERT_EQ(tut->btnmark->alpha, 1);

    int ended = 0;
    tut->callback_end = [&] { ++ended; };
    tut->endAdvise();
    e.runFor(300);
    EXPECT_EQ(tut->btnmark->alpha, 0);
    EXPECT_NEAR(tut->btnmark->xScale, 0.1, 1e-9);
    tapHelp();
    e.runFor(1000);
    EXPECT_FALSE(tut->boardtext->isVisible);
    EXPECT_EQ(ended, 0);
}

TEST_F(Presentation, EndingAStepTakesTheShownTextAwayWithoutItsEndAction) {
    int ended = 0;
    tut->showText("4.1", [&] { ++ended; });
    e.runFor(1000);
    ASSERT_TRUE(boardUp());
    tut->endAdvise();
    e.runFor(300);
    EXPECT_FALSE(tut->boardtext->isVisible);
    EXPECT_FALSE(tut->oldman->state);
    EXPECT_EQ(tut->btnmark->alpha, 0);  // never offered
    e.runFor(6000);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(tut->boardtext->isVisible);
}

// ---------------------------------------------------------------- texts with icons

TEST_F(Presentation, MarkersBecomeIconsBetweenTheirTexts) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;  // the texts before and after the icon
        int lines;
        int iconLine;  // 0-based
    };
    const std::vector<Case> cases = {
        {"Buy №2 now", {"Buy ", " now"}, 1, 0},
        {"№2 first", {"", " first"}, 1, 0},
        {"at the end №2", {"at the end ", ""}, 1, 0},
        {"A long first line here\n\nthen №2 on the second", {"then ", " on the second"}, 2, 1},
        {"№2 opens\nand a last line", {"", " opens"}, 2, 0},
    };
    const int candy = iconTexture("tCandy");
    ASSERT_GE(candy, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto g = tut->create_text_with_icon({c.text, "tCandy", "№2"});
        ASSERT_EQ(g->numChildren(), c.lines);
        for (int i = 0; i < g->numChildren(); ++i) EXPECT_DOUBLE_EQ(g->child(i)->y, i * 38.0);
        auto row = std::dynamic_pointer_cast<eng::Group>(g->child(c.iconLine));
        ASSERT_TRUE(row);
        ASSERT_EQ(row->numChildren(), 3);
        auto before = std::dynamic_pointer_cast<eng::Text>(row->child(0));
        auto after = std::dynamic_pointer_cast<eng::Text>(row->child(1));
        auto icon = std::dynamic_pointer_cast<eng::Image>(row->child(2));
        ASSERT_TRUE(before && after && icon);
        EXPECT_EQ(before->text(), c.pieces[0]);
        EXPECT_EQ(after->text(), c.pieces[1]);
        EXPECT_EQ(icon->texture, candy);
        EXPECT_DOUBLE_EQ(icon->width(), 42);
        EXPECT_DOUBLE_EQ(icon->height(), 35);
        EXPECT_DOUBLE_EQ(icon->x, before->x + before->width() + 8);
        EXPECT_DOUBLE_EQ(after->x, icon->x + icon->width() + 8);
        const double textMid = (before->height() > 0 ? before->height() : after->height()) / 2;
        EXPECT_DOUBLE_EQ(icon->y + icon->height() / 2, textMid);
        // Every line from the second on is centred on the one above it.
        for (int i = 1; i < g->numChildren(); ++i) {
            auto a = g->child(i - 1)->contentBounds(), b = g->child(i)->contentBounds();
            EXPECT_NEAR((a.xMin + a.xMax) / 2, (b.xMin + b.xMax) / 2, 1e-6);
        }
    }
}

TEST_F(Presentation, TheTextsWithMarkersShowTheirIcons) {
    const int food = iconTexture("tFood1"), candy = iconTexture("tCandy");
    struct Case {
        const char* key;
        int food, candy;
    };
    for (const Case& c : std::vector<Case>{{"2", 1, 0},
                                           {"3", 1, 0},
                                           {"4.2", 0, 1},
                                           {"5", 0, 1},
                                           {"7.2", 0, 1},
                                           {"7", 0, 0},
                                           {"10", 0, 0}}) {
        SCOPED_TRACE(c.key);
        tut->showText(c.key);
        e.runFor(1000);
        ASSERT_TRUE(boardUp());
        ASSERT_TRUE(tut->boardtext->content);
        EXPECT_EQ(imagesWith(*tut->boardtext->content, food), c.food);
        EXPECT_EQ(imagesWith(*tut->boardtext->content, candy), c.candy);
        EXPECT_EQ(boardText().find("№"), std::string::npos) << boardText();
        // The content sits centred on the board's plate.
        auto p = tut->boardtext->ground->contentBounds();
        auto t = tut->boardtext->content->contentBounds();
        EXPECT_NEAR((p.xMin + p.xMax) / 2, (t.xMin + t.xMax) / 2, 1);
        EXPECT_NEAR((p.yMin + p.yMax) / 2, (t.yMin + t.yMax) / 2, 1);
        EXPECT_LE(t.xMax - t.xMin, p.xMax - p.xMin);  // the text fits on the plate
    }
}

// ---------------------------------------------------------------- the last hint

TEST_F(Presentation, TheLastHintRunsAgainInTheNewLanguage) {
    EXPECT_FALSE(tut->runLastHint());
    catalogue->text["tutorial"]["2"]["de"] = "Hol dir das erste Futter №1 im Laden";
    catalogue->text["tutorial"]["0"]["de"] = "Tippe auf die Bäume!";

    tut->shop_purjase_food({.x = 300, .y = 900});
    e.runFor(1000);
    ASSERT_TRUE(boardUp());
    EXPECT_EQ(boardText(), "Open the shop and unlock|your first food | for free");
    EXPECT_EQ(tut->lastvoid, &ql::tutorial::shop_purjase_food);

    // The same language: running it again changes nothing.
    auto shown = tut->boardtext->content;
    EXPECT_TRUE(tut->runLastHint());
    e.runFor(1000);
    EXPECT_EQ(tut->boardtext->content, shown);

    settings["lang"] = "de";
    EXPECT_TRUE(tut->runLastHint());
    e.runFor(1000);
    ASSERT_TRUE(boardUp());
    EXPECT_EQ(boardText(), "Hol dir das erste Futter | im Laden");
    EXPECT_EQ(imagesWith(*tut->boardtext->content, iconTexture("tFood1")), 1);
    EXPECT_EQ(tut->lang, "de");
    // With its last parameters: the hand taps where it tapped.
    EXPECT_EQ(hand->group_hand->parent(), gr_int.get());
    EXPECT_DOUBLE_EQ(hand->group_hand->x, 300);
    EXPECT_DOUBLE_EQ(hand->group_hand->y, 900);

    // A text with no icon is rebuilt in the new language too.
    tut->candy_for_tree();
    e.runFor(1000);
    EXPECT_EQ(boardText(), "Tippe auf die Bäume!");
    settings["lang"] = "en";
    tut->runLastHint();
    e.runFor(1000);
    EXPECT_EQ(boardText(), "Tap the trees to collect candies!");
}

TEST_F(Presentation, HintsRunByNameAndBecomeTheLastHint) {
    for (const char* name : {"candy_for_tree", "break_egg", "shop_purjase_food",
                             "throwFoodOnTheField", "buddyGrowTree", "throwEggsOnTheField",
                             "mini_blocker", "after_open_new_buddy", "blocker"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(tut->runHint(name, {.step = 1, .x = 10, .y = 20}));
        EXPECT_EQ(tut->lastvoid, ql::tutorial::operationNamed(name));
        EXPECT_DOUBLE_EQ(tut->lastparams.x.value_or(0), 10);
    }
    const auto last = tut->lastvoid;
    EXPECT_FALSE(tut->runHint("no_such_hint", {}));
    EXPECT_EQ(tut->lastvoid, last);
    // A text given its own time keeps to it.
    e.runFor(25000);  // every text asked for above has come and gone
    ASSERT_FALSE(tut->boardtext->isVisible);
    tut->showText("1", {}, 2000);
    e.runFor(2000);
    EXPECT_TRUE(boardUp());
    e.runFor(600);
    EXPECT_FALSE(tut->boardtext->isVisible);
}

// ---------------------------------------------------------------- the hand

TEST_F(Presentation, DragPathsFollowTheirCurves) {
    const auto v = ql::visibleScreenRect();
    const double cx = e.screen().contentWidth / 2;
    const double y0 = v.yMax - 214;

    auto strip = tut->createTrajectoryDropShop(200);
    ASSERT_EQ(strip.size(), 84u);
    EXPECT_NEAR(strip.back().x, cx, 1e-6);
    EXPECT_NEAR(strip.back().y, y0 - 400, 1e-6);
    EXPECT_NEAR(strip.front().x, 200, 1);  // eased: it leaves its start slowly
    EXPECT_NEAR(strip.front().y, y0, 1);

    // The buddy-to-tree path, driven as the hint runs it.
    auto b = std::make_shared<ql::buddy>();
    b->setPosition(500, 700);
    auto tree = eng::newGroup(gr_game.get());
    tree->x = 300;
    tree->y = 560;
    tut->buddyGrowTree({.step = 2, .buddy = b, .tree = tree});
    EXPECT_EQ(hand->group_hand->parent(), gr_game.get());
    ASSERT_EQ(hand->traject.size(), 90u);
    EXPECT_NEAR(hand->traject.back().x, 300, 1e-6);
    EXPECT_NEAR(hand->traject.back().y, 560, 1e-6);
    EXPECT_NEAR(hand->traject.front().x, 500, 1);
    EXPECT_NEAR(hand->traject.front().y, 650, 1);
    // The middle of the curve bends up towards its control point above the buddy.
    EXPECT_LT(hand->traject[45].y, 560);
    EXPECT_EQ(hand->get_state_vision(), "tutorial");

    // The buddy-to-mini-blocker path is a straight line.
    auto mini = eng::newGroup(gr_game.get());
    mini->x = 100;
    mini->y = 400;
    tut->mini_blocker({.step = 1, .buddy = b, .blocker = mini});
    ASSERT_EQ(hand->traject.size(), 84u);
    EXPECT_NEAR(hand->traject.back().x, 100, 1e-6);
    EXPECT_NEAR(hand->traject.back().y, 364, 1e-6);
    for (const auto& p : hand->traject) {
        // On the line from (500, 642) to (100, 364).
        const double t = (500 - p.x) / 400;
        EXPECT_NEAR(p.y, 642 - t * 278, 1e-6);
    }
    // The hand glides along it and repeats.
    bool moved = false;
    for (int i = 0; i < 600 && !moved; ++i) {
        e.step(1000.0 / 60);
        moved = hand->group_hand->x < 400 && playing() != "h_out";
    }
    EXPECT_TRUE(moved);

    // A buddy that is gone leaves the path out.
    const ql::TutorialHintParams late{.step = 1, .buddy = b, .blocker = mini};
    b.reset();
    hand->traject.clear();
    tut->mini_blocker(late);
    EXPECT_TRUE(hand->traject.empty());
}

TEST_F(Presentation, EachHintPutsTheHandOnItsLayerAndPoint) {
    auto egg = std::make_shared<ql::EggObject>();
    egg->group = eng::newGroup(gr_game.get());
    egg->group->x = 420;
    egg->group->y = 760;
    egg->item = ih->findInSheets("tCandy", *tut->tSheets, 0, 0, egg->group.get());  // 42 x 35
    const auto v = ql::visibleScreenRect();
    const eng::Point drum{v.xMax - 130, v.yMax - 250};

    struct Case {
        const char* name;
        std::function<void()> run;
        double waitMs;
        bool field;  // the field layer, else the screen layer
        eng::Point at;
        const char* anim;  // the looping animation the hand ends in
    };
    const std::vector<Case> cases = {
        {"break_egg", [&] { tut->break_egg({.egg = egg}); }, 1500, true, {441, 777.5}, "tap_tap"},
        {"shop_purjase_food",
         [&] { tut->shop_purjase_food({.x = 120, .y = 1000}); },
         1500,
         false,
         {120, 1000},
         "tap"},
        {"throwFoodOnTheField 1",
         [&] { tut->throwFoodOnTheField({.step = 1, .x = 260, .y = 1040}); },
         1500,
         false,
         {260, 1040},
         "tap"},
        {"buddyGrowTree 4 (a second on)", [&] { tut->buddyGrowTree({.step = 4}); }, 2500, false,
         drum, "tap"},
        {"throwEggsOnTheField 1",
         [&] { tut->throwEggsOnTheField({.step = 1, .x = 540, .y = 1040}); },
         1500,
         false,
         {540, 1040},
         "tap"},
        {"throwEggsOnTheField 3",
         [&] { tut->throwEggsOnTheField({.step = 3, .x = 380, .y = 640}); },
         1500,
         true,
         {380, 640},
         "tap_tap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        e.runFor(c.waitMs);
        EXPECT_EQ(hand->group_hand->parent(), (c.field ? gr_game : gr_int).get());
        EXPECT_DOUBLE_EQ(hand->group_hand->x, c.at.x);
        EXPECT_DOUBLE_EQ(hand->group_hand->y, c.at.y);
        EXPECT_EQ(hand->get_state_vision(), "tutorial");
        EXPECT_EQ(playing(), c.anim);
        EXPECT_TRUE(hand->anim_hand->state->getCurrent(0)->loop);
    }

    // The strip paths start at the item and run on the screen layer.
    for (const auto& run : std::vector<std::function<void()>>{
             [&] { tut->throwFoodOnTheField({.step = 2, .x = 250}); },
             [&] { tut->throwEggsOnTheField({.step = 2, .x = 470}); }}) {
        run();
        EXPECT_EQ(hand->group_hand->parent(), gr_int.get());
        EXPECT_NEAR(hand->traject.front().y, v.yMax - 214, 1);
        EXPECT_EQ(hand->move_state, "tutorial");
    }
    EXPECT_NEAR(hand->traject.front().x, 470, 1);

    // Stopping the path hides the hand; step 1 only moves it to the field layer.
    tut->buddyGrowTree({.step = 3});
    e.runFor(500);
    EXPECT_FALSE(hand->get_state_vision());
    tut->buddyGrowTree({.step = 1});
    EXPECT_EQ(hand->group_hand->parent(), gr_game.get());
    EXPECT_FALSE(hand->get_state_vision());
}

TEST_F(Presentation, TheNewBuddyTextIsFollowedByASecondTextElevenSecondsLater) {
    tut->after_open_new_buddy({.step = 1});
    EXPECT_EQ(hand->group_hand->parent(), gr_int.get());
    e.runFor(1000);
    EXPECT_EQ(tut->idtext, "tutorial_8.1");
    e.runFor(4000);
    // Asked again while "8.1" is the board's text: no second follow-up.
    tut->after_open_new_buddy({.step = 1});
    e.runFor(5000);
    tut->showText("9.2");  // whatever shows meanwhile is replaced
    e.runFor(1500);        // 11500 ms in
    EXPECT_EQ(tut->idtext, "tutorial_8.3");
    EXPECT_EQ(tut->lastparams.step, 3);
    EXPECT_EQ(tut->lastvoid, &ql::tutorial::after_open_new_buddy);
    e.runFor(1000);
    EXPECT_TRUE(boardUp());
    EXPECT_EQ(boardText(), "Every kind wishes for its own food.|Feed them all to level 10");
    tut->showText("9.1");
    e.runFor(20000);
    EXPECT_EQ(tut->idtext, "tutorial_9.1");
}

}  // namespace
