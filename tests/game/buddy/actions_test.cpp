// The buddy actions: the behaviour tick's choice between eating, the wish bubble and wandering;
// the cheer while the big blocker is drummed, whose timer gives the tick back only to the table it
// took it from and only to a free buddy; dressing and the wish it renews; the idle cycle.
#include <gtest/gtest.h>

#include "support/buddy_fixture.h"

using namespace ql;
using buddytest::json;

namespace {

class Actions : public buddytest::Buddies {
protected:
    // Buddies whose own timed ticks are off, so that only the test's ticks run.
    std::vector<buddyPtr> quiet(int n, const char* color = "orange") {
        json list = json::array();
        for (int i = 0; i < n; ++i) list.push_back({{"color", color}, {"level", 3}});
        load(list);
        for (auto& b : manager->listbuddys) b->timercontrol->stop(b->timerAction);
        return manager->listbuddys;
    }
    void tick(buddy& b) { actionsbuddy::actionAI({b.self()}); }
    // The drum's call while the big blocker is in phase 2.
    void cheerAll() {
        for (auto& b : manager->listbuddys) {
            b->removeActions({"ai"});
            b->useAction("cheer");
        }
    }
};

}  // namespace

TEST_F(Actions, TheTickEatsShowsTheBubbleOrWanders) {
    struct Case {
        const char* what;
        double tutorialStep;
        std::optional<std::string> wish;
        bool pile;
        const char* state;  // "stay", "dance" or "move"
        int timeShow;
        int roll;
        const char* expect;  // "eat", "bubble", "wander" or "nothing"
        int timeShowAfter;
    };
    const Case cases[] = {
        {"hungry with a pile", 16, "eat", true, "stay", 0, 90, "eat", 1},
        {"hungry without a pile", 16, "eat", false, "stay", 0, 90, "wander", 1},
        {"the bubble is due and shows", 16, "dress", false, "stay", 17, 80, "bubble", 0},
        {"not due yet: wanders", 16, "dress", false, "stay", 9, 80, "wander", 10},
        {"a low roll does neither", 16, "dress", false, "stay", 30, 50, "nothing", 31},
        {"the bubble's roll but not the walk's", 16, "dress", false, "stay", 30, 60, "bubble", 0},
        {"before step 5 the count stands still", 4, "dress", false, "stay", 17, 80, "wander", 17},
        {"dancing for the blocker: no bubble", 16, "blocker", false, "dance", 20, 80, "nothing", 0},
        {"dancing: the bubble but no walk", 16, "dress", false, "dance", 20, 80, "bubble", 0},
        {"walking: nothing", 16, "eat", true, "move", 0, 99, "nothing", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager->clearMemory();
        settings["training"]["numberTrain"] = c.tutorialStep;
        wishes->wish = c.wish;
        wishes->piles.clear();
        walks->walks.clear();
        bubbles->shows = 0;
        buddyPtr b = quiet(1).at(0);
        if (std::string(c.state) == "dance") b->useAction("dance");
        if (std::string(c.state) == "move") b->state = "move";
        if (c.pile)
            wishes->piles.push_back(std::make_shared<buddytest::Pile>(
                "food_1", 20, eng::Point{b->group->x + 20, b->group->y}));
        b->bubble->state = "canshow";
        b->bubble->timeShow = c.timeShow;
        script = {c.roll};
        tick(*b);
        const std::string expect = c.expect;
        EXPECT_EQ(b->state == "eat", expect == "eat") << b->state;
        EXPECT_EQ(bubbles->shows == 1, expect == "bubble");
        EXPECT_EQ(walks->walks.size() == 1, expect == "wander");
        EXPECT_EQ(b->bubble->timeShow, c.timeShowAfter);
    }
}

TEST_F(Actions, AFarPileIsWalkedToFirstAndTheArrivalEats) {
    buddyPtr b = quiet(1).at(0);
    wishes->wish = "eat";
    const eng::Point far{b->group->x + 200, b->group->y + 90};
    wishes->piles.push_back(std::make_shared<buddytest::Pile>("food_1", 20, far));
    script = {90};
    tick(*b);
    ASSERT_EQ(walks->walks.size(), 1u);
    EXPECT_EQ(walks->walks[0].state, "moveeat");
    // The cell of the pile's point, within the grid, one row up.
    const int column =
        std::clamp(static_cast<int>(std::floor((far.x - 3 * 257 - 100) / 18 + 0.5)), 1, 30);
    int row = std::clamp(static_cast<int>(std::floor((far.y - 280) / 18 + 0.5)), 1, 32);
    if (row > 1) --row;
    EXPECT_EQ(walks->walks[0].target, (column - 1) * 32 + row);
    EXPECT_EQ(b->bubble->state, "notshow");
}

TEST_F(Actions, SeededTicksRunEveryOneToTwoSecondsAndRepeatTheirChoices) {
    auto run = [this] {
        manager->clearMemory();
        gen.seed(7);
        walks->walks.clear();
        wishes->wish = std::nullopt;  // nothing to eat: the ticks only wander or show bubbles
        load(json::array({{{"color", "orange"}}, {{"color", "green"}}, {{"color", "orange"}}}));
        int ticks = 0;
        for (auto& b : manager->listbuddys) {
            b->chanceBubble = 100;
            (*b->actions)["ai"] = [&ticks](const ActionParams& p) {
                ++ticks;
                actionsbuddy::actionAI(p);
            };
        }
        waitMs(60000);
        std::vector<std::pair<const buddy*, int>> choices;
        for (const auto& w : walks->walks) choices.emplace_back(w.b, w.target);
        return std::make_pair(ticks, choices);
    };
    const auto [ticks, walksFirst] = run();
    // 3 buddies for 60 s, a tick every 1 to 2 s after the first within 2 s.
    EXPECT_GE(ticks, 3 * 29);
    EXPECT_LE(ticks, 3 * 60);
    // About one tick in four wanders (a roll above 75).
    EXPECT_GT(walksFirst.size(), ticks / 8u);
    EXPECT_LT(walksFirst.size(), ticks / 2u);
    std::vector<int> targets, again;
    for (auto& [b, t] : walksFirst) targets.push_back(t);
    const auto [ticks2, walksSecond] = run();
    for (auto& [b, t] : walksSecond) again.push_back(t);
    EXPECT_EQ(ticks2, ticks);
    EXPECT_EQ(again, targets);
}

TEST_F(Actions, TheCheerTimerGivesTheTickBackOnlyToItsTableAndAFreeBuddy) {
    auto list = quiet(3);
    buddyPtr free = list[0], lifted = list[1], pinned = list[2];
    cheerAll();
    for (auto& b : list) EXPECT_FALSE(b->hasAction("ai"));
    ASSERT_EQ(walks->walks.size(), 3u);  // to the line-up
    frames(1);                           // arrived
    // Lifted within the 3 s: the table is set aside, as a lift does.
    lifted->save_actions = lifted->actions;
    lifted->actions =
        std::make_shared<ActionTable>(ActionTable{{"stay", actionsbuddy::actStayIdle}});
    lifted->useAction("stay");
    lifted->state = "fly";
    // Pinned within the 3 s, dancing, as the gift box pins.
    manager->setFixPosBuddy(*pinned, 1200, 700);
    pinned->useAction("dance");

    waitMs(3100);
    EXPECT_TRUE(free->hasAction("ai"));
    EXPECT_EQ(free->state, "stay");
    // The lifted buddy stays lifted, and its set-aside table has the tick back for the release.
    EXPECT_EQ(lifted->state, "fly");
    EXPECT_FALSE(lifted->hasAction("ai"));
    EXPECT_TRUE(lifted->save_actions->count("ai"));
    lifted->actions = std::move(lifted->save_actions);
    EXPECT_TRUE(lifted->hasAction("ai"));
    // The pinned buddy dances on without a tick.
    EXPECT_EQ(pinned->state, "dance");
    EXPECT_FALSE(pinned->hasAction("ai"));
    EXPECT_FALSE(pinned->hasAction("move"));
}

TEST_F(Actions, AFurtherTapRestartsTheCheerAndDancesOnceThere) {
    buddyPtr b = quiet(1).at(0);
    walks->arrive = false;
    cheerAll();
    EXPECT_EQ(b->state, "move");
    waitMs(2000);
    cheerAll();  // still walking: no dance, the timer starts again
    EXPECT_EQ(b->state, "move");
    b->move_to.reset();
    b->useAction("stay");
    waitMs(1500);  // 3.5 s after the first tap
    EXPECT_FALSE(b->hasAction("ai"));
    cheerAll();
    EXPECT_EQ(b->state, "dance");
    waitMs(2900);
    EXPECT_FALSE(b->hasAction("ai"));
    waitMs(200);
    EXPECT_TRUE(b->hasAction("ai"));
    EXPECT_EQ(b->state, "stay");
    EXPECT_EQ(walks->walks.size(), 1u);
}

TEST_F(Actions, TheLineUpFillsTwoRowsAlongTheGridsEdges) {
    struct Case {
        int n;
        std::vector<int> columns;
    };
    for (const Case& c : {Case{4, {2, 2, 10, 10}}, Case{6, {2, 2, 7, 7, 12, 12}},
                          Case{7, {2, 2, 5, 5, 8, 8, 11}}}) {
        for (int i = 1; i <= c.n; ++i) {
            const auto [column, row] = actionsbuddy::cheerCell(i, c.n, 30, 32);
            EXPECT_EQ(column, c.columns[static_cast<size_t>(i - 1)]) << c.n << " " << i;
            EXPECT_EQ(row, i % 2 ? 2 : 32);
        }
    }
    // A long line-up ends in the last column.
    EXPECT_EQ(actionsbuddy::cheerCell(30, 30, 24, 20).first, 24);
    // The walks go to those cells.
    quiet(4);
    cheerAll();
    std::vector<int> targets;
    for (const auto& w : walks->walks) targets.push_back(w.target);
    EXPECT_EQ(targets, (std::vector<int>{1 * 32 + 2, 1 * 32 + 32, 9 * 32 + 2, 9 * 32 + 32}));
}

TEST_F(Actions, DressingPutsTheClothOnAndRenewsTheWishWhenItMatters) {
    struct Case {
        const char* what;
        const char* view;
        const char* img;
        std::optional<std::string> wearing;
        BuddyQuest quest;
        bool renews;
    };
    const Case cases[] = {
        {"a VIP cloth always", "hat_1", "cloth_vip_1", "cloth_7", {std::nullopt, "cloth_4"}, true},
        {"over a VIP cloth", "glasses", "cloth_3", "cloth_vip_2", {"cloth_5", std::nullopt}, true},
        {"over the quest's cloth",
         "glasses",
         "cloth_3",
         "cloth_5",
         {"cloth_5", std::nullopt},
         true},
        {"another cloth", "glasses", "cloth_3", "cloth_9", {"cloth_5", std::nullopt}, false},
        {"the wished one", "hat_1", "cloth_2", std::nullopt, {std::nullopt, "cloth_4"}, true},
        {"no quest, empty slot", "hat_1", "cloth_6", std::nullopt, {}, true},
    };
    wishes->wish = "dress";  // the fake bubble then names "cloth_2"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager->clearMemory();
        buddyPtr b = quiet(1).at(0);
        *b->params.dress.slot(c.view) = c.wearing;
        b->params.quest = c.quest;
        b->newinterest();
        forgetSounds();
        const int before = bubbles->generated;
        b->useAction("dress", {.view = c.view, .img = c.img});
        EXPECT_EQ(*b->params.dress.slot(c.view), c.img);
        EXPECT_EQ(sounds(), std::vector<std::string>{"putDress"});
        EXPECT_EQ(b->animName(), "run_down");
        EXPECT_EQ(b->state, "stay");
        EXPECT_EQ(bubbles->generated - before, c.renews ? 1 : 0);
    }
    // With the bubble on show the renewal waits 200 ms for it to go.
    manager->clearMemory();
    buddyPtr b = quiet(1).at(0);
    b->bubble->state = "show";
    const int before = bubbles->generated;
    b->useAction("dress", {.view = "hat_1", .img = "cloth_vip_3"});
    EXPECT_EQ(b->bubble->state, "canshow");
    EXPECT_EQ(bubbles->generated, before);
    waitMs(250);
    EXPECT_EQ(bubbles->generated, before + 1);
}

TEST_F(Actions, TheIdleCycleLetsALongIdleComeOnlyAfterNineToSeventeenShortOnes) {
    buddyPtr b = quiet(1).at(0);
    gen.seed(11);
    int shortRun = 0, longs = 0;
    std::vector<int> runs;
    b->useAction("stay");
    for (int i = 0; i < 3000; ++i) {
        const std::string next =
            actionsbuddy::nextIdle(*b, [this](int lo, int hi) { return draw(lo, hi); });
        if (next == "idle_4" || next == "idle_5") {
            runs.push_back(shortRun);
            shortRun = 0;
            ++longs;
        } else {
            ++shortRun;
        }
    }
    ASSERT_GT(longs, 50);
    for (int r : runs) {
        EXPECT_GE(r, 9);
        EXPECT_LE(r, 17 + 40);  // a long one may come, and then does with chance 1 in 2
    }
    EXPECT_LE(*std::min_element(runs.begin(), runs.end()), 11);
}

TEST_F(Actions, HatchingPlaysTheMorphAndThenIdles) {
    initManager();
    manager->touchbuddy = touch;
    buddyPtr b = manager->appendType("pok2", eng::Point{1200, 700});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->state, "create");
    EXPECT_EQ(b->animName(), "pok_up_in");
    EXPECT_DOUBLE_EQ(b->group->x, 1200);
    EXPECT_TRUE(b->fxlvlupanimpok);
    waitMs(700);
    EXPECT_EQ(b->animName(), "pok_up_out");
    waitMs(700);
    EXPECT_EQ(b->state, "stay");
    EXPECT_EQ(b->params.color, "pink_girl");
    EXPECT_EQ(b->params.level, 1);
    EXPECT_EQ(manager->appendType("pok99"), nullptr);
}
