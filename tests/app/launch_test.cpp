#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/io/files.h"
#include "support/intro_tap.h"
#include "support/png_reader.h"
#include "support/prelude_fixture.h"

namespace {

struct Rgb {
    int r = -1, g = -1, b = -1;
};

Rgb pixelAt(const std::string& png, int x, int y) {
    const auto c = testpng::Png(png).at(x, y);
    return {c[0], c[1], c[2]};
}

bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

}  // namespace

// The game as a player starts it, headless: five seconds on a fresh documents folder pass the
// loading picture, the loading scene and the first-start intro (left with a tap, as a player
// does) and end on the main scene, with both save files (and their backups) written.
TEST(Launch, FiveSecondsHeadlessPassTheLoadingPictureAndEndOnTheMainScene) {
    const auto dir = preludetest::freshDir();
    const auto docs = dir / "documents";
    const auto shot = dir / "shot.png";
    const auto tap = playtest::introTapScript(dir);
    const std::string cmd = std::string("'") + QL_QUELLORN_BIN +
                            "' --headless --seconds 5 --screenshot '" + shot.string() +
                            "' --documents '" + docs.string() + "' --script '" + tap.string() +
                            "' > '" + (dir / "log.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << eng::readText(dir / "log.txt").value_or("");
    const auto log = eng::readText(dir / "log.txt").value_or("");
    EXPECT_NE(log.find("start-up: 16"), std::string::npos);
    EXPECT_NE(log.find("yasli: session start"), std::string::npos);

    const Rgb purple{83, 0, 92};
    const Rgb centre = pixelAt(shot.string(), 384, 450);
    EXPECT_GE(centre.r, 0) << "the screenshot reads back";
    EXPECT_FALSE(near(pixelAt(shot.string(), 10, 10), purple)) << "the loading picture is gone";
    EXPECT_FALSE(near(centre, purple));

    for (const char* f :
         {"settings.json", "dovevedid.json", "settingscopy.json", "dovevedidcopy.json"})
        EXPECT_TRUE(eng::exists(docs / f)) << f;
}

// What a launch loads is what every launch pays for: a headless run that takes no screenshot
// sends no request, plays no sound and decodes no picture, so it must not load the libraries for
// them (the dynamic loader names every file it maps when LD_DEBUG=files).
TEST(Launch, AHeadlessRunLoadsNoHttpSoundOrPictureLibrary) {
    const auto dir = preludetest::freshDir();
    const std::string cmd = std::string("LD_DEBUG=files '") + QL_QUELLORN_BIN +
                            "' --headless --seconds 0 --documents '" +
                            (dir / "documents").string() + "' > '" + (dir / "log.txt").string() +
                            "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << eng::readText(dir / "log.txt").value_or("");
    const auto log = eng::readText(dir / "log.txt").value_or("");
    ASSERT_NE(log.find("file=libSDL2-2.0.so.0"), std::string::npos) << "the loader's report";
    for (const char* lib : {"file=libcurl", "file=libSDL2_mixer", "file=libSDL2_image"})
        EXPECT_EQ(log.find(lib), std::string::npos) << lib;
}
