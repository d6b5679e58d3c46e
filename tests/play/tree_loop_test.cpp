// The game loop's last steps through the real game: a save past the tutorial whose tree grows with
// a level-10 grower beside it; the run waits, and the saved files show the tree counted, moved to
// the forest with its grower, and the next one planted from a seed.
#include <gtest/gtest.h>

#include <fstream>

#include "play.h"

using namespace playtest;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

}  // namespace

TEST(TreeLoop, AGrownTreeIsCountedMovesToTheForestAndTheNextSeedIsPlanted) {
    const auto dir = freshDir();
    const auto docs = dir / "documents";
    ASSERT_NO_FATAL_FAILURE(firstRun(dir, docs, kClock));
    eng::Json s = readJson(docs / "settings.json");
    ASSERT_TRUE(s.is_object());
    const int trees = s["layer"]["tree_count"].get<int>();
    const auto grown = s["layer"]["lasttree"].size();
    const int seeds = s["seedlings"]["count"].get<int>();
    // Past the tutorial; the tree of the current spot grows two ticks of 20 s with an orange
    // level-10 grower beside it. Its saved type was edited to a path: the plain tree is drawn.
    s["training"] = {
        {"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}};
    const double spotX = 140 + trees * 257;
    s["buddys"] = {{{"color", "orange"},
                    {"level", 10},
                    {"current_exp", 0},
                    {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
                    {"growtree", {{"x", spotX + 120}, {"y", 400}}}}};
    s["layer"]["tree_cur"] = {
        {"xp", 0},
        {"type", "../x"},
        {"mainers", eng::Json::array()},
        {"growtree", {{"curtime", 0}, {"tick", 2}, {"time", 20}, {"exp", 1}}}};
    std::ofstream(docs / "settings.json") << s.dump();
    // The edited file stands alone: its older backups would not match it.
    std::filesystem::remove(docs / "settingscopy.json");
    std::filesystem::remove(docs / "backupgeneration.json");

    Game game(docs, dir / "log.txt", {"--clock", std::to_string(kClock + 60), "--seconds", "50"});
    ASSERT_TRUE(game.started());
    const int status = game.wait();
    const std::string log = game.log();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find("tree: the saved tree type \"../x\""), std::string::npos) << log;

    const eng::Json after = readJson(docs / "settings.json");
    ASSERT_TRUE(after.is_object());
    const eng::Json& layer = after["layer"];
    EXPECT_EQ(layer["tree_count"], trees + 1);
    ASSERT_EQ(layer["lasttree"].size(), grown + 1);
    const eng::Json& last = layer["lasttree"].back();
    EXPECT_EQ(last["tree"], eng::Json({{"type", "s1"}, {"xp", 1}}));
    EXPECT_EQ(last["buddy"]["type"], "pok1");
    EXPECT_EQ(last["buddy"]["level"], 10);
    // The grower went with its tree; the next spot holds a new tree from a seed.
    EXPECT_TRUE(after["buddys"].empty());
    ASSERT_TRUE(layer.contains("tree_cur"));
    EXPECT_EQ(layer["tree_cur"],
              eng::Json({{"xp", 0}, {"type", "s1"}, {"mainers", eng::Json::array()}}));
    EXPECT_EQ(after["seedlings"]["count"], seeds - 1);
    EXPECT_EQ(after["score"], 20);
}
