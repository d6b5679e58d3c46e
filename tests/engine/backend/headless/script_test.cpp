#include <gtest/gtest.h>

#include "engine/backend/headless/script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"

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
    while (!s.finished()) {
        s.feed(e);
        e.step(e.frameMs());
    }
    EXPECT_EQ(touches, 2);
    EXPECT_GE(e.clock().now(), 1000000 + 3600 + 4);
}
