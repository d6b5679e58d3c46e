/*
 * Starts transitions on rects, steps the engine by chosen milliseconds and reads the animated
 * property straight from the object. With to, the current value is the start and the params hold
 * the target; from swaps the two. A transition ends when its time is used up, when it is cancelled
 * or when its target is removed, and the callbacks and active() show the difference.
 */
#include <gtest/gtest.h>

#include "engine/runtime/engine.h"

using namespace eng;

TEST(Transitions, ValuesAtChosenTimesUnderTwoEasings) {
    struct Case {
        Easing ease;
        double at;
        // With t = at / 1000, outQuad gives 1 - (1 - t)^2, so 0.4375 at 250 ms. inOutQuad gives
        // 2t^2 in the first half, 0.125 at 250 ms, and mirrors that in the second.
        double expected;
    };
    // x from 0 to 100 over 1000 ms.
    const Case cases[] = {
        {easing::linear, 250, 25},      {easing::linear, 500, 50},
        {easing::linear, 1000, 100},    {easing::outQuad, 250, 43.75},
        {easing::outQuad, 500, 75},     {easing::outQuad, 1000, 100},
        {easing::inOutQuad, 250, 12.5}, {easing::inOutQuad, 750, 87.5},
    };
    // A new engine for each case, so the value is reached in a single step from the start.
    for (const auto& c : cases) {
        Engine e;
        auto r = newRect(&e.stage(), 0, 0, 10, 10);
        TransitionParams p;
        p.time = 1000;
        p.easing = c.ease;
        p.props.x = 100;
        e.transitions().to(r, p);
        e.step(c.at);
        EXPECT_NEAR(r->x, c.expected, 1e-9) << "at " << c.at;
    }
}

TEST(Transitions, OnCompleteExactlyOnceAndDelayRespected) {
    Engine e;
    auto r = newRect(&e.stage(), 10, 0, 10, 10);
    int completes = 0, starts = 0;
    TransitionParams p;
    p.time = 100;
    p.delay = 50;
    p.props.alpha = 0;
    p.onStart = [&](DisplayObject*) { ++starts; };
    p.onComplete = [&](DisplayObject* o) {
        ++completes;
        EXPECT_EQ(o, r.get());
    };
    e.transitions().to(r, p);
    // Still inside the delay of 50 ms. The 20 steps that follow bring the total to 360 ms, far
    // past the end at 150, so a repeated completion would show in the count.
    e.step(40);
    EXPECT_EQ(r->alpha, 1.0);
    EXPECT_EQ(starts, 0);
    for (int i = 0; i < 20; ++i) e.step(16);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(r->alpha, 0.0);
}

TEST(Transitions, RemovedTargetEndsWithoutCallbacks) {
    Engine e;
    auto r = newRect(&e.stage(), 0, 0, 10, 10);
    bool called = false;
    TransitionParams p;
    p.time = 100;
    p.props.x = 50;
    p.onComplete = [&](DisplayObject*) { called = true; };
    p.onCancel = [&](DisplayObject*) { called = true; };
    e.transitions().to(r, p);
    e.step(50);
    // Removal halfway is neither completion nor cancellation: both callbacks stay silent, and the
    // transition is gone from the active count after the next step.
    r->removeSelf();
    e.step(100);
    EXPECT_FALSE(called);
    EXPECT_EQ(e.transitions().active(), 0u);
}

TEST(Transitions, CancelByTagAndObjectAndPauseResume) {
    Engine e;
    auto a = newRect(&e.stage(), 0, 0, 10, 10);
    auto b = newRect(&e.stage(), 0, 0, 10, 10);
    TransitionParams p;
    p.time = 100;
    p.props.x = 100;
    p.tag = "fly";
    e.transitions().to(a, p);
    p.tag = "";
    int cancels = 0;
    // Set after a's transition was started from the same params, so cancelling both transitions
    // counts just one.
    p.onCancel = [&](DisplayObject*) { ++cancels; };
    e.transitions().to(b, p);
    e.step(50);
    e.transitions().cancel(std::string("fly"));
    e.transitions().cancel(b.get());
    e.step(100);
    // Cancelling leaves the value where it was, here halfway, with no jump to the start or the
    // target.
    EXPECT_NEAR(a->x, 50, 1e-9);
    EXPECT_NEAR(b->x, 50, 1e-9);
    EXPECT_EQ(cancels, 1);

    auto c = newRect(&e.stage(), 0, 0, 10, 10);
    auto t = e.transitions().to(c, TransitionParams{.time = 100, .props = {.y = 100}});
    e.step(25);
    // Holds y at 25 through the 500 ms; the 25 ms after the resume carry on from there to 50.
    e.transitions().pause(t);
    e.step(500);
    EXPECT_NEAR(c->y, 25, 1e-9);
    e.transitions().resume(t);
    e.step(25);
    EXPECT_NEAR(c->y, 50, 1e-9);
}

TEST(Transitions, FromJumpsToTheStartAndReturns) {
    Engine e;
    auto r = newRect(&e.stage(), 10, 0, 10, 10);
    // Puts x at 110 at once, before any step, and makes the old value 10 the target. Halfway is
    // (110 + 10) / 2 = 60.
    e.transitions().from(r, TransitionParams{.time = 100, .props = {.x = 110}});
    EXPECT_NEAR(r->x, 110, 1e-9);
    e.step(50);
    EXPECT_NEAR(r->x, 60, 1e-9);
    e.step(50);
    EXPECT_NEAR(r->x, 10, 1e-9);
}
