#include <gtest/gtest.h>

#include <fstream>

#include "play.h"
#include "support/png_reader.h"

using namespace playtest;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

struct Rgb {
    int r = -1, g = -1, b = -1;
};

Rgb pixelAt(const std::string& png, int x, int y) {
    const auto c = testpng::Png(png).at(x, y);
    return {c[0], c[1], c[2]};
}

// Within the light of the weather's rays.
bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 14 && std::abs(a.g - b.g) <= 14 && std::abs(a.b - b.b) <= 14;
}

}  // namespace

// The main scene as a new player first sees it, drawn off screen: the field opens on the oldest
// strips of the first background kind (one placeholder tint per strip picture) and their grown
// trees, with the first plan hanging from the bottom edge in front of them; the loading picture is
// gone and no window covers the field. The probes stay clear of the HUD's panel and buttons and
// of the tutorial's first hint board and the first achievement's banner.
TEST(MainScene, AFreshStartShowsTheOldestStripsWithTheFirstPlanInFront) {
    const auto dir = freshDir();
    const auto shot = dir / "shot.png";
    Game game(dir / "documents", dir / "log.txt",
              {"--clock", std::to_string(kClock), "--seconds", "6", "--screenshot", shot.string(),
               "--script", introTapScript(dir).string()});
    ASSERT_TRUE(game.started());
    const int status = game.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.log();

    const Rgb strip1{126, 224, 223}, strip2{207, 99, 103}, plan1{230, 135, 179},
        plan2{114, 214, 162};
    struct Probe {
        int x, y;
        Rgb want;
        const char* what;
    };
    for (const Probe& p :
         {Probe{100, 300, strip1, "first strip"},
          Probe{280, 390, strip2, "second strip, beside its forest tree"},
          Probe{384, 760, strip2, "second strip, below its forest tree"},
          Probe{640, 140, strip1, "third strip, of the first's tint"},
          Probe{100, 1000, plan1, "first plan, left piece"},
          Probe{450, 1050, plan2, "first plan, middle piece, between two bottom buttons"},
          Probe{700, 1100, plan1, "first plan, right piece"}}) {
        const Rgb got = pixelAt(shot.string(), p.x, p.y);
        EXPECT_TRUE(near(got, p.want)) << p.what << " at " << p.x << "," << p.y << ": " << got.r
                                       << " " << got.g << " " << got.b;
    }
}

// The back key with no window taking it ends the game, and the game saves first: the run stops
// long before its time limit with the moment of the key in its save.
TEST(MainScene, TheBackKeyEndsTheGameAndSavesFirst) {
    const auto dir = freshDir();
    const auto script = introTapScript(dir, "9000 key back\n");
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
