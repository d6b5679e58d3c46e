/*
 * Turns script text into timed events, feeds them to a headless engine and checks what reaches the
 * stage, the clock and the device services. A script is parsed once, then feed() hands over the
 * events that are due while step() moves time on. Clock shifts from a script end in the engine's
 * Clock, whose limits are tested here directly as well. Rejected lines show up only in the log, so
 * each capture has to exist before the parsing it observes.
 */
#include <gtest/gtest.h>

#include "engine/backend/headless/script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "support/testdir.h"

#include <cstdint>
#include <filesystem>

using namespace eng;

TEST(Script, ParsesTimedInputAndSkipsBadLines) {
    ScopedLogCapture cap;
    auto s = Script::parse(
        "# a comment\n"
        "1540 touch ended 384 700\n"
        "1500 touch began 384 900\n"
        "3000 key back\n"
        "4000 clock +3600\n"
        "oops\n"
        "4100 touch sideways 1 2\n"
        "4100 resume\n");
    ASSERT_EQ(s.events().size(), 5u);
    EXPECT_EQ(s.events()[0].at, 1500);  // sorted by time
    EXPECT_EQ(s.events()[0].phase, TouchPhase::Began);
    EXPECT_EQ(s.events()[3].clockShift, 3600);
    EXPECT_TRUE(cap.contains("script line 6 ignored"));
    EXPECT_TRUE(cap.contains("script line 7 ignored"));

    Engine e(EngineConfig{.unixStart = 1000000});
    int touches = 0;
    auto r = newRect(&e.stage(), 0, 0, 768, 1136);
    r->addTouchListener([&](TouchEvent&) {
        ++touches;
        return true;
    });
    // Feeding comes before stepping, so events already due arrive before the frame runs. Without
    // the step, time would stand still and the loop would not end.
    while (!s.finished()) {
        s.feed(e);
        e.step(e.frameMs());
    }
    EXPECT_EQ(touches, 2);
    // The shift of 3600 s plus the four whole seconds that pass before the last event at 4100 ms;
    // the final frame may overshoot, hence no exact value.
    EXPECT_GE(e.clock().now(), 1000000 + 3600 + 4);
}

// shiftDevice() returns true when the shift was cut off at an end of the range, and false when it
// was applied in full.
TEST(Clock, StaysInItsRangeWhateverTheShifts) {
    Clock c(1700000000);
    EXPECT_FALSE(c.shiftDevice(3600));
    EXPECT_EQ(c.now(), 1700003600);
    // The largest shifts stop at the ends instead of overflowing, and a later shift moves on
    // from there.
    EXPECT_TRUE(c.shiftDevice(INT64_MAX));
    EXPECT_EQ(c.now(), Clock::kMaxUnix);
    EXPECT_TRUE(c.shiftDevice(INT64_MAX));
    // The excess of the earlier shifts is not remembered: one second back from the end lands at
    // kMaxUnix - 1.
    EXPECT_FALSE(c.shiftDevice(-1));
    EXPECT_EQ(c.now(), Clock::kMaxUnix - 1);
    // INT64_MIN has no positive counterpart, so a clamp that negated the shift would overflow
    // here.
    EXPECT_TRUE(c.shiftDevice(INT64_MIN));
    EXPECT_EQ(c.now(), Clock::kMinUnix);
    EXPECT_EQ(c.dayOfYear().size(), 3u);
    // Game time does not carry it past the end either.
    Clock late(Clock::kMaxUnix);
    late.advance(1e18);
    EXPECT_EQ(late.now(), Clock::kMaxUnix);
    EXPECT_FALSE(Clock::inRange(INT64_MAX));
    EXPECT_FALSE(Clock::inRange(-1));
    // The upper end itself belongs to the range.
    EXPECT_TRUE(Clock::inRange(Clock::kMaxUnix));
}

TEST(Script, ClockLinesAtTheEdgesOfTheRangeSaturate) {
    ScopedLogCapture cap;
    auto s =
        Script::parse("0 clock 9223372036854775807\n0 clock 1\n0 clock -9223372036854775808\n");
    ASSERT_EQ(s.events().size(), 3u);
    Engine e(EngineConfig{.unixStart = 1000000});
    // All three events are due at 0, so one feed applies them without a step. They must keep their
    // order in the text: with the 1 applied last, the clock would read kMinUnix + 1.
    s.feed(e);
    EXPECT_EQ(e.clock().now(), Clock::kMinUnix);
    EXPECT_TRUE(cap.contains("stops at the end of the clock's range"));
}

TEST(Script, IgnoredLinesAreEchoedWithControlBytesEscaped) {
    ScopedLogCapture cap;
    // The escape sequence would clear a terminal if echoed raw. Only the newline ends a line, so
    // the carriage return stays in the first line and is escaped with it.
    Script::parse(std::string("12 dance\x1b[2J\r\n5 key\x07\n", 21));
    EXPECT_TRUE(cap.contains("script line 1 ignored: 12 dance\\x1b[2J\\x0d"));
    EXPECT_TRUE(cap.contains("script line 2 ignored: 5 key\\x07"));
    for (const auto& line : cap.lines()) {
        // Read as unsigned, since a byte from 0x80 up would be negative in a signed char and fail
        // the comparison.
        for (unsigned char ch : line) EXPECT_GE(ch, 0x20) << line;
    }
}

TEST(Script, AFolderOrAMissingFileIsNoScript) {
    const auto dir = std::filesystem::path(QL_TEST_TMP) / "engine" / "script-folder";
    // The folder has to exist, so that the two failures differ and each gets its own message.
    std::filesystem::create_directories(dir);
    ScopedLogCapture cap;
    EXPECT_FALSE(Script::load(dir.string()));
    EXPECT_TRUE(cap.contains("is a folder, not a file"));
    EXPECT_FALSE(Script::load((dir / "none.txt").string()));
    EXPECT_TRUE(cap.contains("there is no script"));
}

TEST(Script, ParsesTheAnswersOfTheDeviceServices) {
    ScopedLogCapture cap;
    auto s = Script::parse(
        "100 alert 2\n"
        "100 advert load late 15000\n"
        "100 advert load fail\n"
        "100 advert play late 12000\n"
        "100 advert close early\n"
        "100 advert fail\n"
        "100 login cancel\n"
        "100 games signin succeed\n"
        "100 push token 9f86d081  # a comment may follow\n"
        "200 alert -1\n"
        "200 alert\n"
        "200 advert play late\n"
        "200 advert close late\n"
        "200 login maybe\n"
        "200 games signin cancel\n"
        "200 push 9f86d081\n"
        "200 resume now\n");
    // The nine lines at 100 are valid and the eight at 200 are not: among them a negative or
    // absent button, "late" without a time, and "cancel", which login accepts but the games
    // sign-in does not. Equal times keep the text's order, so the indexes below follow the lines.
    ASSERT_EQ(s.events().size(), 9u);
    const auto& ev = s.events();
    EXPECT_EQ(ev[0].kind, ScriptEvent::Alert);
    EXPECT_EQ(ev[0].button, 2);
    // The outcome keeps both words, while the delay goes to ms.
    EXPECT_EQ(ev[1].outcome, "load late");
    EXPECT_EQ(ev[1].ms, 15000);
    EXPECT_EQ(ev[4].outcome, "close early");
    EXPECT_EQ(ev[5].outcome, "fail");
    EXPECT_EQ(ev[6].kind, ScriptEvent::Login);
    EXPECT_EQ(ev[6].outcome, "cancel");
    EXPECT_EQ(ev[7].kind, ScriptEvent::GamesSignIn);
    EXPECT_EQ(ev[8].kind, ScriptEvent::PushToken);
    EXPECT_EQ(ev[8].key, "9f86d081");
    for (int line = 10; line <= 17; ++line)
        EXPECT_TRUE(cap.contains("script line " + std::to_string(line) + " ignored")) << line;

    // With desktop services in place the answers have nothing to drive: logged, nothing breaks.
    Engine e(EngineConfig{.documentsDir = testsupport::freshDir("engine").string()});
    e.device().installDesktop();
    // Drops the messages about the bad lines, so the checks below see only what parsing and
    // feeding t logs.
    cap.clear();
    auto t = Script::parse("0 advert fail\n0 login succeed\n");
    t.feed(e);
    EXPECT_TRUE(cap.contains("the adverts cannot be scripted here"));
    EXPECT_TRUE(cap.contains("the social network cannot be scripted here"));
}
