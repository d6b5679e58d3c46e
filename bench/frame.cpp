// One headless frame of a busy scene: 5,000 display objects in nested groups, 500 running
// transitions and 200 timers, including building the draw list.
#include <benchmark/benchmark.h>

#include "engine/runtime/engine.h"

using namespace eng;

// Builds the scene once, outside the timed loop, then each iteration advances the engine by a
// sixtieth of a second and builds the draw list. The leaves are kept in creation order, so the
// transitions can be spread evenly over them.
static void BM_HeadlessFrame(benchmark::State& state) {
    Engine e;
    std::vector<ObjectPtr> leaves;
    for (int g = 0; g < 50; ++g) {
        auto outer = newGroup(&e.stage());
        outer->x = g * 10;
        for (int h = 0; h < 4; ++h) {
            auto inner = newGroup(outer.get());
            inner->rotation = h * 5;
            for (int i = 0; i < 24; ++i) {
                auto r = newRect(inner.get(), i * 3, h * 7, 8, 8);
                r->setFillColor(0.5f, 0.2f, 0.9f);
                leaves.push_back(r);
            }
        }
    }
    // 50 + 200 groups + 4,800 rects = 5,050 objects
    for (int i = 0; i < 500; ++i) {
        TransitionParams p;
        // Far longer than a run lasts, so no transition ends and the load stays constant.
        p.time = 1e9;
        p.props.x = 500;
        p.props.alpha = 0.5;
        // Every ninth leaf: the last index is 499 * 9 = 4491, below 4,800, and no leaf gets two
        // transitions.
        e.transitions().to(leaves[static_cast<size_t>(i) * 9], p);
    }
    int fired = 0;
    // Delays of 16 to 215 come due on different frames.
    for (int i = 0; i < 200; ++i)
        e.timers().performWithDelay(
            16 + i, [&](TimerEvent&) { ++fired; }, 0);
    for (auto _ : state) {
        e.step(1000.0 / 60);
        benchmark::DoNotOptimize(e.render().vertices.data());
    }
    state.counters["objects"] = 5050;
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond);
