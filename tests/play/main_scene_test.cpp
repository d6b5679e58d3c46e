#include <gtest/gtest.h>

#include <fstream>

#include "play.h"
#include "support/drawn_frame.h"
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
// strips of the first background kind (sky above, meadow below) and their grown trees, with the
// first plan hanging from the bottom edge in front of them; the loading picture is gone and no
// window covers the field. Each probe wants what the frame drawn there shows at that point, in
// places where the drawing does not depend on where the strip or piece lies across: the sky above
// the hills, the meadow between its rows of grass, the first plan's grass below its bushes. The
// probes stay clear of the HUD's panel and buttons, the trees and buddies, and of the tutorial's
// first hint board and the first achievement's banner.
TEST(MainScene, AFreshStartShowsTheOldestStripsWithTheFirstPlanInFront) {
    const auto dir = freshDir();
    const auto shot = dir / "shot.png";
    Game game(dir / "documents", dir / "log.txt",
              {"--clock", std::to_string(kClock), "--seconds", "6", "--screenshot", shot.string(),
               "--script", introTapScript(dir).string()});
    ASSERT_TRUE(game.started());
    const int status = game.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.log();

    drawntest::DrawnFrames frames;
    struct Probe {
        int x, y;
        const char* frame;
        double u, v;  // where in the frame
        const char* what;
    };
    // A strip is 1096 high from the top of the screen; the first plan's pieces end at its bottom.
    for (const Probe& p : {
             Probe{100, 120, "fone_1_1", 0.5, 120 / 1096.0, "first strip's sky"},
             Probe{640, 120, "fone_1_1", 0.5, 120 / 1096.0, "third strip's sky"},
             Probe{384, 760, "fone_1_2", 0.5, 760 / 1096.0, "second strip's meadow"},
             Probe{100, 1126, "fr1_1", 0.5, 0.97, "first plan, left piece"},
             Probe{450, 1126, "fr1_2", 0.5, 0.97, "first plan, middle piece"},
             Probe{700, 1126, "fr1_1", 0.5, 0.97, "first plan, right piece"},
         }) {
        const auto want = frames.at(p.frame, p.u, p.v);
        ASSERT_TRUE(want && (*want)[3] == 255) << p.frame;
        const Rgb got = pixelAt(shot.string(), p.x, p.y);
        EXPECT_TRUE(near(got, {(*want)[0], (*want)[1], (*want)[2]}))
            << p.what << " at " << p.x << "," << p.y << ": " << got.r << " " << got.g << " "
            << got.b << " wanted " << (*want)[0] << " " << (*want)[1] << " " << (*want)[2];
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
