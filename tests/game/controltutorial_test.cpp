// The tutorial's step machine against a recording presentation and a small field: the dispatch,
// each step's way to the next, the rewards through the bonus pop-up and the end.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/interface.h"
#include "game/views/fieldscroll.h"
#include "game/widgets/wgt_shop.h"
#include "support/hud_fixture.h"
#include "support/tutorial_world.h"

using tutorialtest::buddyAt;
using tutorialtest::Mini;
using tutorialtest::World;

namespace {

class Tutorial : public hudt::Hud {
protected:
    // The real HUD, built with every bottom button showing as a game in progress leaves them, so
    // that what a step hides is seen; then the tutorial's own world in the registry.
    void SetUp() override {
        hudt::Hud::SetUp();
        ql::R().inventory = inventory;  // the strips hold what the HUD fixture's player owns
        build();
        hud->enableButtons();
        openWindows();
        ASSERT_TRUE(shop());
        ASSERT_TRUE(w.bonus());
        ql::R().analyticsLog.recorder = [this](const std::string& name, const ql::Json&) {
            analytics.push_back(name);
        };
        ql::R().designAnalytics.recorder = [this](const ql::Json& p) {
            design.push_back(p.value("eventId", ""));
        };
    }
    // Each of the tutorial's reports as "player event|analytics event|design event".
    std::vector<std::string> reports() const {
        std::vector<std::string> player, out;
        for (const auto& name : hub.names())
            if (name.starts_with("TUTORIAL")) player.push_back(name);
        std::vector<std::string> steps;
        for (const auto& name : analytics)
            if (name.starts_with("a_t_")) steps.push_back(name);
        EXPECT_EQ(player.size(), steps.size());
        EXPECT_EQ(player.size(), design.size());
        for (size_t i = 0; i < player.size() && i < steps.size() && i < design.size(); ++i)
            out.push_back(player[i] + "|" + steps[i] + "|" + design[i]);
        return out;
    }
    // The windows hold the real shop and bonus window beside the chest window; the drum stands on
    // the same layer.
    void openWindows() {
        ql::R().constdata = w.catalogue;
        auto& made = ql::controlwidget::factories();
        const auto all = made;
        made = {{"questreward", [chest = w.chest] { return chest; }},
                {"store", all.at("store")},
                {"tutorialbonus", all.at("tutorialbonus")}};
        w.windows = std::make_shared<ql::controlwidget>();
        w.windows->init({.sheets = sheets, .group = front});
        made = all;
        w.drum->init({.sheets = sheets.get(), .drummer_group = front});
        w.install();
    }
    // The frame the open bonus window's icon shows, of the two the tutorial grants.
    std::string bonusItem() const {
        auto b = w.bonus();
        auto icon = b ? std::dynamic_pointer_cast<eng::Image>(b->icon) : nullptr;
        if (!icon) return "";
        for (const char* frame : {"ic_skiptime_wgt", "ic_skipads_wgt"}) {
            auto made = ih->findInSheets(frame, *sheets, 0, 0, nullptr);
            if (made && made->texture == icon->texture && made->u0 == icon->u0 &&
                made->v0 == icon->v0)
                return frame;
        }
        return "?";
    }
    // A new world for the next case of a table.
    void newWorld() {
        w = World{};
        openWindows();
    }
    std::vector<std::string> analytics, design;
    // The step machine started at `step`.
    std::shared_ptr<ql::controltutorial> at(int step) {
        w.settings["training"]["numberTrain"] = step;
        w.install();
        auto t = std::make_shared<ql::controltutorial>(w.links());
        t->init();
        t->start();
        return t;
    }
    // A neighbour call, or a call into the missions or the hints.
    bool has(const std::string& call) const {
        return w.count(call) > 0 || w.goals->count(call) > 0;
    }
    std::shared_ptr<ql::wgt_shop> shop() const { return w.windows->get<ql::wgt_shop>("store"); }
    // The shop's tabs showing, food, clothes, eggs, boosters: "1" shown, "0" hidden.
    std::string shopTabs() const {
        std::string out;
        for (const auto& t : shop()->tabs) out += t && t->isVisible ? "1" : "0";
        return out;
    }
    // The bottom buttons showing, left to right, space-separated.
    std::string shownButtons() const {
        std::string out;
        for (const char* name : {"store", "food", "cloth", "eggs", "booster"})
            if (auto b = hud->btns.get(name); b && b->isVisible)
                out += (out.empty() ? "" : " ") + std::string(name);
        return out;
    }
    bool shown(const std::string& name) const {
        auto b = hud->btns.get(name);
        return b && b->isVisible;
    }
    eng::Point centreOf(const std::string& name) const {
        return hud->btns.get(name)->getPosition();
    }
    // A strip opened or closed as the player's tap on its button leaves it.
    void setStrip(const std::string& kind, bool open) const { hud->strip(kind)->isVisible = open; }
    bool stripOpen(const std::string& kind) const { return hud->strip(kind)->isOpen(); }
    double stripAt(const std::string& kind, const std::string& item) const {
        return hud->strip(kind)->get_position_object(item);
    }
    // Whether a side button (missions, map, achievements) has joined the drop-down.
    bool joined(const std::shared_ptr<ql::sideButton>& b) const {
        const auto& list = hud->other_btns->list;
        return std::find(list.begin(), list.end(), b) != list.end();
    }
    bool sideButtonsJoined() const {
        return joined(hud->missions) && joined(hud->btn_map) && joined(hud->ahievment);
    }
    World w;
};

}  // namespace

// Only two reports are answered true, each only at its own step; every other report, and every
// report once the tutorial is off, answers false.
TEST_F(Tutorial, OnlyTheShopUnlockAtStepTwoAndTheFullCrewAtStepNineAnswerTrue) {
    struct Case {
        int step;
        const char* type;
        bool answer;
    } cases[] = {{2, "purjase_in_shop", true},  {9, "fullBuddyCust", true},
                 {3, "purjase_in_shop", false}, {8, "fullBuddyCust", false},
                 {2, "openshop", false},        {9, "pulledall", false},
                 {11, "purjase_in_shop", false}};
    w.settings["blocker"] = {{"current_phase", 2}};
    for (const auto& c : cases) {
        w.settings["training"]["trainComplete"] = c.step == 11;
        auto t = at(c.step);
        EXPECT_EQ(t->event({{"type", c.type}}), c.answer) << c.step << " " << c.type;
    }
    ql::controltutorial never(w.links());
    EXPECT_FALSE(never.event({{"type", "purjase_in_shop"}})) << "before init";
}

// A new game: buttons hidden, the text at 800 ms, the hand double-taps above the first starter
// tree not yet collected; the third collection scrolls to the meadow and step 1 follows 1000 ms
// later with the first egg's hint.
TEST_F(Tutorial, StepZeroLeadsTheHandFromTreeToTreeAndThenToTheMeadow) {
    w.addEgg({300, 800});
    // The field as a first start shows it: on its oldest strips, the meadow at the right end.
    auto field = eng::newGroup(&e.stage());
    auto glade = eng::newGroup(field.get());
    eng::newRect(glade.get(), 0, 0, 3000, 100);
    auto scroll = std::make_shared<ql::fieldscroll>();
    scroll->init({.scrollGroup = field, .glade_group = glade});
    ql::setCurrentFieldScroll(scroll);
    ASSERT_EQ(field->x, 0);
    auto t = at(0);
    EXPECT_EQ(shownButtons(), "");
    e.runFor(850);
    EXPECT_EQ(w.view->lastHint(), "candy_for_tree");
    e.runFor(1000);
    ASSERT_FALSE(w.view->hand.empty());
    EXPECT_EQ(w.view->hand.back(), "tap game 140 630 twice") << "tree 1: 600 + 100 - 70";

    w.settings["training"]["zeroTree"] = {true, false, true};  // collected out of order
    t->event({{"type", "getCandy"}});
    EXPECT_EQ(w.view->hand.back(), "tap game 397 730 twice") << "tree 2 is still to collect";

    w.settings["training"]["zeroTree"] = {true, true, true};
    t->event({{"type", "getCandy"}});
    EXPECT_EQ(w.step(), 1);
    EXPECT_EQ(reports().back(),
              "TUTORIAL: 0 - Get Candy For Tree|a_t_0_get_candy_for_tree|"
              "Tutorial:step0");
    e.runFor(1050);
    EXPECT_EQ(w.view->lastHint(), "break_egg");
    EXPECT_EQ(field->x, scroll->rightEnd()) << "the field scrolled to the meadow";
    EXPECT_LT(scroll->rightEnd(), 0);
}

// Step 1 with no egg on the field ends at once; with one it ends on the hatch.
TEST_F(Tutorial, StepOneEndsOnTheHatchOrAtOnceWithoutAnEgg) {
    at(1);
    EXPECT_EQ(w.step(), 2) << "no egg";
    w.addEgg({300, 800});
    auto t = at(1);
    EXPECT_EQ(w.step(), 1);
    t->event({{"type", "crackegg"}});
    EXPECT_EQ(w.step(), 2);
}

// Step 2: the shop button alone, the food tab alone; opening and closing the shop moves the hint;
// the unlock ends the step and step 3 starts 500 ms later. A first food already owned at entry
// (a ruby unlock that reported nothing, or a restart after the unlock) ends the step at once.
TEST_F(Tutorial, StepTwoEndsOnTheUnlockAndAtOnceWhenTheFirstFoodIsOwned) {
    auto t = at(2);
    EXPECT_EQ(shownButtons(), "store");
    EXPECT_EQ(shopTabs(), "1000");
    ASSERT_EQ(w.view->lastHint(), "shop_purjase_food");
    EXPECT_EQ(w.view->hints.back().params.x, centreOf("store").x);
    ql::R().controlwidget.reset();
    t->event({{"type", "openshop"}});
    EXPECT_EQ(w.view->hints.back().params.y, 568 - 105) << "no shop to ask";
    w.install();
    // The shop still popping in: the hint goes where the button stands once it has settled.
    auto row = shop()->foodPanel->rowOf("food_1");
    ASSERT_TRUE(row && row->btn_candy);
    const eng::Point settled = centre(*row->btn_candy);
    shop()->group->xScale = shop()->group->yScale = 0.7;
    ASSERT_NE(centre(*row->btn_candy).x, settled.x);
    t->event({{"type", "openshop"}});
    EXPECT_EQ(w.view->hints.back().params.x, settled.x) << "the first food's unlock button";
    EXPECT_EQ(w.view->hints.back().params.y, settled.y);
    EXPECT_EQ(shop()->group->xScale, 0.7) << "the window's own scale is left alone";
    t->event({{"type", "closeshop"}});
    EXPECT_EQ(w.view->hints.back().params.y, centreOf("store").y) << "back on the shop button";
    EXPECT_TRUE(t->event({{"type", "purjase_in_shop"}}));
    EXPECT_EQ(w.step(), 3);
    EXPECT_FALSE(t->event({{"type", "closeshop"}})) << "the shop's own close is ignored";

    w.setItem("food_1", 1);
    at(2);
    EXPECT_EQ(w.step(), 3) << "owned at entry";
}

// Step 3 short of food and of candies: however often its stages run while a top-up is still in
// the air, one flight brings the candies to 1000; once it has landed another may start.
TEST_F(Tutorial, StepThreeTopsTheCandiesUpWithOneFlightAtATime) {
    w.setBuddies({buddyAt(3)});
    w.candies = 400;
    w.levelsNeed(10);  // 70 to grow from level 3 to 10
    w.plantTree();     // the starter tree, grown, without a seed for the next
    auto t = at(3);
    for (const char* type : {"hidebotmenu", "butfoodpress", "hidebotmenu", "butfoodpress"})
        t->event({{"type", type}});
    EXPECT_EQ(w.inFlight(), "600") << "1000 - 400, once";
    e.runFor(4100);
    EXPECT_EQ(w.inFlight(), "0") << "landed";
    EXPECT_EQ(w.candies, 1000);
    w.candies = 990;  // spent again meanwhile
    t->event({{"type", "hidebotmenu"}});
    EXPECT_EQ(w.inFlight(), "10");

    // Enough food on the field: the stage hides the food button and closes the strip.
    w.putFood(70);
    setStrip("food", true);
    ASSERT_TRUE(shown("food"));
    t->event({{"type", "out_food"}});
    EXPECT_FALSE(stripOpen("food"));
    EXPECT_FALSE(shown("food"));
    t->event({{"type", "buddyup"}});
    EXPECT_EQ(w.step(), 4);
    EXPECT_TRUE(w.queue->checkWgtToList("noseeds")) << "the tree's next growth asks for a seed";
}

// Step 3 ends only with the first buddy at level 10: a start at step 3 (a restart) and each of
// its reports look at that buddy, and one level short keeps the step.
TEST_F(Tutorial, StepThreeEndsOnlyWhenTheFirstBuddyReachesLevelTen) {
    struct Case {
        int first, second;   // the buddies' levels (0: no second buddy)
        const char* report;  // null: the step entered at start
        int step;
    };
    const Case cases[] = {
        {9, 0, nullptr, 3},        {9, 0, "hidebotmenu", 3},   {9, 0, "butfoodpress", 3},
        {9, 0, "out_food", 3},     {9, 10, nullptr, 3},        {10, 0, nullptr, 4},
        {10, 0, "hidebotmenu", 4}, {10, 9, "butfoodpress", 4},
    };
    for (const Case& c : cases) {
        w.setBuddies({buddyAt(c.first)});
        if (c.second) w.addBuddy(buddyAt(c.second));
        if (!c.report) {
            at(3);
        } else {
            // Entered below level 10, then grown before the report.
            w.buddy(0)->params.level = 1;
            auto t = at(3);
            ASSERT_EQ(w.step(), 3);
            w.buddy(0)->params.level = c.first;
            t->event({{"type", c.report}});
        }
        e.runFor(600);
        EXPECT_EQ(w.step(), c.step)
            << c.first << " " << c.second << " " << (c.report ? c.report : "at start");
    }
}

// Step 4's end queues the three tickets' window; the tickets are granted as the queue takes it,
// so a game that stops before the window opens keeps them. Claiming enters step 5.
TEST_F(Tutorial, StepFourGrantsItsTicketsAsTheWindowIsQueuedAndStepFiveFollowsTheClaim) {
    w.setBuddies({buddyAt(10), buddyAt(10, true)});
    w.plantTree();
    auto t = at(4);
    EXPECT_EQ(w.count("walk 0"), 1);
    EXPECT_EQ(w.count("walk 1"), 0) << "a dragged buddy is left alone";
    t->event({{"type", "treeraise"}});
    EXPECT_TRUE(w.drumIn());
    t->event({{"type", "treegrow"}});
    EXPECT_EQ(w.step(), 5);
    e.runFor(650);
    ASSERT_EQ(w.queued(), 1u);
    EXPECT_EQ(w.item("skipads"), 3) << "granted before the window opens";
    w.setBuddies({buddyAt(10)});
    w.openQueued();
    ASSERT_TRUE(w.bonusOpen());
    EXPECT_EQ(w.bonusCount(), "+3");
    EXPECT_EQ(w.item("skipads"), 3) << "opening grants nothing more";
    w.claim();
    EXPECT_EQ(shownButtons(), "eggs") << "step 5 entered";
}

// Step 4 entered while the tree already grows shows the food button and goes to the drum.
TEST_F(Tutorial, StepFourWithTheTreeAlreadyGrowingGoesToTheDrum) {
    w.plantTree(0, 0, true);
    at(4);
    EXPECT_EQ(shownButtons(), "food");
    EXPECT_TRUE(w.drumIn());
    EXPECT_EQ(w.view->hints.back().params.step, 4);
}

// Step 5: eggs button while fewer than three buddies and eggs; the third egg moves the hint to
// it; the last hatch with three buddies ends the step and step 6 starts 2000 ms later.
TEST_F(Tutorial, StepFiveAsksForThreeBuddies) {
    w.setBuddies({buddyAt(10)});
    auto t = at(5);
    EXPECT_EQ(w.view->hints.back().params.step, 1);
    setStrip("eggs", true);
    t->event({{"type", "but_egg_press"}});
    ASSERT_NE(stripAt("eggs", "egg_1a"), 0);
    EXPECT_EQ(w.view->hints.back().params.x, stripAt("eggs", "egg_1a"));
    w.setEggs({{200, 700}, {300, 700}});
    t->event({{"type", "out_egg"}});
    EXPECT_EQ(w.view->hints.back().params.step, 3);
    EXPECT_EQ(w.view->hints.back().params.y, 640);
    EXPECT_FALSE(stripOpen("eggs"));
    EXPECT_FALSE(shown("eggs"));
    w.setEggs({});
    w.setBuddies({buddyAt(10), buddyAt(1), buddyAt(1)});
    t->event({{"type", "crackegg"}});
    EXPECT_EQ(w.step(), 6);
    w.candies = 5000;
    e.runFor(2050);
    EXPECT_EQ(w.view->texts.back(), "6") << "step 6 entered";
}

// Step 5 short of candies for the egg: the strip closes, the hand leaves the way to the gift box
// to the hints, the box window moves the hand to its ticket, and its close looks again 3000 ms
// later, when the box's candies have landed.
TEST_F(Tutorial, StepFiveShortOfCandiesLeadsToTheGiftBoxAndBackToTheEggs) {
    w.setItem("skipads", 3);  // step 4's tickets
    w.candies = 0;
    w.catalogue->eggs.clear();  // no price to top up to: the gift box is the way to candies
    w.setBuddies({buddyAt(10)});
    setStrip("eggs", true);
    auto t = at(5);
    EXPECT_EQ(w.count("countdown 1"), 1);
    EXPECT_FALSE(stripOpen("eggs"));
    EXPECT_EQ(w.view->hand.back(), "hide");
    t->event({{"type", "openBoxMenu"}});
    e.runFor(250);
    EXPECT_EQ(w.view->hand.back(), "tap interface 384 938");
    t->event({{"type", "closeBoxMenu"}});
    EXPECT_EQ(w.view->hand.back(), "hide");
    w.sellFirstEgg();
    w.candies = 5000;
    e.runFor(3050);
    EXPECT_EQ(w.count("countdown 1"), 1) << "no second box once the egg is affordable";
    EXPECT_EQ(w.view->hints.back().params.step, 1) << "back to the eggs button";
    EXPECT_EQ(w.step(), 5);
}

// Step 5 short of candies for the egg in the game, whose catalogue prices it: with no buddy left
// to carry to the gift box (the mini blocker took the only one) and no ticket, a candy flight
// brings the balance up to the egg's price, once until it lands, and the hand shows the eggs.
TEST_F(Tutorial, StepFiveShortOfCandiesTopsThemUpToTheEggsPrice) {
    auto cd = std::make_shared<ql::constdata>();
    cd->init();
    ql::R().constdata = cd;
    w.candies = 300;
    auto t = at(5);
    EXPECT_EQ(w.inFlight(), "800") << "1100 - 300";
    EXPECT_EQ(w.count("countdown 1"), 0) << "no gift box";
    EXPECT_EQ(shownButtons(), "eggs");
    EXPECT_EQ(w.view->hints.back().params.step, 1) << "the hand on the eggs button";
    EXPECT_EQ(w.view->hints.back().params.x, centreOf("eggs").x);
    t->event({{"type", "hidebotmenu"}});
    EXPECT_EQ(w.inFlight(), "800") << "one flight on its way";
    w.candies = 1100;
    setStrip("eggs", true);
    t->event({{"type", "but_egg_press"}});
    EXPECT_EQ(w.view->hints.back().params.x, stripAt("eggs", "egg_1a"))
        << "the hand on the egg in the strip";
    EXPECT_EQ(w.step(), 5);
}

// Step 6 short of candies: each pile restarts the gift box; the box window moves the hand to its
// ticket button 200 ms later, its close brings stage 1 back 3000 ms later. With every buddy at
// level 10 it ends, and step 7 starts at once.
TEST_F(Tutorial, StepSixLeadsToTheGiftBoxWhenShortAndEndsWithEveryBuddyGrown) {
    w.setItem("skipads", 3);  // step 4's tickets
    w.candies = 300;
    w.setBuddies({buddyAt(10), buddyAt(4)});
    w.standMini(Mini{});  // what step 7 then waits at
    auto t = at(6);
    EXPECT_EQ(w.count("countdown 1"), 1);
    t->event({{"type", "out_food"}});
    EXPECT_EQ(w.count("countdown 1"), 2);
    t->event({{"type", "openBoxMenu"}});
    e.runFor(250);
    EXPECT_EQ(w.view->hand.back(), "tap interface 384 938");
    t->event({{"type", "closeBoxMenu"}});
    w.giftBox->hide();  // as the box window's close takes the box away
    EXPECT_EQ(w.view->hand.back(), "hide");
    e.runFor(3050);
    EXPECT_EQ(w.count("countdown 1"), 3) << "stage 1 again";
    t->event({{"type", "buddyup"}});
    EXPECT_EQ(w.step(), 6) << "one buddy is still below 10";
    w.buddy(1)->params.level = 10;
    t->event({{"type", "buddyup"}});
    EXPECT_EQ(w.step(), 7);
    EXPECT_EQ(reports().back(), "TUTORIAL: 06 - grow 3 pip|a_t_06_second_grow_tree|Tutorial:step6");
}

// Step 7 picks the first free level-10 buddy and shows its drag 1600 ms in; with none that
// qualifies it waits without failing; the end grants the boosters before the window is queued
// and step 8 begins only with the claim.
TEST_F(Tutorial, StepSevenDismantlesTheFirstMiniBlocker) {
    w.standMini(Mini{});
    w.setBuddies({buddyAt(10, false, true), buddyAt(10, false, false, true)});
    auto t = at(7);
    e.runFor(1700);
    EXPECT_TRUE(w.miniShown());
    EXPECT_TRUE(w.view->hints.empty()) << "no buddy qualifies: nothing to show, no failure";

    w.addBuddy(buddyAt(10));
    w.addBuddy(buddyAt(10, true));
    t->event({{"type", "putbuddy"}});
    EXPECT_EQ(w.count("stop 2"), 0) << "a buddy is being dragged";
    w.removeLastBuddy();
    t->event({{"type", "putbuddy"}});
    EXPECT_EQ(w.count("stop 2"), 1);
    e.runFor(1650);
    EXPECT_EQ(w.view->lastHint(), "mini_blocker");

    t->event({{"type", "startpars"}});
    EXPECT_EQ(w.view->texts.back(), "7.1");
    t->event({{"type", "finish_parse"}});
    EXPECT_EQ(w.step(), 8);
    EXPECT_EQ(w.item("skip_time"), 3);
    EXPECT_TRUE(has("missions init"));
    e.runFor(1050);
    ASSERT_EQ(w.queued(), 1u);
    w.openQueued();
    ASSERT_TRUE(w.bonusOpen());
    EXPECT_EQ(bonusItem(), "ic_skiptime_wgt");
    EXPECT_EQ(w.item("skip_time"), 3) << "no second grant";
    w.plantTree(0, 0, true);
    ASSERT_FALSE(joined(hud->missions));
    shop()->hideAllTabs();
    w.claim();
    EXPECT_TRUE(sideButtonsJoined());
    EXPECT_EQ(shopTabs(), "1011");
    EXPECT_EQ(w.view->texts.back(), "9.0") << "step 8 entered with the tree growing";
}

// Step 7 with no grown buddy of the asked colour leads to one: its feeding when one grows (or
// when the blocker waits for every buddy to grow), its egg on the field, else its egg in the
// strip; the gift box comes when the candies are short.
TEST_F(Tutorial, StepSevenLeadsToABuddyTheBlockerTakes) {
    using tutorialtest::Buddy;
    const auto pink = [](int level) { return buddyAt(level, false, false, false, "free_pink"); };
    struct Case {
        const char* what;
        std::vector<Buddy> buddies;
        std::vector<tutorialtest::Egg> eggs;
        bool stripOpen, allAtTen;
        int candies;
        std::string shown;               // the bottom buttons showing
        bool onStripEgg;                 // the hint points at the egg in the strip
        std::vector<std::string> calls;  // among the neighbour calls
        std::string hint;                // the last hint, "" for none
        std::string text;                // the last text, "" for none
        std::string hand = "";           // the last hand move, "" for none
    } cases[] = {
        {"pink only, strip closed",
         {pink(10), pink(10)},
         {},
         false,
         false,
         5000,
         "eggs",
         false,
         {},
         "throwEggsOnTheField",
         ""},
        {"pink only, strip open",
         {pink(10)},
         {},
         true,
         false,
         5000,
         "eggs",
         true,
         {},
         "throwEggsOnTheField",
         ""},
        {"pink only, too poor for the egg",
         {pink(10)},
         {},
         false,
         false,
         500,
         "eggs",
         false,
         {"countdown 1"},
         "throwEggsOnTheField",
         ""},
        {"an orange egg on the field",
         {pink(10)},
         {{300, 700, "orange"}},
         true,
         false,
         5000,
         "",
         false,
         {},
         "",
         "1",
         "tap game 300 640 twice"},
        {"an orange buddy still growing",
         {pink(10), buddyAt(3)},
         {},
         false,
         false,
         5000,
         "food",
         false,
         {},
         "",
         "6",
         "hide"},
        {"growing and poor",
         {buddyAt(3)},
         {},
         false,
         false,
         500,
         "food",
         false,
         {"countdown 1"},
         "",
         "6",
         "hide"},
        {"orange grown, a pink growing, every buddy wanted at 10",
         {buddyAt(10), pink(2)},
         {},
         false,
         true,
         5000,
         "food",
         false,
         {},
         "",
         "6",
         "hide"},
    };
    for (const auto& c : cases) {
        newWorld();
        w.setItem("skipads", 3);  // step 4's tickets
        w.standMini(Mini{.visible = true, .asked = {"orange"}, .allAtTen = c.allAtTen});
        w.setBuddies(c.buddies);
        w.setEggs(c.eggs);
        w.candies = c.candies;
        hud->enableButtons();
        setStrip("eggs", c.stripOpen);
        auto t = at(7);
        e.runFor(1700);
        EXPECT_EQ(shownButtons(), c.shown) << c.what;
        // An open strip is closed where the hand leaves it for the field.
        EXPECT_EQ(stripOpen("eggs"), c.stripOpen && c.shown == "eggs") << c.what;
        if (c.onStripEgg) {
            EXPECT_EQ(w.view->hints.back().params.x, stripAt("eggs", "egg_1a")) << c.what;
        }
        EXPECT_EQ(w.view->hand.empty() ? "" : w.view->hand.back(), c.hand) << c.what;
        for (const auto& call : c.calls) EXPECT_TRUE(has(call)) << c.what << ": " << call;
        EXPECT_EQ(w.view->lastHint(), c.hint) << c.what;
        EXPECT_EQ(w.view->texts.empty() ? "" : w.view->texts.back(), c.text) << c.what;
        EXPECT_EQ(w.count("stop 0") + w.count("stop 1"), 0) << c.what << ": no drag is shown";
        EXPECT_EQ(w.step(), 7) << c.what;
    }
}

// The lead follows the player: the egg strip opened, the egg bought, hatched and fed, and once
// the orange buddy is grown the drag to the blocker shows as usual.
TEST_F(Tutorial, StepSevenResumesAtTheBlockerOnceTheAskedBuddyIsGrown) {
    w.standMini(Mini{.visible = true, .asked = {"orange"}});
    w.setBuddies({buddyAt(10, false, false, false, "free_pink")});
    auto t = at(7);
    EXPECT_EQ(w.view->hints.back().params.step, 1) << "the eggs button";
    setStrip("eggs", true);
    t->event({{"type", "but_egg_press"}});
    EXPECT_EQ(w.view->hints.back().params.step, 2) << "the strip's orange egg";
    w.setEggs({{300, 700, "orange"}});
    t->event({{"type", "out_egg"}});
    e.runFor(850);  // once it has landed
    EXPECT_EQ(w.view->hand.back(), "tap game 300 640 twice");
    w.setEggs({});
    w.addBuddy(buddyAt(1));
    t->event({{"type", "crackegg"}});
    EXPECT_TRUE(shown("food"));
    t->event({{"type", "buddyup"}});
    EXPECT_EQ(w.count("stop 1"), 0) << "still level 1";
    w.buddy(1)->params.level = 10;
    t->event({{"type", "buddyup"}});
    EXPECT_EQ(w.count("stop 1"), 1);
    EXPECT_EQ(w.count("stop 0"), 0) << "the pink buddy is not the one asked for";
    e.runFor(1650);
    ASSERT_EQ(w.view->lastHint(), "mini_blocker");
    t->event({{"type", "buddyup"}});
    EXPECT_EQ(w.count("stop 1"), 1) << "out of the lead, a level-up changes nothing";
}

// The step-7 bonus opens the rest of the HUD, so nothing may take its place in the queue: a
// burst of reports meanwhile queues no low-candy window, and a bonus window already waiting
// delays it rather than drops it. It is queued, granted and claimed exactly once.
TEST_F(Tutorial, TheStepSevenBonusIsNeverSwallowed) {
    for (const bool othersWaiting : {false, true}) {
        newWorld();
        w.candies = 100;
        w.standMini(Mini{.destroying = true});
        w.setBuddies({buddyAt(10)});
        auto t = at(7);
        if (othersWaiting) w.queue->data.push_back({.id = "tutorialbonus"});
        t->event({{"type", "finish_parse"}});
        for (int i = 0; i < 6; ++i) {
            e.runFor(150);
            t->event({{"type", "putbuddy"}});
        }
        e.runFor(700);
        ASSERT_EQ(w.queued(), 1u) << othersWaiting;
        if (othersWaiting) {
            e.runFor(3000);
            EXPECT_EQ(w.queued(), 1u) << "it waits for the place";
            w.queue->data.clear();  // that window was claimed
            e.runFor(550);
            ASSERT_EQ(w.queued(), 1u);
        }
        w.openQueued();
        ASSERT_TRUE(w.bonusOpen()) << othersWaiting;
        EXPECT_EQ(bonusItem(), "ic_skiptime_wgt");
        EXPECT_EQ(w.item("skip_time"), 3);
        EXPECT_EQ(w.item("skipads"), 0) << "no low-candy ticket in between";
        w.claim();
        EXPECT_TRUE(sideButtonsJoined()) << othersWaiting;
        hud->other_btns->list.clear();
        w.claim();
        EXPECT_FALSE(joined(hud->missions)) << "its callback runs once";
        // From here the low-candy check is back.
        t->event({{"type", "slide_cloth"}});
        e.runFor(650);
        EXPECT_EQ(w.item("skipads"), 1) << othersWaiting;
    }
}

// A start at step 10 after the blocker was cleared: the chest the save still owes is offered
// once and marked as it opens; with the mark, a chest opened and paid ends the tutorial, and
// one not yet opened waits for the scene to offer it again.
TEST_F(Tutorial, StepTenOffersTheClearedBlockersChestOnce) {
    struct Case {
        const char* what;
        bool blocker, pending, mark;
        int step;     // afterwards
        int queued;   // chest windows the tutorial queued
        bool marked;  // the mark afterwards
    } cases[] = {
        {"never offered", false, false, false, 10, 1, false},
        {"offered by the scene", false, true, false, 10, 0, true},
        {"marked and still waiting", false, true, true, 10, 0, true},
        {"marked and paid", false, false, true, 11, 0, true},
        {"a blocker still stands", true, false, false, 10, 0, false},
    };
    for (const auto& c : cases) {
        newWorld();
        if (c.blocker) w.settings["blocker"] = {{"current_phase", 2}};
        if (c.pending) w.settings["showboxreward"] = true;
        if (c.mark) w.settings["tutorialchest"] = true;
        auto t = at(10);
        t->checkState();  // entered again: still once
        EXPECT_EQ(w.step(), c.step) << c.what;
        EXPECT_EQ(w.queued(), static_cast<size_t>(c.queued)) << c.what;
        EXPECT_EQ(w.settings.value("tutorialchest", false), c.marked) << c.what;
    }
    // Opened: the mark is set before the window shows.
    newWorld();
    auto t = at(10);
    w.openQueued();
    EXPECT_EQ(w.chest->opened, (std::vector<std::string>{"rewardquest"}));
    EXPECT_TRUE(w.settings["tutorialchest"].get<bool>());
}

// The clearing writes the owed chest and the mark with step 10, so no save holds step 10 without
// them.
TEST_F(Tutorial, TheClearingOwesTheChestInTheSameSave) {
    w.settings["blocker"] = {{"current_phase", 2}};
    auto t = at(9);
    t->event({{"type", "clearblocker"}});
    EXPECT_EQ(w.step(), 10);
    EXPECT_TRUE(w.settings["showboxreward"].get<bool>());
    EXPECT_TRUE(w.settings["tutorialchest"].get<bool>());
}

// Step 7 entered while its blocker is being dismantled waits at the drum for the finish; with no
// blocker standing at all it ends at once, boosters granted, instead of waiting for good.
TEST_F(Tutorial, StepSevenWithoutAStandingBlocker) {
    w.setBuddies({buddyAt(10)});
    w.standMini(Mini{.destroying = true});
    auto t = at(7);
    EXPECT_EQ(w.view->texts.back(), "7.1");
    EXPECT_EQ(w.step(), 7);
    t->event({{"type", "finish_parse"}});
    EXPECT_EQ(w.step(), 8);

    w.standMini(std::nullopt);
    w.inventory->setItemValue("skip_time", nullptr);
    t = at(7);
    EXPECT_EQ(w.step(), 8);
    EXPECT_EQ(w.item("skip_time"), 3);
}

// Steps 6 and 7 short of candies with no skip-ads ticket (step 4's window was lost with a stop):
// the gift box shows only with a ticket or an advert, and no advert runs before step 8, so the
// one-ticket window comes first; its opening grants the ticket and calls the box at once. A
// second report while it waits queues no second window.
TEST_F(Tutorial, ShortOfCandiesWithNoTicketTheGiftBoxWaitsForTheOneTicketWindow) {
    struct Case {
        const char* what;
        int step;
        const char* report;  // another report while the window waits
    };
    for (const Case& c : {Case{"step 6", 6, "out_food"}, Case{"step 7's feeding", 7, "putbuddy"}}) {
        newWorld();
        w.candies = 0;
        w.setBuddies({buddyAt(10), buddyAt(9)});
        w.standMini(Mini{.visible = true, .asked = {"orange"}, .allAtTen = true});
        auto t = at(c.step);
        e.runFor(650);
        EXPECT_EQ(w.queued(), 1u) << c.what;
        EXPECT_EQ(w.item("skipads"), 1) << c.what << ": granted as the queue takes it";
        EXPECT_EQ(w.count("countdown 1"), 0) << c.what << ": no box without a ticket";
        t->event({{"type", c.report}});
        e.runFor(650);
        EXPECT_EQ(w.queued(), 1u) << c.what;
        w.openQueued();
        EXPECT_GE(w.count("countdown 1"), 1) << c.what << ": the opening calls the box";
        EXPECT_EQ(w.item("skipads"), 1) << c.what;
        EXPECT_EQ(w.step(), c.step) << c.what;
    }
}

// Steps 8 and 9 short of candies: a burst of reports queues one window and grants one ticket;
// with a ticket held every report restarts the gift box instead.
TEST_F(Tutorial, TheLowCandyCheckGrantsOneTicketPerWindow) {
    w.candies = 100;
    auto t = at(8);
    for (int i = 0; i < 5; ++i) t->event({{"type", "slide_cloth"}});
    e.runFor(650);
    EXPECT_EQ(w.queued(), 1u);
    EXPECT_EQ(w.item("skipads"), 1);
    t->event({{"type", "slide_cloth"}});
    EXPECT_EQ(w.count("countdown 1"), 1);
    w.openQueued();
    EXPECT_EQ(w.count("countdown 1"), 2) << "the opening restarts the box";
    w.giftBox->isVisible = true;
    t->event({{"type", "slide_cloth"}});
    EXPECT_EQ(w.count("countdown 1"), 2);
}

// Step 8: the tree not growing shows text 7.2 once; growing unboosted shows 9.0 and taps under
// the tree; the booster hides the hand; the growth ends step 8 without entering step 9.
TEST_F(Tutorial, StepEightGrowsTheSecondTreeWithTheBooster) {
    w.plantTree(400, 700);
    auto t = at(8);
    t->event({{"type", "treeraise"}});
    EXPECT_EQ(std::count(w.view->texts.begin(), w.view->texts.end(), "7.2"), 1);
    w.growTree();
    t->event({{"type", "treeraise"}});
    EXPECT_EQ(w.view->hand.back(), "tap game 400 720");
    t->event({{"type", "usebooster"}});
    EXPECT_EQ(w.view->hand.back(), "hide");
    EXPECT_TRUE(has("hint none"));
    t->event({{"type", "treegrow"}});
    EXPECT_EQ(w.step(), 9);
}

// Step 9: the first phase shows 9.01 only; the start is reported once; phase 2 hints and sets
// the hint controller's timeout; the clear moves to 10, the chest window's close ends the
// tutorial and the last text drops the presentation.
TEST_F(Tutorial, StepNineClearsTheBigBlockerAndTheChestWindowEndsTheTutorial) {
    eng::ScopedLogCapture log;
    auto t = at(9);
    EXPECT_EQ(shopTabs(), "1011");
    EXPECT_TRUE(reports().empty()) << "no blocker stands";
    w.settings["blocker"] = {{"current_phase", 1}};
    t->event({{"type", "create_blocker"}});
    t->event({{"type", "pulledall"}});
    EXPECT_EQ(w.view->texts, (std::vector<std::string>{"9.01", "9.01"}));
    EXPECT_EQ(reports().size(), 1u) << "the start is reported once";
    w.settings["blocker"]["current_phase"] = 2;
    t->event({{"type", "finish_first_step"}});
    EXPECT_EQ(w.view->lastHint(), "blocker");
    e.runFor(1050);
    EXPECT_TRUE(has("hint timeout 40"));
    t->event({{"type", "clearblocker"}});
    EXPECT_EQ(w.step(), 10);

    hud->btn_daily->isVisible = false;
    t->event({{"type", "getreward"}});
    EXPECT_EQ(w.step(), 11);
    EXPECT_TRUE(w.settings["training"]["trainComplete"].get<bool>());
    EXPECT_TRUE(w.grid->built()) << "the field's grid is rebuilt";
    EXPECT_TRUE(hud->btn_daily->isVisible);
    EXPECT_TRUE(log.contains("adsapi: no advertising service")) << "the adverts are started";
    EXPECT_EQ(w.view->helpHidden, 1);
    ASSERT_TRUE(w.view->textEnds.back());
    w.view->textEnds.back()();
    EXPECT_EQ(w.view->helpDropped, 1);
    EXPECT_FALSE(t->isOn());
    EXPECT_FALSE(t->event({{"type", "fullBuddyCust"}}));
}

// A damaged training record starts the tutorial from its defaults instead of failing.
TEST_F(Tutorial, ADamagedTrainingRecordStartsFromStepZero) {
    w.settings["training"] = "garbage";
    auto t = std::make_shared<ql::controltutorial>(w.links());
    t->init();
    t->start();
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(t->numberTrain(), 0);
    e.runFor(1900);
    EXPECT_FALSE(w.view->hand.empty());
}

// The language change runs the last hint again.
TEST_F(Tutorial, ReWriteRunsTheLastHintAgain) {
    w.addEgg({300, 800});
    auto t = at(1);
    t->reWrite();
    EXPECT_EQ(w.view->reWritten, 1);
}
