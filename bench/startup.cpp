// Start-up to the loading scene, headless, with the clock running as fast as the CPU allows:
// the game's own 3000 ms wait is simulated time and costs only its frames. A first launch writes
// both save files; a later launch reads them, restores nothing and refreshes the backups.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/runtime/engine.h"
#include "game/main.h"
#include "game/ql.h"

namespace {

namespace fs = std::filesystem;

fs::path benchDir() {
    auto dir = fs::temp_directory_path() / "quellorn-bench-startup";
    fs::create_directories(dir);
    return dir;
}

// One launch: engine, the sixteen steps, then frames until the loading scene is on.
void launchToLoadingScene(const fs::path& docs, benchmark::State& state) {
    ql::RegistryScope reg;
    eng::Engine e(eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
    ql::start(e);
    // The loading scene may open and hand over to the intro within one frame: it counts as
    // reached when it is on or was the scene just left.
    auto reached = [&e] {
        return e.scenes().currentName() == "load_full_plugin" ||
               e.scenes().previousName() == "load_full_plugin";
    };
    int frames = 0;
    while (!reached() && frames < 1000) {
        e.step(e.frameMs());
        ++frames;
    }
    if (!reached()) state.SkipWithError("the loading scene did not open");
    benchmark::DoNotOptimize(e.render().vertices.data());
    state.counters["frames"] = frames;
    // The saves the launch handed to the writer thread land before the next launch clears their
    // folder, as the game waits for them at its exit.
    eng::AsyncWriter::shared().waitIdle();
}

void BM_StartupFirstLaunch(benchmark::State& state) {
    eng::ScopedLogCapture quiet;
    const auto docs = benchDir() / "first";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(docs);
        quiet.clear();
        state.ResumeTiming();
        launchToLoadingScene(docs, state);
    }
}
BENCHMARK(BM_StartupFirstLaunch)->Unit(benchmark::kMillisecond);

void BM_StartupLaterLaunch(benchmark::State& state) {
    eng::ScopedLogCapture quiet;
    const auto docs = benchDir() / "later";
    fs::remove_all(docs);
    launchToLoadingScene(docs, state);  // the first launch writes the files
    for (auto _ : state) {
        quiet.clear();
        launchToLoadingScene(docs, state);
    }
}
BENCHMARK(BM_StartupLaterLaunch)->Unit(benchmark::kMillisecond);

}  // namespace
