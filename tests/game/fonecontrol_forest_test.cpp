/*
 * Drives the pool of forest trees through a scene's life: filling the newest slots, paying out on
 * a tap or on its own, reusing the oldest entry for a new tree, and clearing up. The tree records
 * live in settings["layer"]["lasttree"], which the tests edit directly and the pool reads again on
 * the next step. The fixture's hooks replace animation, sheet and buddy making with counters and
 * fakes. A test therefore sets the layer first, then calls sceneStart, and only after that steps
 * the engine or taps. The last test runs the same pool behind the real background strips.
 */
#include <gtest/gtest.h>

#include "game/fonecontrol_forest.h"
#include "game/globdata.h"
#include "game/src/bubble.h"
#include "game/statepanel.h"
#include "support/forest_fixture.h"

using namespace ql;
using foresttest::json;

namespace {

// A buddy with no picture: its type, colour and level are fixed at construction, and its group is
// empty. Positions go straight to that group, so a test can read where the pool put the buddy from
// group()->x and y.
class FakeBuddy : public TreeBuddy {
public:
    FakeBuddy(std::string type, std::string color, int level)
        : type_(std::move(type)),
          color_(std::move(color)),
          level_(level),
          group_(eng::newGroup()) {}
    std::shared_ptr<eng::Group> group() const override { return group_; }
    std::string pipType() const override { return type_; }
    std::string color() const override { return color_; }
    int level() const override { return level_; }
    void setPosition(double x, double y) override { group_->setPosition(x, y); }

private:
    std::string type_, color_;
    int level_;
    std::shared_ptr<eng::Group> group_;
};

// Builds one record in the shape of a lasttree entry. The stage is fixed at xp 3 and the buddy's
// level at 10; without a buddy type the "buddy" key is left out altogether rather than set to
// null.
json grown(const std::string& treeType, const std::optional<std::string>& buddy, int second) {
    json r = {{"tree", {{"type", treeType}, {"xp", 3}}}, {"second", second}};
    if (buddy) r["buddy"] = {{"type", *buddy}, {"level", 10}, {"dress", json::object()}};
    return r;
}

class ForestTrees : public foresttest::Forest {
protected:
    void SetUp() override {
        Forest::SetUp();
        field = eng::newGroup(&e.stage());
        TreeLooks looks;
        // Gives an entry its face and trunk and counts the call, which is how a test proves that
        // entries are reused. The height 300 of "tr_4" is what the bubble's position is measured
        // from: 10 above it gives the -310 checked below.
        looks.createAimationTree = [this](TreeLook& t) {
            ++treesMade;
            t.face = eng::make<TreeFace>(&t);
            t.trunk = eng::make<TreeTrunk>(&t);
            t.heigt_list["tr_4"] = 300;
        };
        looks.appenTreeSheets = [this](const std::string& type) { counted.push_back(type); };
        looks.removeTreeSheets = [this](const std::string& type) { released.push_back(type); };
        ForestBuddies buddies;
        // Makes the buddy a record names, or none when its type is unknown to the type table. The
        // colour comes from that table and not from the record; a record without a level gets 1.
        buddies.createTreeBuddy = [this](const json& rec) -> TreeBuddyPtr {
            const std::string type = rec.value("type", "");
            const PokType* t = cd.findPokType(type);
            if (!t) return nullptr;
            auto b = std::make_shared<FakeBuddy>(type, t->color, rec.value("level", 1));
            decorative.push_back(b);
            return b;
        };
        // Notes the colour, not the type, so the expected values below read "green" and not
        // "pok3". Taking the group off its parent makes the buddy leave the field.
        buddies.removeTreeBuddy = [this](const TreeBuddyPtr& b) {
            removedBuddies.push_back(b->color());
            b->group()->removeSelf();
        };
        // The forest houses, where a buddy of a tree leaving the field goes home.
        houses = std::make_shared<statepanel>(services());
        houses->init({.sheets = sceneSheets, .group = housesRow.get(), .scrollGroup = nullptr});
        reg.registry().statepanel = houses;
        pool = std::make_shared<fonecontrol_forest>(services(), looks, buddies);
        // The two hooks stand in for the strips: sorted collects what the pool hands over for
        // depth sorting, and the soil is 1 for numbers below 9 and 2 from there on.
        pool->init({.pok_group = field.get(),
                    .addToSort = [this](const eng::ObjectPtr& o) { sorted.push_back(o); },
                    .getFoneToNumber = [](int n) { return n < 9 ? 1 : 2; }});
    }

    // The strips' calls at scene start: slot count - i for i = 4 .. 12.
    void sceneStart() {
        // The slots run from the newest tree down to the oldest, nine at most. With 3 trees count
        // is 6, so the calls are (3, 2, 0), (2, 1, 1) and (1, 0, 2). The id is the slot plus one,
        // wrapped into 1 to 10: slot 9 gives 10, not 0.
        const int count = settings["layer"]["tree_count"].get<int>() + 3;
        for (int i = 4; i <= std::min(count, 12); ++i) {
            const int slot = count - i;
            const int id = (slot + 1) % 10 == 0 ? 10 : (slot + 1) % 10;
            pool->generate_tree(id, slot, i - 4);
        }
    }
    // The tree at a field slot.
    ForestTreePtr at(int slot) {
        // A tree stands at one of two x values for the same slot: 140 + slot * 257 when placed at
        // scene start, (slot + 1) * 257 - 120 when it grew during play. For slot 3 these are 911
        // and 908. Hidden entries are passed over, and an empty slot gives null.
        for (auto& t : pool->visibleTree)
            if (t->isVisible && (t->x == 140 + slot * 257 || t->x == (slot + 1) * 257 - 120))
                return t;
        return nullptr;
    }
    // A reference into the settings, so a write through it changes the record the pool works from.
    // It is fetched anew at each use because the tests replace the whole layer.
    json& trees() { return settings["layer"]["lasttree"]; }

    std::shared_ptr<eng::Group> field;
    std::shared_ptr<fonecontrol_forest> pool;
    int treesMade = 0;
    std::vector<std::string> counted, released, removedBuddies;
    std::shared_ptr<eng::Group> housesRow = eng::newGroup();
    std::shared_ptr<statepanel> houses;
    // The pips the forest houses hold of a colour.
    int atHome(const std::string& color) { return houses->getPipsCount(color); }
    std::vector<std::shared_ptr<FakeBuddy>> decorative;
    std::vector<eng::ObjectPtr> sorted;
};

}  // namespace

TEST_F(ForestTrees, ANewGameShowsThreeTreesWithTheirBuddiesAndATapPays1000) {
    settings["layer"] = globdata::defaultLayer();
    settings["training"] = {{"numberTrain", 0}, {"zeroTree", {false, false, false}}};
    // All nine entries exist, and are in the sort list, before a single tree is shown.
    EXPECT_EQ(pool->visibleTree.size(), 9u);
    EXPECT_EQ(sorted.size(), 9u);
    sceneStart();
    const int rows[] = {2, 3, 2};
    for (int slot = 0; slot < 3; ++slot) {
        auto t = at(slot);
        ASSERT_TRUE(t) << slot;
        EXPECT_EQ(t->grid_pos, rows[slot]);
        EXPECT_EQ(t->y, cd.static_padding_y[std::size_t(rows[slot] - 1)]);
        EXPECT_EQ(t->sortY(), t->y);
        ASSERT_TRUE(t->buddy);
        EXPECT_EQ(t->buddy->pipType(), "pok1");
        EXPECT_EQ(t->buddy->group()->x, t->x + 120);
        EXPECT_EQ(t->buddy->group()->y, t->y + 20);
        EXPECT_EQ(t->buddy->group()->parent(), field.get());
        ASSERT_TRUE(t->bubble);
        EXPECT_TRUE(t->bubble->group->isVisible);
    }
    EXPECT_EQ(sorted.size(), 12u) << "the decorative buddies join the sort list";
    // ForestTrees order: never used first, then the most recent tree to the oldest.
    EXPECT_FALSE(pool->visibleTree[5]->used);
    // Nine entries with three in use leave indexes 0 to 5 unused; slot 2, the newest, follows at 6
    // and slot 0, the oldest, is last at 8.
    EXPECT_EQ(pool->visibleTree[6], at(2));
    EXPECT_EQ(pool->visibleTree[8], at(0));
    e.step(400);
    auto t = at(1);
    EXPECT_EQ(t->bubble->content->text(), "1000") << "full at 120 s, waiting at egg level 1";
    auto tap = tapOf(t.get());
    ASSERT_TRUE(tap);
    tap();
    EXPECT_EQ(claimedSince("0"), "1000");
    // Taking the candy starts the tree's time again from zero.
    EXPECT_EQ(trees()[1]["second"], 0);
    EXPECT_EQ(sounds(), std::vector<std::string>{"openChest"});
    EXPECT_EQ(settings["training"]["zeroTree"], json({false, true, false}));
    EXPECT_EQ(tutorial, std::vector<json>{json({{"type", "getCandy"}})});
    EXPECT_EQ(events(), std::vector<std::string>{"forest: get candy from tree"});
    EXPECT_EQ(counted, (std::vector<std::string>{"s1", "s1", "s1"}));
    EXPECT_EQ(candyStarts().size(), 4u) << "four digits, four pieces";
}

TEST_F(ForestTrees, ACandyTreeAtEggLevel9HoldsAndAtLevel10PaysItself) {
    settings["layer"] = {{"tree_count", 2},
                         {"lasttree", {grown("s1", "pok1", 0), grown("s2", "pok2", 0)}}};
    // Both records carry a buddy of level 10, so the different outcomes below come from these egg
    // levels and not from the records.
    settings["levels_egg"] = {{"pok1", 9}, {"pok2", 10}};
    sceneStart();
    // The times are set once the trees stand, so the single step that follows meets both of them
    // already full.
    trees()[0]["second"] = 120;
    trees()[1]["second"] = 300;
    e.step(400);
    EXPECT_EQ(trees()[0]["second"], 120);
    EXPECT_EQ(trees()[1]["second"], 0);
    // pok2 at level 10: 1000 x 2.8 = 2800 a minute, for 5 minutes, in five pieces (five digits).
    EXPECT_EQ(claimedSince("0"), "14000");
    expectCandiesLeaveFrom(at(1)->localToContent(0, -160), 5);
}

TEST_F(ForestTrees, AnotherKindCountsDownThenPaysItsRewardOnATap) {
    // The cycle is 172800 seconds, so this record is 100 seconds short of it and the bubble counts
    // down from 00:01:40.
    settings["layer"] = {{"tree_count", 1}, {"lasttree", {grown("s15", "pokfree1", 172700)}}};
    sceneStart();
    auto t = at(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->bubble->type_reward, "skip_time");
    e.step(400);
    EXPECT_EQ(t->bubble->content->text(), "00:01:40");
    // 10 above the crown piece of stage 3.
    EXPECT_DOUBLE_EQ(t->bubble->group->y, -310);
    tapOf(t.get())();
    EXPECT_TRUE(creditedBoosters.empty()) << "a tap before the cycle is full does nothing";
    EXPECT_TRUE(treeRewards->flights.empty());
    // A time far past the cycle is cut back to one cycle, so the long wait still pays a single
    // booster.
    trees()[0]["second"] = 999999;
    e.step(400);
    EXPECT_EQ(trees()[0]["second"], 172800) << "held at one full cycle";
    EXPECT_EQ(t->bubble->content->text(), "Take it!");
    tapOf(t.get())();
    // The buddy type's reward: one skip-time booster, its picture leaving from above the crown.
    EXPECT_EQ(creditedBoosters, std::vector<std::string>{"skip_time"});
    ASSERT_EQ(treeRewards->flights.size(), 1u);
    // Its first frame's point, one step along the curve from the tree.
    ASSERT_FALSE(treeRewards->flights[0]->path.empty());
    const auto from = t->localToContent(0, -140);
    EXPECT_NEAR(treeRewards->flights[0]->path.front().x, from.x, 50);
    EXPECT_NEAR(treeRewards->flights[0]->path.front().y, from.y, 50);
    EXPECT_EQ(trees()[0]["second"], 0);
    EXPECT_TRUE(candyStarts().empty());
}

// The reward's amount is the buddy type's: a pokvip2 tree holds that type's 200 ether.
TEST_F(ForestTrees, AnEtherTreePaysItsBuddyTypesEther) {
    // The record starts at exactly one full cycle, so the reward can be taken after the first
    // step.
    settings["layer"] = {{"tree_count", 1}, {"lasttree", {grown("s5", "pokvip2", 172800)}}};
    sceneStart();
    auto t = at(0);
    ASSERT_TRUE(t);
    e.step(400);
    tapOf(t.get())();
    EXPECT_EQ(heldEther->calls, std::vector<std::string>{"ether hold 200"});
    EXPECT_EQ(trees()[0]["second"], 0);
    EXPECT_TRUE(candyStarts().empty());
}

TEST_F(ForestTrees, TheTenthTreeTakesTheOldestEntryAndItsBuddyGoesHome) {
    json list = json::array();
    // The oldest record alone is an "s4" with a green buddy, so the sheet released and the buddy
    // sent home can be told from those of the other eight.
    for (int i = 0; i < 9; ++i) list.push_back(grown(i == 0 ? "s4" : "s1", "pok1", 0));
    list[0]["buddy"]["type"] = "pok3";  // green
    settings["layer"] = {{"tree_count", 9}, {"lasttree", list}};
    sceneStart();
    const auto oldest = at(0);
    ASSERT_TRUE(oldest);
    EXPECT_EQ(pool->visibleTree.back(), oldest);
    EXPECT_EQ(treesMade, 9);
    // Counted before the move, so the check below measures only what the move adds, whatever the
    // houses held already.
    const int greenHome = atHome("green");
    // The 10th tree grows: the tree module drops the oldest record and appends the new one.
    settings["layer"]["tree_count"] = 10;
    // The settings must be brought up to date before the pool is told: the call below takes the
    // new last record. The list stays at nine while tree_count goes to 10.
    trees().erase(trees().begin());
    trees().push_back(grown("s2", "pok2", 0));
    auto grower = std::make_shared<FakeBuddy>("pok2", "pink_girl", 10);
    // The buddy passed in is the one the tree keeps; the pool makes no second one from the record.
    pool->move_static_tree(trees().back(), grower);
    EXPECT_EQ(atHome("green") - greenHome, 1) << "the oldest tree's buddy went home";
    EXPECT_EQ(houses->homes.count("green"), 1u);
    EXPECT_EQ(removedBuddies, std::vector<std::string>{"green"});
    EXPECT_EQ(released, std::vector<std::string>{"s4"});
    // The reused entry moves from the back of the list to the front, which keeps the order from
    // newest to oldest.
    EXPECT_EQ(pool->visibleTree.front(), oldest);
    // Slot 9 by the grown tree's formula: 2570 - 120 = 2450, where a tree placed at scene start
    // would stand at 2453.
    EXPECT_EQ(oldest->x, 10 * 257 - 120);
    EXPECT_EQ(oldest->grid_pos, 1);  // static_tree_grid[10]
    EXPECT_EQ(oldest->number, 10);
    EXPECT_EQ(oldest->buddy, grower);
    EXPECT_EQ(grower->group()->x, oldest->x + 120);
    EXPECT_EQ(oldest->type(), "s2");
    EXPECT_EQ(treesMade, 9) << "entries are reused, never made again";
    // It reads the record it now holds.
    trees().back()["second"] = 300;
    e.step(400);
    EXPECT_EQ(oldest->bubble->content->text(), "5000");
}

TEST_F(ForestTrees, TheSunTreeJoinsWithoutBuddyOrBubbleAndATapDoesNothing) {
    // Three trees but two records: the records belong to the newest slots, 1 and 2, which leaves
    // slot 0 without one.
    settings["layer"] = {{"tree_count", 3},
                         {"lasttree", {grown("s1", "pok1", 120), grown("s1", "pok1", 120)}}};
    sceneStart();
    // Slot 0 has no record: a stage-3 "s1" tree without a buddy.
    EXPECT_FALSE(at(0)->buddy);
    EXPECT_EQ(at(0)->type(), "s1");
    EXPECT_EQ(at(0)->xp(), 3);
    // The blocker's sun tree grows on slot 3.
    settings["layer"]["tree_count"] = 4;
    trees().push_back(grown("s0", std::nullopt, 0));
    // Neither the call nor the record names a buddy, so the tree gets none, and with no buddy
    // there is no bubble either.
    pool->move_static_tree(trees().back(), TreeBuddyPtr());
    auto sun = at(3);
    ASSERT_TRUE(sun);
    EXPECT_FALSE(sun->buddy);
    EXPECT_FALSE(sun->bubble);
    // Both trees still answer a tap, so the handler itself must cope with a missing buddy. Candy,
    // boosters, flights, ether and events are each checked, as a reward could leave by a different
    // way for each kind.
    tapOf(sun.get())();
    tapOf(at(0).get())();
    EXPECT_TRUE(candyStarts().empty());
    EXPECT_EQ(claimedSince("0"), "0");
    EXPECT_TRUE(creditedBoosters.empty());
    EXPECT_TRUE(treeRewards->flights.empty());
    EXPECT_TRUE(heldEther->calls.empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(ForestTrees, ClearMemoryRemovesBuddiesAndAnimationsAndSkipsUnusedEntries) {
    settings["layer"] = globdata::defaultLayer();
    sceneStart();
    pool->clearMemory();
    // Three buddies for nine entries: the six that were never used have none to remove.
    EXPECT_EQ(removedBuddies.size(), 3u);
    for (const auto& t : pool->visibleTree) {
        EXPECT_FALSE(t->buddy);
        EXPECT_TRUE(!t->face || t->face->removed());
        EXPECT_TRUE(!t->trunk || t->trunk->removed());
    }
    // The screen point of a tree, or one off the left edge for a record no tree holds.
    const auto p = pool->getPosTree(trees()[2]);
    EXPECT_DOUBLE_EQ(p.x, at(2)->localToContent(0, -160).x);
    // This record has neither buddy nor time, and no tree of its type is shown; the answer is a
    // point 20 left of the screen's edge.
    const auto off = pool->getPosTree(json{{"tree", {{"type", "s9"}}}});
    EXPECT_NEAR(off.x, getXOffset() - 20, 5);
    EXPECT_NEAR(off.y, 568 + 80, 5);
}

TEST_F(ForestTrees, TheBackgroundStripsMakeAndPlaceThePool) {
    settings["layer"] = globdata::defaultLayer();
    settings["list_tpfones"] = {1};
    settings["next_fones"] = {8, 13, 17, 14, 23};
    reg.registry().constdata = std::make_shared<constdata>(ScreenMetrics{});
    fonecontrol strips;
    // The second pool gets the fixture's own hooks, but here the strips supply its groups, its
    // sort list and its soil.
    auto forest = fonecontrol_forest::attach(strips, services(), pool->looks(), pool->buddies());
    EXPECT_EQ(strips.forest, forest);
    FoneParams p;
    p.group = eng::newGroup(&e.stage());
    p.pok_group = eng::newGroup(&e.stage());
    p.ukaz_gp = eng::newGroup(&e.stage());
    p.groupFP = eng::newGroup(&e.stage());
    p.scrollGroup = eng::newGroup(&e.stage());
    std::vector<eng::ObjectPtr> sortList;
    p.data_to_sort = &sortList;
    strips.init(p);
    EXPECT_EQ(p.pok_group->numChildren(), 9 + 3) << "9 entries and 3 decorative buddies";
    EXPECT_EQ(sortList.size(), 12u);
    int shown = 0;
    for (const auto& t : forest->visibleTree) {
        if (!t->isVisible) continue;
        ++shown;
        // The soil must be the strips' answer for the tree's number, not that of the fixture's
        // simple hook.
        EXPECT_EQ(t->trunk->soil, strips.getFoneToNumber(t->number));
        EXPECT_EQ(int(t->x - 140) % 257, 0);
    }
    EXPECT_EQ(shown, 3);
    // A grown tree reaches the pool through the strips.
    settings["layer"]["tree_count"] = 4;
    trees().push_back(grown("s2", "pok2", 0));
    // With no buddy passed, the pool makes one from the record, unlike the sun tree, whose record
    // has none.
    strips.move_static_tree(trees().back(), nullptr);
    // Four trees in use leave indexes 0 to 4 unused, so the newest is at 5 and the three older
    // ones stay at 6 to 8. Its x is 1028 - 120 = 908.
    EXPECT_EQ(forest->visibleTree[5]->x, 4 * 257 - 120);
    EXPECT_EQ(forest->visibleTree[5]->buddy->pipType(), "pok2");
    strips.clearMemory();
    EXPECT_FALSE(forest->visibleTree[5]->buddy);
}
