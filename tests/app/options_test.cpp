// Options that cannot work get one clear line and a non-zero exit before anything starts.

#include <filesystem>

#include "game_run.h"

namespace {

using gamerun::runGame;

TEST(GameOptions, EachBadOptionGetsOneClearLineAndANonZeroExit) {
    const auto dir = gamerun::freshDir();
    const auto docs = (dir / "documents").string();
    // A real folder, so that a script path that is a folder is told apart from one that does not
    // exist.
    std::filesystem::create_directories(dir / "a-folder");
    // `says` is a fragment of the expected line. 9223372036854775807 is the greatest signed 64-bit
    // number: it can be read as a number and must still be refused as a time.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--seconds", "-5"}, "--seconds \"-5\" is not a number of seconds"},
        {{"--seconds", "nan"}, "--seconds \"nan\" is not a number of seconds"},
        {{"--seconds", "5x"}, "--seconds \"5x\" is not a number of seconds"},
        {{"--seconds", ""}, "--seconds \"\" is not a number of seconds"},
        {{"--clock", ""}, "--clock \"\" is not a time the clock can show"},
        {{"--script", (dir / "a-folder").string()}, "is a folder, not a file"},
        {{"--script", (dir / "no-script.txt").string()}, "there is no script"},
        {{"--resources", (dir / "no-resources").string()}, "the resource folder"},
        {{"--clock", "9223372036854775807"}, "is not a time the clock can show"},
        {{"--clock", "-1"}, "is not a time the clock can show"},
        {{"--bogus", "1"}, "--bogus"},
        {{"--seconds"}, "--help lists the options"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        // Added at the end, so the bare --seconds of the last case is followed by "--documents"
        // where its number would be. It also makes args[1] below valid for that case.
        args.insert(args.end(), {"--documents", docs});
        SCOPED_TRACE(args.front() + " " + args[1]);
        auto run = runGame(dir, args);
        EXPECT_EQ(run.status, 2) << run.log;
        EXPECT_TRUE(run.says("ERROR: ")) << run.log;
        EXPECT_TRUE(run.says(c.says)) << run.log;
        EXPECT_EQ(run.lines("\n"), 1) << run.log;  // that line and nothing else
        EXPECT_FALSE(std::filesystem::exists(docs)) << "nothing started";
    }
}

// A bad script line, unlike a bad option, does not end the run: it is reported and the game still
// exits with 0.
TEST(GameOptions, ScriptLinesAreEchoedEscapedAndClockShiftsStopAtTheRange) {
    const auto dir = gamerun::freshDir();
    const auto script = dir / "input.txt";
    // The file holds the raw bell and escape bytes. From 1700000000 the first shift would pass the
    // 64-bit maximum, the second starts from the upper end, and the third would lead below zero,
    // so three stops are expected.
    ASSERT_TRUE(eng::writeFileAtomic(script, std::string("100 bell\x07\x1b[31m\n"
                                                         "200 clock 9223372036854775807\n"
                                                         "300 clock 1\n"
                                                         "400 clock -9223372036854775808\n")));
    auto run = runGame(dir, {"--seconds", "1", "--clock", "1700000000", "--script", script.string(),
                             "--documents", (dir / "documents").string()});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(run.says("script line 1 ignored: 100 bell\\x07\\x1b[31m")) << run.log;
    // The log shows the escape as the text \x1b; the raw byte would let a script line change the
    // terminal's colours.
    EXPECT_EQ(run.log.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.lines("stops at the end of the clock's range"), 3) << run.log;
}

}  // namespace
