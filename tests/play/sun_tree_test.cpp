// The big blocker's sun tree through the real game: its growth ends the blocker's fog phase, and
// a cleared blocker counts it as a grown tree without a grower.
#include <gtest/gtest.h>

#include <fstream>

#include "play.h"

using namespace playtest;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

// A new game's files past the tutorial, with the zone closed by a blocker in `blocker` and the
// sun tree `tree` on the current spot.
struct SunTreeGame {
    std::filesystem::path dir = freshDir();
    std::filesystem::path docs = dir / "documents";
    int trees = 0;
    size_t grown = 0;

    void prepare(const eng::Json& blocker, const eng::Json& tree) {
        ASSERT_NO_FATAL_FAILURE(firstRun(dir, docs, kClock));
        eng::Json s = readJson(docs / "settings.json");
        ASSERT_TRUE(s.is_object());
        trees = s["layer"]["tree_count"].get<int>();
        grown = s["layer"]["lasttree"].size();
        s["training"] = {
            {"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}};
        s["blocker"] = blocker;
        s["layer"]["tree_cur"] = tree;
        std::ofstream(docs / "settings.json") << s.dump();
        // The edited file stands alone: its older backups would not match it.
        std::filesystem::remove(docs / "settingscopy.json");
        std::filesystem::remove(docs / "backupgeneration.json");
    }

    eng::Json run(int seconds) {
        Game game(docs, dir / "log.txt",
                  {"--clock", std::to_string(kClock + 60), "--seconds", std::to_string(seconds)});
        EXPECT_TRUE(game.started());
        const int status = game.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.log();
        return readJson(docs / "settings.json");
    }
};

}  // namespace

TEST(SunTree, ItsGrowthEndsTheFogPhaseAndItStaysPlantedAtItsLastStage) {
    SunTreeGame g;
    // Paid for: five ticks of a second each.
    g.prepare({{"current_phase", 1}, {"healpoints", {3, 3}}},
              {{"xp", 0},
               {"type", "s0"},
               {"mainers", eng::Json::array()},
               {"growtree", {{"curtime", 0}, {"tick", 5}, {"time", 1}, {"exp", 1}}}});
    const eng::Json after = g.run(15);
    ASSERT_TRUE(after.is_object());
    EXPECT_EQ(after["blocker"]["current_phase"], 2);
    EXPECT_EQ(after["layer"]["tree_cur"],
              eng::Json({{"xp", 4}, {"type", "s0"}, {"mainers", eng::Json::array()}}));
    // The fog phase's end does not count the tree.
    EXPECT_EQ(after["layer"]["tree_count"], g.trees);
    EXPECT_EQ(after["layer"]["lasttree"].size(), g.grown);
}

TEST(SunTree, AClearedBlockerCountsItAsGrownWithoutAGrower) {
    SunTreeGame g;
    // A clearing cut short by a stop: both lines are empty and no step has run yet.
    g.prepare({{"current_phase", 2}, {"healpoints", {0, 0}}},
              {{"xp", 4}, {"type", "s0"}, {"mainers", eng::Json::array()}});
    const eng::Json after = g.run(12);
    ASSERT_TRUE(after.is_object());
    EXPECT_FALSE(after.contains("blocker") && !after["blocker"].is_null()) << after["blocker"];
    const eng::Json& layer = after["layer"];
    EXPECT_EQ(layer["tree_count"], g.trees + 1);
    ASSERT_EQ(layer["lasttree"].size(), g.grown + 1);
    const eng::Json& last = layer["lasttree"].back();
    EXPECT_EQ(last["tree"], eng::Json({{"type", "s0"}, {"xp", 4}}));
    EXPECT_FALSE(last.contains("buddy"));
    // The next spot holds a plain tree planted from a seed.
    EXPECT_EQ(layer["tree_cur"]["type"], "s1");
}
