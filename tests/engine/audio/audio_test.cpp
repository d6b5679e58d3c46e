// Stepped volume fades on the frame clock, headless.

#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>

#include "engine/runtime/engine.h"

namespace eng {
namespace {

EngineConfig cfg() {
    EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    return c;
}

TEST(AudioFade, StepsDownOnTheClockAndStopsTheChannelAtZero) {
    Engine e(cfg());
    auto loop = e.audio().loadSound("res/sounds/1.mp3");
    ASSERT_TRUE(loop);
    e.audio().play(loop, {.channel = 10, .loops = -1});
    bool done = false;
    e.audio().fade(10, {.to = 0, .step = 0.1, .everyMs = 50, .onComplete = [&] { done = true; }});
    EXPECT_NEAR(e.audio().getVolume(10), 0.9, 1e-9);  // the first step at once
    e.step(50);
    EXPECT_NEAR(e.audio().getVolume(10), 0.8, 1e-9);
    e.step(349);
    EXPECT_NEAR(e.audio().getVolume(10), 0.2, 1e-9);
    EXPECT_TRUE(e.audio().isChannelPlaying(10));
    e.step(51);  // 450 ms: ten steps of 0.1 reach 0 exactly
    EXPECT_EQ(e.audio().getVolume(10), 0);
    EXPECT_FALSE(e.audio().isChannelPlaying(10));
    EXPECT_FALSE(e.audio().isFading(10));
    EXPECT_TRUE(done);
}

TEST(AudioFade, CancelStopAndTheMasterRampUp) {
    Engine e(cfg());
    auto loop = e.audio().loadSound("res/sounds/1.mp3");
    e.audio().play(loop, {.channel = 10, .loops = -1});
    bool done = false;
    e.audio().fade(10, {.onComplete = [&] { done = true; }});
    e.step(100);
    e.audio().cancelFade(10);
    e.audio().setVolume(1, 10);
    e.step(1000);
    EXPECT_EQ(e.audio().getVolume(10), 1);
    EXPECT_TRUE(e.audio().isChannelPlaying(10));
    e.audio().fade(10, {.onComplete = [&] { done = true; }});
    e.audio().stop(10);  // a stop ends the fade silently
    e.step(1000);
    EXPECT_FALSE(done);
    EXPECT_NEAR(e.audio().getVolume(10), 0.9, 1e-9);

    // The master from 0 to 1 in 0.1 steps every 150 ms never passes 1; it stops nothing.
    e.audio().setVolume(0);
    e.audio().play(loop, {.channel = 3, .loops = -1});
    e.audio().fade(0, {.to = 1, .step = 0.1, .everyMs = 150});
    e.step(150 * 4);
    EXPECT_NEAR(e.audio().getVolume(0), 0.5, 1e-9);  // missed steps are caught up
    e.step(3000);
    EXPECT_EQ(e.audio().getVolume(0), 1);
    EXPECT_TRUE(e.audio().isChannelPlaying(3));
    e.audio().fade(4, {.step = 0});  // no usable step: nothing happens
    EXPECT_FALSE(e.audio().isFading(4));
}

// Hours of play call the audio hundreds of thousands of times: it keeps nothing per call, so the
// heap after a long session is the heap after its first minutes.
TEST(AudioMemory, ALongSessionOfPlaysStopsFadesAndDisposalsHoldsNothingMore) {
    Engine e(cfg());
    auto loop = e.audio().loadSound("res/sounds/1.mp3");
    ASSERT_TRUE(loop);
    auto session = [&](int n) {
        for (int i = 0; i < n; ++i) {
            e.audio().play(loop, {.channel = 3});
            e.audio().fade(3, {.to = 0.5});
            e.audio().stop(3);
            auto effect = std::make_shared<Sound>(*loop);
            e.audio().play(effect);
            e.audio().disposeSound(effect);
        }
    };
    session(1000);
    const std::size_t before = mallinfo2().uordblks;
    session(100000);
    const std::size_t after = mallinfo2().uordblks;
    if (before == 0 && after == 0) GTEST_SKIP() << "this allocator gives no heap figures";
    EXPECT_LT(after, before + 64 * 1024) << "bytes in use grew from " << before << " to " << after;
}

}  // namespace
}  // namespace eng
