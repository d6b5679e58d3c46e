// Per-frame cost of the game's one frame dispatcher, and the option merge that every option
// record and the settings load go through.
#include <benchmark/benchmark.h>

#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/ql.h"

namespace {

void BM_FrameDispatch(benchmark::State& state) {
    eng::Engine e;
    ql::RegistryScope reg;
    long sum = 0;
    for (int i = 0; i < state.range(0); ++i)
        ql::enterframe_add([&sum](const eng::FrameEvent&) { ++sum; });
    eng::FrameEvent ev{16, 16};
    for (auto _ : state) {
        ql::enterframe_dispatch(ev);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameDispatch)->Arg(10)->Arg(100)->Arg(1000);

// A settings-like record: nested records and lists, half of its keys missing from the stored one.
eng::Json bigDefaults(int n) {
    eng::Json d = eng::Json::object();
    for (int i = 0; i < n; ++i) {
        d["k" + std::to_string(i)] = {
            {"a", i}, {"b", "text"}, {"l", {1, 2, 3, 4, 5}}, {"r", {{"x", true}}}};
    }
    return d;
}

void BM_SetDefaultParams(benchmark::State& state) {
    const eng::Json defaults = bigDefaults(static_cast<int>(state.range(0)));
    eng::Json stored = eng::Json::object();
    for (int i = 0; i < state.range(0); i += 2)
        stored["k" + std::to_string(i)] = {{"a", -1}, {"l", {9}}};
    for (auto _ : state) {
        eng::Json o = stored;
        ql::set_default_params(o, defaults);
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_SetDefaultParams)->Arg(50)->Arg(500);

}  // namespace
