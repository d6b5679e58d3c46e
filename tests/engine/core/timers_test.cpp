/*
 * Drives timers and frame listeners by passing chosen milliseconds to Engine::step, so no real
 * time has to pass and the results are exact. Callbacks run inside step, and here they also cancel
 * timers, throw, and add or remove listeners while the dispatch is going on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine.h"

using namespace eng;

TEST(Timers, FireInOrderOfDueTimeThenCreation) {
    Engine e;
    std::vector<std::string> order;
    e.timers().performWithDelay(100, [&](TimerEvent&) { order.push_back("b100"); });
    e.timers().performWithDelay(50, [&](TimerEvent&) { order.push_back("a50"); });
    e.timers().performWithDelay(100, [&](TimerEvent&) { order.push_back("c100"); });
    e.step(200);  // one long frame: all three are due
    EXPECT_EQ(order, (std::vector<std::string>{"a50", "b100", "c100"}));
}

TEST(Timers, CountsOneThreeAndEndless) {
    Engine e;
    int once = 0, three = 0, endless = 0;
    e.timers().performWithDelay(10, [&](TimerEvent&) { ++once; });
    // The last argument is the number of firings: 3 here, 0 for endless, one when left out. Twenty
    // steps of 10 ms therefore give 1, 3 and 20 firings.
    auto t3 = e.timers().performWithDelay(
        10, [&](TimerEvent& ev) { three = ev.count; }, 3);
    auto inf = e.timers().performWithDelay(
        10, [&](TimerEvent&) { ++endless; }, 0);
    for (int i = 0; i < 20; ++i) e.step(10);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(three, 3);
    EXPECT_TRUE(t3->finished());
    EXPECT_EQ(endless, 20);
    EXPECT_FALSE(inf->finished());
}

TEST(Timers, CancelInsideCallbacks) {
    Engine e;
    TimerPtr later, self;
    int laterFired = 0, selfFired = 0;
    // Due in the same frame, but the first one cancels the second before it runs.
    e.timers().performWithDelay(10, [&](TimerEvent&) { e.timers().cancel(later); });
    // Assigned after the cancelling callback was made; that callback captures later by reference,
    // so it sees this timer once the step runs.
    later = e.timers().performWithDelay(10, [&](TimerEvent&) { ++laterFired; });
    self = e.timers().performWithDelay(
        5,
        [&](TimerEvent&) {
            ++selfFired;
            // Cancels the timer from its own callback. Being endless, it would otherwise fire
            // again in the later steps.
            e.timers().cancel(self);
        },
        0);
    for (int i = 0; i < 10; ++i) e.step(10);
    EXPECT_EQ(laterFired, 0);
    EXPECT_EQ(selfFired, 1);
    EXPECT_EQ(e.timers().active(), 0u);
}

TEST(Timers, PauseKeepsTheRemainingTimeAndNoBurstAfterLongFrame) {
    Engine e;
    int fired = 0;
    auto t = e.timers().performWithDelay(
        100, [&](TimerEvent&) { ++fired; }, 0);
    // Uses 60 of the 100 ms and leaves 40. The 1000 ms spent paused do not count, so 39 ms after
    // the resume is one short and the next millisecond fires it.
    e.step(60);
    e.timers().pause(t);
    e.step(1000);
    EXPECT_EQ(fired, 0);
    e.timers().resume(t);
    e.step(39);
    EXPECT_EQ(fired, 0);
    e.step(1);
    EXPECT_EQ(fired, 1);
    e.step(10000);  // a long stall fires an endless timer once, not a hundred times
    EXPECT_EQ(fired, 2);
}

TEST(Timers, ExceptionInCallbackReachesTheHookAndTheLoopGoesOn) {
    Engine e;
    std::string msg, where;
    e.setUnhandledErrorHandler([&](const std::string& m, const std::string& w) {
        msg = m;
        where = w;
    });
    int after = 0;
    // Due in the same step as the next timer and created first, so it throws before the other has
    // run; after == 1 shows that the rest still get their turn.
    e.timers().performWithDelay(10, [](TimerEvent&) { throw std::runtime_error("boom"); });
    e.timers().performWithDelay(10, [&](TimerEvent&) { ++after; });
    e.step(10);
    EXPECT_EQ(msg, "boom");
    EXPECT_EQ(where, "timer");
    EXPECT_EQ(after, 1);
}

TEST(FrameListeners, RemovalDuringDispatchIsSafeAndAdditionsWaitForTheNextFrame) {
    Engine e;
    std::vector<int> calls;
    int idB = 0;
    // Removes the second listener before its turn and adds a new one in the middle of the
    // dispatch. A lone 1 in calls shows that neither of them ran in this frame.
    e.addFrameListener([&](const FrameEvent&) {
        calls.push_back(1);
        e.removeListener(idB);
        e.addFrameListener([&](const FrameEvent&) { calls.push_back(9); });
    });
    idB = e.addFrameListener([&](const FrameEvent&) { calls.push_back(2); });
    e.step(16);
    EXPECT_EQ(calls, (std::vector<int>{1}));
}
