// The main scene of a late-game player (9 forest trees, 40 forest houses, 30 buddies, a grown
// tree count of 58), headless: one frame of the scene, and the longest frame across an
// autosave, whose disk work (both files with their fsyncs, the file check, both backups) runs
// behind the frame. The synchronous save of today's path is measured beside it for comparison.
// The saves touch the disk: set QL_BENCH_DIR to pick the folder.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/late_game.h"
#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/runtime/engine.h"
#include "game/controlfiles.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/views/yasli.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

fs::path benchDir() {
    const char* env = std::getenv("QL_BENCH_DIR");
    fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path();
    fs::path dir = base / ("quellorn-bench-yasli-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The game started on a late-game save and the main scene entered.
struct LateGame {
    eng::ScopedLogCapture quiet;
    ql::RegistryScope reg;
    std::unique_ptr<eng::Engine> e;
    ql::yasli* scene = nullptr;

    explicit LateGame(const fs::path& docs) {
        benchgame::writeLateGameSave(docs, 0);
        e = std::make_unique<eng::Engine>(
            eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
        benchgame::enterLateGame(*e);
        scene = dynamic_cast<ql::yasli*>(e->scenes().current());
    }
    ~LateGame() { eng::AsyncWriter::shared().waitIdle(); }
};

void BM_MainSceneFrame(benchmark::State& state) {
    const auto docs = benchDir();
    auto game = std::make_unique<LateGame>(docs);
    LateGame& g = *game;
    if (!g.scene) state.SkipWithError("no main scene");
    for (auto _ : state) {
        g.e->step(g.e->frameMs());
        benchmark::DoNotOptimize(g.e->lastDrawList());
    }
    state.counters["sorted_objects"] =
        g.scene && g.scene->data_to_sort ? double(g.scene->data_to_sort->size()) : 0;
    game.reset();
    fs::remove_all(docs);
}
BENCHMARK(BM_MainSceneFrame)->Unit(benchmark::kMicrosecond);

// The same frame with its draw list, as a window draws it.
void BM_MainSceneFrameWithDrawList(benchmark::State& state) {
    const auto docs = benchDir();
    auto game = std::make_unique<LateGame>(docs);
    for (auto _ : state) {
        game->e->step(game->e->frameMs());
        benchmark::DoNotOptimize(game->e->render().vertices.data());
    }
    state.counters["draw_commands"] = double(game->e->lastDrawList().cmds.size());
    game.reset();
    fs::remove_all(docs);
}
BENCHMARK(BM_MainSceneFrameWithDrawList)->Unit(benchmark::kMicrosecond);

// Each iteration plays the 30 s up to and past the next autosave and reports its longest frame.
void BM_LongestFrameAcrossAnAutosave(benchmark::State& state) {
    const auto docs = benchDir();
    auto game = std::make_unique<LateGame>(docs);
    LateGame& g = *game;
    int saves = 0;
    std::vector<double> saveFrames;
    double longestCpu = 0;
    for (auto _ : state) {
        const int before = g.scene->saveState().backupsRefreshed;
        double longest = 0;
        for (int f = 0; f < 1810; ++f) {
            const bool idle = eng::AsyncWriter::shared().pending() == 0;
            const double cpu0 = threadCpuMs();
            const auto t0 = Clock::now();
            g.e->step(g.e->frameMs());
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            longest = std::max(longest, ms);
            longestCpu = std::max(longestCpu, threadCpuMs() - cpu0);
            // The frame that handed the autosave to the writer.
            if (idle && eng::AsyncWriter::shared().pending() > 0) saveFrames.push_back(ms);
        }
        state.SetIterationTime(longest / 1000);
        state.PauseTiming();
        eng::AsyncWriter::shared().waitIdle();
        saves += g.scene->saveState().backupsRefreshed - before;
        state.ResumeTiming();
    }
    state.counters["autosaves"] = saves;
    // The frame thread's own time: a frame that waited for the disk would be long here too only
    // if it spun; a wait shows in the wall time alone, preemption by other processes as well.
    state.counters["longest_frame_cpu_ms"] = longestCpu;
    if (!saveFrames.empty()) {
        std::sort(saveFrames.begin(), saveFrames.end());
        state.counters["autosave_frame_ms_median"] = saveFrames[saveFrames.size() / 2];
        state.counters["autosave_frame_ms_max"] = saveFrames.back();
    }
    game.reset();
    fs::remove_all(docs);
}
BENCHMARK(BM_LongestFrameAcrossAnAutosave)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// What the autosave's frame does itself: the records collected and encoded, handed to the writer.
void BM_AutosaveWorkOnTheFrame(benchmark::State& state) {
    const auto docs = benchDir();
    auto game = std::make_unique<LateGame>(docs);
    for (auto _ : state) {
        game->scene->savePoks(false);
        state.PauseTiming();
        eng::AsyncWriter::shared().waitIdle();
        state.ResumeTiming();
    }
    game.reset();
    fs::remove_all(docs);
}
BENCHMARK(BM_AutosaveWorkOnTheFrame)->Iterations(50)->Unit(benchmark::kMicrosecond);

// The same save on the frame thread: both files, the check and both backups.
void BM_AutosaveOnTheFrameThread(benchmark::State& state) {
    const auto docs = benchDir();
    auto game = std::make_unique<LateGame>(docs);
    auto& r = ql::R();
    for (auto _ : state) {
        r.inventory->saveItems();
        r.GD->save();
        if (r.control) r.control->refresh();
    }
    game.reset();
    fs::remove_all(docs);
}
BENCHMARK(BM_AutosaveOnTheFrameThread)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
