#include <gtest/gtest.h>

#include <fstream>

#include "play.h"

using namespace playtest;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

}  // namespace

// The back key with no window taking it ends the game, and the game saves first: the run stops
// long before its time limit with the moment of the key in its save.
TEST(MainScene, TheBackKeyEndsTheGameAndSavesFirst) {
    const auto dir = freshDir();
    const auto script = dir / "back.txt";
    std::ofstream(script) << "9000 key back\n";
    Game game(dir / "documents", dir / "log.txt",
              {"--clock", std::to_string(kClock), "--seconds", "600", "--script", script.string()});
    ASSERT_TRUE(game.started());
    const int status = game.wait();
    const std::string log = game.log();
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("yasli: session start"), std::string::npos) << "the main scene ran";
    EXPECT_LE(heartbeats(log), 5) << "it ended at the key, not at the time limit";
    const auto saved = dayRecordSeconds(dir / "documents");
    ASSERT_TRUE(saved);
    EXPECT_NEAR(static_cast<double>(*saved), double(kClock + 9), 1.0);
}
