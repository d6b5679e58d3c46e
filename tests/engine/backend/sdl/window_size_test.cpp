// The size the game's window opens at: fitted to the display, or the player's own from the last
// start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/backend/sdl/window_size.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "support/testdir.h"

using namespace eng;

TEST(WindowSize, AFirstStartTakesTheContentsAspectAsTallAsMostOfTheUsableHeight) {
    struct Case {
        int usableW, usableH;
        WindowSize want;
    } cases[] = {
        {1920, 1050, {639, 945}},  // a full-HD screen under its task bar
        {1024, 768, {467, 691}},   // the test X server
        {600, 1200, {540, 799}},   // a screen narrower than the content's aspect
        {0, 0, {432, 640}},        // no display known
    };
    for (const auto& c : cases) {
        const WindowSize got = fittedWindowSize(c.usableW, c.usableH);
        EXPECT_EQ(got, c.want) << c.usableW << " x " << c.usableH << ": " << got.width << " x "
                               << got.height;
    }
}

TEST(WindowSize, ThePlayersSizeIsKeptForTheNextStartWhenItReadsAndFits) {
    const auto dir = testsupport::freshDir("window_size");
    const auto file = dir / kWindowSizeFile;
    EXPECT_FALSE(keptWindowSize(file, 1920, 1050)) << "none kept yet";
    ASSERT_TRUE(keepWindowSize(file, {500, 740}));
    const auto kept = keptWindowSize(file, 1920, 1050);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (WindowSize{500, 740}));
    EXPECT_FALSE(keptWindowSize(file, 1024, 700)) << "taller than this display";

    ScopedLogCapture log;
    for (const char* bad : {"{\"width\": 500", "[]", "{\"width\": \"500\", \"height\": 740}",
                            "{\"width\": 20, \"height\": 740}"}) {
        ASSERT_TRUE(writeFileAtomic(file, bad));
        EXPECT_FALSE(keptWindowSize(file, 1920, 1050)) << bad;
    }
    EXPECT_TRUE(log.contains("window size")) << "a bad file is said in the log";
    EXPECT_TRUE(std::filesystem::exists(file)) << "and left alone";
}
