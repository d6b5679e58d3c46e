#include "game/hint_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/helper/helphand.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/smart_finger.h"

using nlohmann::json;

namespace {

// A prepared main scene: every fact the hints read, and what the hand was told.
struct Scene : ql::HintScene {
    // The game's settings record, which the controller reads; each scene starts it afresh.
    json& saved = ql::gameSettings() = json::object();
    // The game's own catalogue, not a fake: the prices and the order of foods, clothes and eggs
    // that the tests expect come from it.
    ql::constdata cd;
    std::set<std::string> owns{"egg_1a", "food_1", "cloth_1"};
    std::string balance = "100";
    std::vector<eng::Point> eggs, elements;
    std::vector<ql::HintBuddy> list;
    std::vector<ql::HintMiniBlocker> minis;
    // An empty optional means the thing is not in the scene, so the tree and gift box hints stay
    // out until a helper gives a place.
    std::optional<eng::Point> treeAt, boxAt;
    std::set<std::string> treeTypes;  // the buddy types the tree would take
    std::optional<ql::HintBigBlocker> big;
    std::vector<std::string> piles;
    bool queued = false;
    // "daily" is left out on purpose: otherwise the daily hint, entry 3, could win over the later
    // entries the tests want to reach.
    std::set<std::string> visible{"eggs", "food", "cloth", "store"};
    std::set<std::string> open;
    std::map<std::string, double> stripX;  // item -> x; missing: 0
    std::optional<eng::Point> rowPrice{{500, 400}}, closeAt{{700, 60}};
    std::tm day{};
    // Added to the lower bound by random(), so at 0 a draw gives the low end and the results
    // repeat.
    int draw = 0;

    std::vector<std::string> hand;  // "tap game 10,20 egg", "drag ...", "hide", "tab 1"
    std::vector<std::function<void()>> pending;

    Scene() {
        // tm_year counts from 1900 and tm_yday from 0, so 126 is 2026 and 361 is the 362nd day.
        // The saved claim day is the one-based number as text.
        day.tm_year = 126;
        day.tm_yday = 361;  // 28 December 2026, "362"
    }
    json& settings() override { return saved; }
    const ql::constdata* catalogue() override { return &cd; }
    bool owned(const std::string& n) override { return owns.count(n) > 0; }
    std::string candies() override { return balance; }
    std::vector<eng::Point> eggsOnMeadow() override { return eggs; }
    std::vector<ql::HintBuddy> buddies() override { return list; }
    std::vector<eng::Point> droppedElements() override { return elements; }
    std::vector<ql::HintMiniBlocker> miniBlockers() override { return minis; }
    std::optional<eng::Point> tree() override { return treeAt; }
    bool treeTakes(const ql::HintBuddy& b) override { return treeTypes.count(b.type) > 0; }
    std::optional<eng::Point> giftBox() override { return boxAt; }
    std::optional<ql::HintBigBlocker> bigBlocker() override { return big; }
    std::vector<std::string> foodPiles() override { return piles; }
    bool windowQueued() override { return queued; }
    ql::HintButton button(std::string_view n) override {
        // The daily button gets its own x, so that a recorded tap shows which of the two places
        // was used: 700,1000 for it, 100,1000 for the other buttons.
        return {visible.count(std::string(n)) > 0, {n == "daily" ? 700.0 : 100.0, 1000}};
    }
    bool stripOpen(std::string_view k) override { return open.count(std::string(k)) > 0; }
    double stripPosition(std::string_view, const std::string& item) override {
        auto it = stripX.find(item);
        // Position 0 stands for an item the strip does not show; a strip drag must take it as "no
        // place" and end the hint.
        return it == stripX.end() ? 0 : it->second;
    }
    void hideBotMenu() override { hand.push_back("close strips"); }
    void shopTab(int tab) override { hand.push_back("tab " + std::to_string(tab)); }
    std::optional<eng::Point> shopRowPrice(int, const std::string&) override { return rowPrice; }
    std::optional<eng::Point> shopClose() override { return closeAt; }
    // A default-built screen, so positions worked out from its size are the same in every test.
    ql::HintScreen screen() override { return {}; }
    std::tm today() override { return day; }
    int random(int lo, int) override { return lo + draw; }
    static std::string at(eng::Point p) {
        // The cast drops fractions, so the recorded text compares whole units and small rounding
        // differences do not break a test.
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    void tap(std::string_view layer, eng::Point p, const std::string& label) override {
        hand.push_back("tap " + std::string(layer) + " " + at(p) + " " + label);
    }
    void drag(std::string_view layer, const std::vector<eng::Point>& pts,
              const std::string& label) override {
        std::string s = "drag " + std::string(layer);
        for (const auto& p : pts) s += " " + at(p);
        hand.push_back(s + " " + label);
    }
    void handHide() override { hand.push_back("hide"); }
    // The delay itself is dropped. Tests can see that a step was put off, and run it when they
    // like, but not how long it would have waited.
    void after(double, std::function<void()> fn) override { pending.push_back(std::move(fn)); }
    void runPending() {
        // The list is moved out before anything runs. A step that schedules another then adds to
        // the emptied list instead of growing the one being walked, and the new step waits for the
        // next call.
        auto fns = std::move(pending);
        pending.clear();
        for (auto& f : fns) f();
    }
};

class HintCatalogue : public ::testing::Test {
protected:
    HintCatalogue() {
        scene = std::make_shared<Scene>();
        hints = std::make_shared<ql::hint_catalogue>(scene);
        ctl = std::make_shared<ql::smart_finger>();
        ctl->catalogue = hints;
        reg.registry().helphand = pointer;
        scene->saved["training"] = {{"numberTrain", 10}, {"trainComplete", true}};
        // Five plain buddies: no egg is wanted for a thin meadow.
        for (int i = 0; i < 5; ++i) add("pok1", 3, true);
    }
    ql::HintBuddy& add(const std::string& type, int level, bool ai, const std::string& wish = {}) {
        ql::HintBuddy b;
        b.type = type;
        b.level = level;
        b.ai = ai;
        b.wish = wish;
        b.pos = {200, 300};
        b.screenCentre = {210, 250};
        scene->list.push_back(b);
        return scene->list.back();
    }
    void step(int n) { scene->saved["training"]["numberTrain"] = n; }
    // The tick's start of a hint.
    bool tick() {
        ctl->active = true;
        const bool started = hints->startFirst(*ctl);
        if (!started) ctl->active = false;
        return started;
    }
    void report(json r) { ctl->controller(std::optional<json>(std::move(r)), 0); }

    ql::RegistryScope reg;
    // The registry's pointing hand, which the controller stops when a hint ends.
    std::shared_ptr<ql::helphand> pointer = std::make_shared<ql::helphand>();
    std::shared_ptr<Scene> scene;
    std::shared_ptr<ql::hint_catalogue> hints;
    std::shared_ptr<ql::smart_finger> ctl;
};

// The conditions of the entries, each as small as it can be.
void eggOnMeadow(Scene& s) { s.eggs.push_back({100, 200}); }
void treeTakesPok2(Scene& s) {
    // The tree hint needs three things together: a tree on the meadow, a type it takes and a buddy
    // of that type.
    s.treeAt = eng::Point{400, 500};
    s.treeTypes.insert("pok2");
    s.list[1].type = "pok2";
}
void dailyDue(Scene& s) {
    s.visible.insert("daily");
    // Low enough for the daily hint to show at idle time 0; the cases with 5000 candies show it at
    // 301 s but not at 299 s.
    s.balance = "2999";
}
void blockerWithRoom(Scene& s) {
    s.saved["blocker"] = {{"current_phase", 2}};
    s.big = ql::HintBigBlocker{.workers = 1, .hp = 3, .firstWorker = eng::Point{50, 60}};
}
void blockerFull(Scene& s) {
    // Differs from blockerWithRoom only in the second worker, which moves the choice from entry 4
    // to entry 5.
    s.saved["blocker"] = {{"current_phase", 2}};
    s.big = ql::HintBigBlocker{.workers = 2, .hp = 3, .firstWorker = eng::Point{50, 60}};
}
void elementDropped(Scene& s) { s.elements.push_back({300, 320}); }
void boxTakesLevel10(Scene& s) {
    s.boxAt = eng::Point{600, 700};
    s.list[0].level = 10;
}
// Keeps the first two buddies. After this, helpers that write to list[2] or beyond must not run
// until the list is filled again.
void thinMeadow(Scene& s) { s.list.resize(2); }
void foodToUnlock(Scene& s) {
    // Step 9 is the first at which the food shop hint is allowed; a case that lowers it to 8
    // afterwards falls through to feeding.
    s.saved["training"]["numberTrain"] = 9;
    s.list[0].wish = "food_3";  // not owned; the hint points at food_2, the next in order
    s.balance = "20000";        // 70 % covers food_2's 9000
}
void hungryForOwnedFood(Scene& s) {
    s.list[2].wish = "food_1";
    // Raises only the untouched default. A balance set by an earlier helper stays, as in the case
    // with 12000 candies: 70 % of it is 8400, below the 9000 of food_2, so the unlock must lose
    // and feeding win.
    if (s.balance == "100") s.balance = "1000";
}
void miniTakesLevel10(Scene& s) {
    // Buddy 3 is the one treeTakesPok3 retypes as well, so with both helpers the same buddy fits
    // the mini blocker and the tree, and the order of the entries decides.
    s.list[3].level = 10;
    s.minis.push_back({.state = "wait",
                       .quest = {"orange"},
                       .pos = {90, 80},
                       .takes = [](const ql::HintBuddy& b) { return b.level == 10; }});
}
void treeTakesPok3(Scene& s) {
    s.treeAt = eng::Point{400, 500};
    s.treeTypes.insert("pok3");
    s.list[3].type = "pok3";
}
// Writes to the fifth buddy, so it cannot follow thinMeadow or fourBuddies.
void wishesOwnedCloth(Scene& s) { s.list[4].wish = "cloth_1"; }
void clothToUnlock(Scene& s) {
    // One above the limit: with 6 trees the same scene gives entry 15 instead of 14.
    s.saved["layer"]["tree_count"] = 7;
    s.list[1].wish = "cloth_3";  // not owned; cloth_2 is next in order
    s.balance = "10000";
}
void fourBuddies(Scene& s) { s.list.resize(4); }

}  // namespace

// Each entry is chosen when its condition is the first to hold: each case also sets up one or
// more later entries, which must lose.
TEST_F(HintCatalogue, TheFirstConditionThatHoldsChoosesTheHint) {
    using Setup = std::function<void(Scene&)>;
    struct Case {
        const char* name;
        // Run in order on one scene, so a later function can override an earlier one, such as the
        // balance that dailyDue sets.
        std::vector<Setup> setup;
        double timework;
        // The expected entry number, counted from 1; 0 means that no hint applies.
        int entry;
    };
    const std::vector<Case> cases = {
        {"an egg comes first, also while a window is open",
         {eggOnMeadow, treeTakesPok2, dailyDue, elementDropped, [](Scene& s) { s.queued = true; }},
         0,
         1},
        {"at tutorial step 8 the tree comes right after the eggs",
         {[](Scene& s) { s.saved["training"]["numberTrain"] = 8; }, treeTakesPok2, dailyDue},
         0,
         2},
        {"at other steps the tree waits for entry 12", {treeTakesPok2, dailyDue}, 0, 3},
        {"the daily reward before the blocker", {dailyDue, blockerWithRoom}, 0, 3},
        {"the daily reward with many candies only after 300 s",
         {dailyDue, [](Scene& s) { s.balance = "5000"; }, elementDropped},
         301,
         3},
        {"many candies and a short idle time: no daily hint",
         {dailyDue, [](Scene& s) { s.balance = "5000"; }, elementDropped},
         299,
         6},
        {"claimed today: no daily hint",
         {dailyDue,
          [](Scene& s) {
              // The scene's own day: tm_yday 361 + 1 = 362 and 126 + 1900 = 2026. The daily hint
              // is out, and the dropped element gives entry 6.
              s.saved["dailyreward"] = {{"lastday", "362"}, {"lastyear", 2026}};
          },
          elementDropped},
         0,
         6},
        {"claimed on this day a year ago: the daily hint",
         {dailyDue,
          [](Scene& s) {
              // Only the year differs from the case above, so comparing the day number alone would
              // wrongly skip the hint.
              s.saved["dailyreward"] = {{"lastday", "362"}, {"lastyear", 2025}};
          },
          elementDropped},
         0,
         3},
        {"a blocker with room for a worker", {blockerWithRoom, elementDropped}, 0, 4},
        {"a blocker with its workers waiting", {blockerFull, elementDropped}, 0, 5},
        {"an artifact element before the gift box", {elementDropped, boxTakesLevel10}, 0, 6},
        {"the gift box before a thin meadow", {boxTakesLevel10, thinMeadow}, 0, 7},
        {"a thin meadow before the food shop", {thinMeadow, foodToUnlock}, 0, 8},
        {"a big blocker keeps the egg hint away",
         {thinMeadow,
          [](Scene& s) {
              // The phase is enough, without a big blocker in the scene: two buddies would
              // otherwise give entry 8.
              s.saved["blocker"] = {{"current_phase", 1}};
          }},
         0,
         0},
        {"the food shop before feeding", {foodToUnlock, hungryForOwnedFood}, 0, 9},
        {"the food shop only from tutorial step 9",
         {foodToUnlock, [](Scene& s) { s.saved["training"]["numberTrain"] = 8; },
          hungryForOwnedFood},
         0,
         10},
        {"an unaffordable unlock is not hinted",
         {foodToUnlock, [](Scene& s) { s.balance = "12000"; }, hungryForOwnedFood},
         0,
         10},
        {"feeding before the mini blocker", {hungryForOwnedFood, miniTakesLevel10}, 0, 10},
        {"a pile of the wished food already lies: the walk ends without feeding",
         {hungryForOwnedFood, [](Scene& s) { s.piles.push_back("food_1"); },
          [](Scene& s) {
              // Buddy 3 wishes for an owned food that has no pile, yet entry 10 must not be
              // chosen: the walk stops at buddy 2, whose food_1 already lies there. The choice
              // goes on to entry 15.
              s.owns.insert("food_2");
              s.list[3].wish = "food_2";
          },
          fourBuddies},
         0,
         15},
        {"the mini blocker before the tree", {miniTakesLevel10, treeTakesPok3}, 0, 11},
        {"the tree before the clothes", {treeTakesPok3, wishesOwnedCloth}, 0, 12},
        {"dressing before the clothes shop", {wishesOwnedCloth, clothToUnlock}, 0, 13},
        {"the clothes shop before a meadow of four", {clothToUnlock, fourBuddies}, 0, 14},
        {"the clothes shop only past six trees",
         {clothToUnlock, [](Scene& s) { s.saved["layer"]["tree_count"] = 6; }, fourBuddies},
         0,
         15},
        {"four buddies: buy an egg", {fourBuddies}, 0, 15},
        {"nothing applies", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Building a scene also empties the game's settings record, which all scenes share, so
        // nothing saved by one case reaches the next. The training values must therefore be
        // written after it.
        auto s = std::make_shared<Scene>();
        hints = std::make_shared<ql::hint_catalogue>(s);
        // add() writes to the fixture's scene, so the new one has to be in place before the
        // buddies are added.
        scene = s;
        scene->saved["training"] = {{"numberTrain", 10}, {"trainComplete", true}};
        scene->list.clear();
        for (int i = 0; i < 5; ++i) add("pok1", 3, true);
        for (const auto& f : c.setup) f(*scene);
        EXPECT_EQ(hints->firstEntry(c.timework), c.entry);
    }
}

// What each started hint shows first, and that a start without a target ends at once.
TEST_F(HintCatalogue, EachHintShowsItsFirstStep) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> setup;
        std::string first;
    };
    // The expected points sit above their targets. The egg at 100,200 is tapped at y 140 and the
    // element at 300,320 at y 300; a drag from the buddy at 200,300 starts at y 242 and ends 50
    // above the tree or gift box, but 36 above the mini blocker, 80 to 44.
    const std::vector<Case> cases = {
        {"egg: a tap above it on the meadow", eggOnMeadow, "tap game 100,140 egg"},
        {"tree: a drag from the buddy to the tree",
         [](Scene& s) {
             // Step 8 lets the tree win as entry 2.
             s.saved["training"]["numberTrain"] = 8;
             treeTakesPok2(s);
         },
         "drag game 200,242 400,450 tree"},
        {"daily: a tap on its button", dailyDue, "tap interface 700,1000 daily"},
        {"blocker: the strips close, then a tap at the drum", blockerWithRoom, "close strips"},
        {"element: a tap just above it", elementDropped, "tap game 300,300 trash"},
        {"gift box: a drag to the box", boxTakesLevel10, "drag game 200,242 600,650 tree"},
        {"egg strip closed: a tap on the egg button", thinMeadow, "tap interface 100,1000 buy_egg"},
        {"food shop: a tap on the shop button", foodToUnlock, "tap interface 100,1000 open_food"},
        {"mini blocker: a drag to it", miniTakesLevel10, "drag game 200,242 90,44 miniblock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene->hand.clear();
        scene->saved.erase("blocker");
        c.setup(*scene);
        ASSERT_TRUE(tick());
        ASSERT_FALSE(scene->hand.empty());
        // Only the first order is compared, because some hints give several at once: the blocker
        // hint closes the strips and then taps.
        EXPECT_EQ(scene->hand.front(), c.first);
        EXPECT_TRUE(ctl->active);
        ctl->controller();  // the player did something: the hint ends
        EXPECT_FALSE(ctl->active);
        // Back to the plain meadow.
        auto fresh = std::make_shared<Scene>();
        fresh->saved["training"] = {{"numberTrain", 10}, {"trainComplete", true}};
        scene = fresh;
        hints = std::make_shared<ql::hint_catalogue>(scene);
        // The controller keeps its own pointer to the catalogue, which answers for the scene it
        // was built with. Without this line the next tick would still judge the old scene.
        ctl->catalogue = hints;
        for (int i = 0; i < 5; ++i) add("pok1", 3, true);
    }
}

// An item the strip does not show has no place to drag from: the hint ends instead of dragging
// from the left edge. With a place, the drag bends up out of the strip to the middle.
TEST_F(HintCatalogue, AStripDragNeedsTheItemInTheStrip) {
    thinMeadow(*scene);
    scene->open.insert("eggs");
    pointer->state = "buy_egg";  // shown by the hint before
    {
        eng::ScopedLogCapture log;
        ASSERT_TRUE(tick());
        EXPECT_FALSE(ctl->active);
        const auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.ends_with("buy_egg hidden"); }),
                  1)
            << "the hand is stopped";
        EXPECT_FALSE(pointer->state);
    }
    EXPECT_TRUE(std::none_of(scene->hand.begin(), scene->hand.end(),
                             [](const std::string& h) { return h.rfind("drag", 0) == 0; }));

    scene->hand.clear();
    scene->stripX["egg_1a"] = 320;
    ASSERT_TRUE(tick());
    EXPECT_TRUE(ctl->active);
    ASSERT_EQ(scene->hand.size(), 1u);
    EXPECT_EQ(scene->hand[0], "drag interface 320,922 320,572 384,522 buy_egg");

    // The feeding and dressing drags end the same way.
    for (const char* kind : {"food", "cloth"}) {
        SCOPED_TRACE(kind);
        ctl->controller();
        scene->hand.clear();
        scene->list.clear();
        for (int i = 0; i < 5; ++i) add("pok1", 3, true);
        if (std::string(kind) == "food")
            hungryForOwnedFood(*scene);
        else
            wishesOwnedCloth(*scene);
        scene->open.insert(kind);
        ASSERT_TRUE(tick());
        EXPECT_FALSE(ctl->active);
    }
}

// The egg to buy: a colour a mini blocker still asks for, unless a mini blocker before it asks
// for none; then an owned egg of a thin type; else the catalogue's first.
TEST_F(HintCatalogue, TheEggToBuy) {
    auto mini = [](std::vector<std::string> quest, std::vector<std::string> filled = {}) {
        return ql::HintMiniBlocker{
            .state = "wait", .quest = std::move(quest), .filled = std::move(filled)};
    };
    scene->balance = "100000";
    // Orange is already filled, so green is the colour still missing.
    scene->minis = {mini({"orange", "green"}, {"orange"})};
    EXPECT_EQ(hints->get_buy_egg(), "egg_1b");  // green: pok3's egg

    // The blocker without a quest comes first and stops the search, so the green wish behind it is
    // not reached.
    scene->minis = {mini({}), mini({"green"})};
    scene->owns.insert("egg_1c");
    EXPECT_EQ(hints->get_buy_egg(), "egg_1c");  // the last owned egg with fewer than 2 buddies

    // 70 % of 20000 is 14000.
    scene->balance = "20000";  // 70 %: too little for purple's egg, which is passed over
    scene->minis = {mini({"purple"})};
    EXPECT_EQ(hints->get_buy_egg(), "egg_1c");

    // egg_1c is still owned here, so this also shows that owning an egg is not enough when its
    // price is out of reach.
    scene->balance = "100";  // nothing affordable: the first egg
    scene->minis.clear();
    EXPECT_EQ(hints->get_buy_egg(), "egg_1a");
}

// The shop hint: the shop button, then the row's price 400 ms after the shop opened, then the
// close button after an unlock; a tab press ends it.
TEST_F(HintCatalogue, TheShopHintWalksThroughTheShop) {
    foodToUnlock(*scene);
    ASSERT_TRUE(tick());
    // The tab is chosen along with the first tap, so the shop opens on the foods.
    EXPECT_EQ(scene->hand, (std::vector<std::string>{"tap interface 100,1000 open_food", "tab 1"}));
    report({{"step", 2}, {"name", "store"}});
    // The hand is taken away at once and the next tap is put off, leaving one pending step.
    EXPECT_EQ(scene->hand.back(), "hide");
    ASSERT_EQ(scene->pending.size(), 1u);
    scene->runPending();
    EXPECT_EQ(scene->hand.back(), "tap interface 500,400 open_food");
    report({{"step", 3}, {"name", "store"}});
    EXPECT_EQ(scene->hand.back(), "tap interface 700,60 open_food");
    EXPECT_TRUE(ctl->active);
    ctl->controller();  // a tab or the close button
    EXPECT_FALSE(ctl->active);

    // A hint that ended before its delayed step never moves the hand again.
    scene->hand.clear();
    ASSERT_TRUE(tick());
    report({{"step", 2}, {"name", "store"}});
    ctl->controller();
    // A copy, since a delayed step that still acted would add to the very record it is compared
    // with.
    const auto before = scene->hand;
    scene->runPending();
    EXPECT_EQ(scene->hand, before);
}

// The blocker hint goes on through the drum's report and the workers' reports; any other hint
// ends at the drum's report.
TEST_F(HintCatalogue, TheBlockerHintTakesTheDrumAndTheWorkers) {
    blockerWithRoom(*scene);
    ASSERT_TRUE(tick());
    // Checked at the back, as closing the strips was recorded before it.
    EXPECT_EQ(scene->hand.back(), "tap interface 648,896 blocker");
    report({{"step", 3}});
    EXPECT_TRUE(ctl->active);
    report({{"step", 2}});
    EXPECT_EQ(scene->hand.back(), "hide");
    scene->runPending();
    // The first worker stands at 50,60 and the tap goes 20 units further on both axes.
    EXPECT_EQ(scene->hand.back(), "tap game 70,80 blocker");
    // The count is changed before the report, and the delayed step has to read it anew to see that
    // nobody is left.
    scene->big->workers = 0;
    report({{"step", 2}});
    scene->runPending();
    EXPECT_FALSE(ctl->active);  // no worker left to tap

    // Both the saved phase and the blocker must go, or its hint would win over the element again.
    scene->saved.erase("blocker");
    scene->big.reset();
    elementDropped(*scene);
    ASSERT_TRUE(tick());
    // The same report that the blocker hint survived above.
    report({{"step", 3}});
    EXPECT_FALSE(ctl->active);
}
