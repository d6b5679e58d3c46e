/*
 * Follows a logged line to where it ends up: in the innermost live ScopedLogCapture, or else in
 * the sink given to setLogSink, with invalid UTF-8 escaped. The sink outlasts a test body, so the
 * tests that install one reset it before the locals it captured by reference are gone.
 */
#include "engine/core/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

TEST(Log, CapturesNestAndRestoreTheSink) {
    std::vector<std::string> routed;
    eng::setLogSink([&](std::string_view line) { routed.emplace_back(line); });
    eng::log("to the sink");
    {
        eng::ScopedLogCapture outer;
        eng::log("outer 1");
        {
            eng::ScopedLogCapture inner;
            // Goes to the newest capture alone; neither outer nor routed receives it.
            eng::log("inner");
            EXPECT_THAT(inner.lines(), ElementsAre("inner"));
        }
        eng::log("outer 2");
        EXPECT_THAT(outer.lines(), ElementsAre("outer 1", "outer 2"));
        EXPECT_TRUE(outer.contains("ter 2"));
        EXPECT_FALSE(outer.contains("inner"));
    }
    eng::log("back");
    EXPECT_THAT(routed, ElementsAre("to the sink", "back"));
    eng::setLogSink(nullptr);
}

TEST(Log, ASinkThatLogsDoesNotDeadlock) {
    std::vector<std::string> seen;
    eng::setLogSink([&](std::string_view line) {
        seen.emplace_back(line);
        // Logs again from inside the sink, which would hang if log held a plain mutex while
        // calling it. The condition ends the recursion after one level.
        if (line == "first") eng::log("from the sink");
    });
    eng::log("first");
    eng::setLogSink(nullptr);
    EXPECT_THAT(seen, ElementsAre("first", "from the sink"));
}

// Every line that leaves the log is valid UTF-8: bytes that are not (a server's reply, a file
// name) are written as \xNN, whole characters pass as they are.
TEST(Log, LinesAreValidUtf8WithOtherBytesEscaped) {
    // Escaping works byte by byte: "cut" ends after two bytes of a three-byte character, so both
    // are written as \xNN. The surrogate bytes would decode to U+D800, and the "beyond" bytes to
    // U+110000, one past the last code point.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xb3", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xb3"},
        {"lone \xff byte", "lone \\xff byte"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
        {"latin-1 \xe9t\xe9", "latin-1 \\xe9t\\xe9"},
    };
    for (const auto& c : cases) {
        eng::ScopedLogCapture capture;
        eng::log(c.in);
        EXPECT_THAT(capture.lines(), ElementsAre(c.out));
        EXPECT_EQ(eng::escapedText(c.in), c.out);
    }
    // With control bytes too, for the middle of a line.
    EXPECT_EQ(eng::escapedText("a\nb\x7f\xc3\xa9\xff", true), "a\\x0ab\\x7f\xc3\xa9\\xff");
}

}  // namespace
