#include <gtest/gtest.h>

#include "engine/backend/headless/script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "support/testdir.h"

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
    ASSERT_EQ(s.events().size(), 9u);
    const auto& ev = s.events();
    EXPECT_EQ(ev[0].kind, ScriptEvent::Alert);
    EXPECT_EQ(ev[0].button, 2);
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
    cap.clear();
    auto t = Script::parse("0 advert fail\n0 login succeed\n");
    t.feed(e);
    EXPECT_TRUE(cap.contains("the adverts cannot be scripted here"));
    EXPECT_TRUE(cap.contains("the social network cannot be scripted here"));
}
