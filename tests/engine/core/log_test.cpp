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
        if (line == "first") eng::log("from the sink");
    });
    eng::log("first");
    eng::setLogSink(nullptr);
    EXPECT_THAT(seen, ElementsAre("first", "from the sink"));
}

}  // namespace
