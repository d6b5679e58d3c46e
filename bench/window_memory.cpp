// What the window's pictures hold in memory over the idle late game's first ten seconds in the
// default 432 x 640 window (the scene tools/window-cost.sh measures: 9 forest trees, 40 houses,
// 30 buddies, the device clock at 2026-12-28 19:30 UTC): the most picture bytes held at once,
// wholes and parts (the scene's first frames read its large sheets; the process's peak), those held
// at the end, and how many picture files were read. Memory, not time: one iteration.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/late_game.h"
#include "engine/backend/sdl/window.h"
#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/main.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/views/yasli.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kIdleClock = 1798486200;

void BM_IdleLateGameWindowPictures(benchmark::State& state) {
    eng::ScopedLogCapture quiet;
    const fs::path docs =
        fs::temp_directory_path() / ("quellorn-bench-window-memory-" + std::to_string(getpid()));
    fs::remove_all(docs);
    fs::create_directories(docs);
    if (!eng::SdlBackend::displayAvailable()) setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    auto window = eng::SdlBackend::create(432, 640, eng::WindowDrawing::Compositor);
    if (!window || !window->composited()) {
        state.SkipWithError("no composited window");
        return;
    }
    size_t peak = 0, end = 0;
    long reads = 0;
    for (auto _ : state) {
        benchgame::writeLateGameSave(docs, kIdleClock);
        ql::RegistryScope reg;
        eng::EngineConfig cfg{.pixelWidth = window->pixelWidth(),
                              .pixelHeight = window->pixelHeight(),
                              .resourceDir = QL_RES_DIR,
                              .documentsDir = docs.string(),
                              .unixStart = kIdleClock};
        auto e = std::make_unique<eng::Engine>(cfg);
        window->attach(*e);
        e->setBackend(window.get());
        benchgame::enterLateGame(*e);
        for (int i = 0; i < 600; ++i) {
            e->step(e->frameMs());
            window->present(e->render());
            peak = std::max(peak, window->pictureBytes());
        }
        end = window->pictureBytes();
        reads = window->pictureReads();
        eng::AsyncWriter::shared().waitIdle();
        e->setBackend(nullptr);
    }
    window.reset();
    fs::remove_all(docs);
    state.counters["pictures_peak_mb"] = static_cast<double>(peak) / (1 << 20);
    state.counters["pictures_end_mb"] = static_cast<double>(end) / (1 << 20);
    state.counters["files_read"] = static_cast<double>(reads);
}
BENCHMARK(BM_IdleLateGameWindowPictures)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
