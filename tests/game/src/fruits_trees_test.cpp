#include <gtest/gtest.h>

#include "game/src/fruits_trees.h"
#include "support/forest_fixture.h"

using namespace ql;
using foresttest::json;

namespace {

json tree(const std::string& type, int second) {
    return {{"tree", {{"type", "s1"}, {"xp", 3}}},
            {"second", second},
            {"buddy", {{"type", type}, {"level", 10}}}};
}

json sunTree(int second) { return {{"tree", {{"type", "s0"}, {"xp", 3}}}, {"second", second}}; }

class ForestAccrual : public foresttest::Forest {
protected:
    void SetUp() override {
        Forest::SetUp();
        ft = std::make_shared<fruits_trees>();
        // The accrual reads the registry's catalogue: this fixture's (not owned).
        reg.registry().constdata = std::shared_ptr<constdata>(std::shared_ptr<void>(), &cd);
    }
    json& trees() { return settings["layer"]["lasttree"]; }
    json& houses() { return settings["buddy_to_tree"]; }
    std::string pool() { return settings["candy_for_lack_of"].get<std::string>(); }
    std::shared_ptr<fruits_trees> ft;
};

}  // namespace

TEST_F(ForestAccrual, TheTickChainCountsTreesWithABuddyAndHousesWithACycle) {
    trees() = {tree("pok1", 5), sunTree(7)};
    houses()["orange"] = {{"used", 0}, {"noused", 3}, {"second", 100000}};
    houses()["green"] = {{"used", 0}, {"noused", 3}};  // no cycle yet
    ft->init();
    e.step(999);
    EXPECT_EQ(trees()[0]["second"], 5);
    e.step(1);
    secondsPass(2);
    EXPECT_EQ(trees()[0]["second"], 8);
    EXPECT_EQ(trees()[1]["second"], 7) << "a tree without a buddy never counts";
    EXPECT_EQ(houses()["orange"]["second"], 100003) << "no cap on a tick";
    EXPECT_FALSE(houses()["green"].contains("second"));
    // A tree appended in place counts from the next tick on.
    trees().push_back(tree("pok2", 0));
    secondsPass(1);
    EXPECT_EQ(trees()[2]["second"], 1);
    // The chain is made of tracked timers: the scene's clean-up ends it.
    clean_scene();
    secondsPass(5);
    EXPECT_EQ(trees()[0]["second"], 9);
}

// The catch-up of one record: {type, level, second, away} -> {second, pool}.
struct CatchUpCase {
    const char* what;
    bool house;
    const char* type;  // pipType
    int level;
    int second;
    long away;
    int wantSecond;
    const char* wantPool;
};

class ForestCatchUp : public ForestAccrual, public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(ForestCatchUp, BringsTheCycleForward) {
    const CatchUpCase& c = GetParam();
    settings["levels_egg"][c.type] = c.level;
    if (c.house)
        houses()[cd.findPokType(c.type)->color] = {
            {"used", 1}, {"noused", 4}, {"second", c.second}};
    else
        trees() = {tree(c.type, c.second)};
    ft->timespec(c.away);
    const json& rec = c.house ? houses()[cd.findPokType(c.type)->color] : trees()[0];
    EXPECT_EQ(rec["second"], c.wantSecond) << c.what;
    EXPECT_EQ(pool(), c.wantPool) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Forest, ForestCatchUp,
    ::testing::Values(
        CatchUpCase{"an incomplete cycle is not moved", false, "pok1", 12, 0, 100, 0, "0"},
        CatchUpCase{"below the level the cycle waits full", false, "pok1", 5, 30, 100, 120, "0"},
        // 3 h at level 12: 7200 s count, 60 cycles of 120 s at 500 a minute.
        CatchUpCase{"3 h at level 12", false, "pok1", 12, 0, 3 * 3600, 0, "60000"},
        CatchUpCase{"a tree at level 10 pays", false, "pok1", 10, 60, 100, 40, "1000"},
        CatchUpCase{"a tree at level 9 waits", false, "pok1", 9, 60, 100, 120, "0"},
        // pok8: a 7200 s cycle and 158000 a minute; total 7300, one cycle, 100 left.
        CatchUpCase{"a house at level 20", true, "pok8", 20, 100, 3 * 3600, 100, "18960000"},
        CatchUpCase{"a house at level 19 waits", true, "pok8", 19, 100, 3 * 3600, 7200, "0"},
        CatchUpCase{"a house at level 12 waits", true, "pok1", 12, 0, 3 * 3600, 120, "0"},
        // Non-candy types (skip time, exp) wait full for their tap and are never paid candies.
        CatchUpCase{"a skip-time tree at level 12", false, "pokfree1", 12, 0, 200000, 172800, "0"},
        CatchUpCase{"an exp house at level 30", true, "pokvip2", 30, 5, 200000, 172800, "0"},
        CatchUpCase{"no time away", false, "pok1", 12, 119, 0, 119, "0"}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(ForestAccrual, TheCatchUpPaysTreesAndHousesAtTheBaseRateIntoThePool) {
    settings["candy_for_lack_of"] = "1000";
    settings["levels_egg"] = {{"pok1", 12}, {"pok2", 25}};
    trees() = {tree("pok1", 0), sunTree(0), tree("pok1", 30)};
    // Houses pay the base rate whatever their pips: the live collection and the economy's offline
    // candies apply the pips and the level factor.
    houses()["pink_girl"] = {{"used", 7}, {"noused", 90}, {"second", 0}};
    houses()["green"] = {{"used", 0}, {"noused", 1}};  // no cycle: not counted
    ft->timespec(365L * 86400);
    // pok1: 60 cycles each from 0 (7200 s), from 30: 7230 s -> 60 cycles, 30 left.
    EXPECT_EQ(trees()[0]["second"], 0);
    EXPECT_EQ(trees()[2]["second"], 30);
    EXPECT_EQ(trees()[1]["second"], 0) << "the sun tree has no buddy";
    // pok2: a 300 s cycle at 1000 a minute: 24 cycles of 5000.
    EXPECT_EQ(houses()["pink_girl"]["second"], 0);
    EXPECT_FALSE(houses()["green"].contains("second"));
    EXPECT_EQ(pool(), std::to_string(1000 + 60000 + 60000 + 120000));
}

TEST_F(ForestAccrual, DamagedRecordsAreSkippedAndTheRestCounts) {
    settings["levels_egg"]["pok1"] = 12;
    trees() = {"not a record",
               tree("no_such_type", 0),
               {{"buddy", {{"type", "pok1"}}}, {"second", "x"}},
               tree("pok1", 0)};
    houses() = {{"orange", 5}, {"red", {{"second", "soon"}}}};
    ft->timespec(7200);
    EXPECT_EQ(trees()[0], "not a record");
    EXPECT_EQ(trees()[1]["second"], 0);
    EXPECT_EQ(trees()[2]["second"], 0) << "a damaged counter counts from 0";
    EXPECT_EQ(pool(), "120000");
    ft->update();
    EXPECT_EQ(trees()[2]["second"], 1);
    EXPECT_EQ(houses()["red"]["second"], "soon");
}
