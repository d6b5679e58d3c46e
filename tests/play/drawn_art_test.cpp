// The main scene drawn with the placeholder art, through the real game off screen: a new
// player's first meadow, and a later one with grown trees of many kinds, buddies of five types
// and eggs. The pictures stay under test-tmp/drawn-art for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "play.h"
#include "support/grown_trees.h"
#include "support/png_reader.h"
#include "tools/assetgen/art_data.h"

using namespace playtest;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

std::filesystem::path pictureDir() {
    auto dir = std::filesystem::path(QL_TEST_TMP) / "drawn-art";
    std::filesystem::create_directories(dir);
    return dir;
}

eng::Json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return eng::Json::parse(in, nullptr, false);
}

// Screen points whose colour lies near `want` (the field's light shifts it a little).
int pixelsNear(const testpng::Png& shot, const assetgen::Rgb& want, int tol) {
    int n = 0;
    for (int y = 0; y < 1136; y += 2)
        for (int x = 0; x < 768; x += 2) {
            const auto c = shot.at(x, y);
            n += std::abs(c[0] - want.r) <= tol && std::abs(c[1] - want.g) <= tol &&
                 std::abs(c[2] - want.b) <= tol;
        }
    return n;
}

const assetgen::BuddyType& type(const char* color) {
    for (const auto& t : assetgen::kBuddyTypes)
        if (t.color == color) return t;
    throw std::runtime_error(color);
}

// A white part shaded at 236 under the type's colour.
assetgen::Rgb bodyColour(const char* color) {
    const auto c = type(color).rgb;
    auto k = [](int v) { return uint8_t(v * 236 / 255); };
    return {k(c.r), k(c.g), k(c.b)};
}

}  // namespace

TEST(DrawnArt, TheMainSceneEarlyAndLate) {
    const auto dir = freshDir();
    const auto out = pictureDir();
    {
        Game game(dir / "early", dir / "early.txt",
                  {"--clock", std::to_string(kClock), "--seconds", "8", "--screenshot",
                   (out / "main_early.png").string(), "--script", introTapScript(dir).string()});
        ASSERT_TRUE(game.started());
        const int status = game.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.log();
    }
    // Later: twelve grown trees of twelve kinds, five buddies on the meadow, two eggs.
    const auto docs = dir / "late";
    {
        ASSERT_NO_FATAL_FAILURE(firstRun(dir, docs, kClock));
        eng::Json s = readJson(docs / "settings.json");
        ASSERT_TRUE(s.is_object());
        testsupport::twelveGrownTrees(s);
        testsupport::fiveBuddiesAndTwoEggs(s);
        std::ofstream(docs / "settings.json") << s.dump();
        // The edited file stands alone: its older backups would not match it.
        std::filesystem::remove(docs / "settingscopy.json");
        std::filesystem::remove(docs / "backupgeneration.json");
    }
    {
        Game game(docs, dir / "late.txt",
                  {"--clock", std::to_string(kClock + 60), "--seconds", "8", "--screenshot",
                   (out / "main_late.png").string()});
        ASSERT_TRUE(game.started());
        const int status = game.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.log();
    }

    const testpng::Png early((out / "main_early.png").string()),
        late((out / "main_late.png").string());
    // The first kind's meadow fills much of the screen early on.
    EXPECT_GT(pixelsNear(early, {120, 204, 84}, 30), 768 * 1136 / 4 / 10);
    // Later, each buddy shows in its own type's colour, its white parts coloured by its rig (a
    // buddy covers dozens of points of the sampled grid; the meadow and the trees none of these).
    for (const char* color : {"orange", "green", "blue", "red", "yellow"}) {
        SCOPED_TRACE(color);
        EXPECT_GT(pixelsNear(late, bodyColour(color), 12), 20);
    }
}
