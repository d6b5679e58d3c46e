// One main-scene frame of a late-game player (9 forest trees, 40 forest houses, 30 buddies)
// through a window on SDL's software renderer (SDL's dummy video driver when no X server is
// named in DISPLAY, else that server, such as Xvfb): game step, draw list, drawing and showing
// it. Side by side: the window handing every picture to SDL's renderer (the path of a window on
// a graphics card), the window drawing with the engine's compositor, each frame whole and as it
// runs (only where the frame changed), and the off-screen compositor alone on the same frames
// (path 3 with its helper threads, path 4 on one thread as the window's). Path numbers: 0 SDL's
// renderer, 1 the compositor drawing each frame whole, 2 as it runs.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/late_game.h"
#include "engine/backend/sdl/offscreen.h"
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

constexpr int kW = 768, kH = 1136;  // the content at scale 1

fs::path benchDir() {
    fs::path dir =
        fs::temp_directory_path() / ("quellorn-bench-window-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The window's compositor runs on the game's thread alone: OffscreenOneThread is its yardstick.
enum class Path { Renderer, CompositorWhole, Compositor, Offscreen, OffscreenOneThread };

// The window (none for the off-screen figure) and the game in its main scene.
struct Windowed {
    eng::ScopedLogCapture quiet;
    fs::path docs = benchDir();
    std::unique_ptr<eng::SdlBackend> window;
    ql::RegistryScope reg;
    std::unique_ptr<eng::Engine> e;

    explicit Windowed(Path path, int width = kW, int height = kH, int64_t unixStart = 0,
                      bool vipCollected = false) {
        if (!eng::SdlBackend::displayAvailable()) setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (path != Path::Offscreen && path != Path::OffscreenOneThread)
            window =
                eng::SdlBackend::create(width, height,
                                        path == Path::Renderer ? eng::WindowDrawing::Renderer
                                                               : eng::WindowDrawing::Compositor);
        eng::EngineConfig cfg{.pixelWidth = kW,
                              .pixelHeight = kH,
                              .resourceDir = QL_RES_DIR,
                              .documentsDir = docs.string(),
                              .unixStart = unixStart};
        if (window) {
            cfg.pixelWidth = window->pixelWidth();
            cfg.pixelHeight = window->pixelHeight();
        }
        benchgame::writeLateGameSave(docs, unixStart, vipCollected);
        e = std::make_unique<eng::Engine>(cfg);
        if (window) {
            window->attach(*e);
            e->setBackend(window.get());
        }
        benchgame::enterLateGame(*e);
    }
    ~Windowed() {
        eng::AsyncWriter::shared().waitIdle();
        if (e) e->setBackend(nullptr);
        e.reset();
        window.reset();
        fs::remove_all(docs);
    }
};

void BM_MainSceneFrameInAWindow(benchmark::State& state) {
    const auto path = static_cast<Path>(state.range(0));
    Windowed w(path);
    const bool offscreen = path == Path::Offscreen || path == Path::OffscreenOneThread;
    if (!offscreen && !w.window) {
        state.SkipWithError("no window");
        return;
    }
    if (w.window && w.window->composited() != (path != Path::Renderer)) {
        state.SkipWithError("the window did not take the path asked for");
        return;
    }
    const eng::Screen& s = w.e->screen();
    const eng::View view{s.scale, s.screenOriginX, s.screenOriginY};
    std::unique_ptr<eng::OffscreenRenderer> off;
    if (offscreen)
        off = std::make_unique<eng::OffscreenRenderer>(kW, kH,
                                                       path == Path::OffscreenOneThread ? 1 : 0);
    // Past the scene's entrance and the pictures' first loading.
    for (int i = 0; i < 120; ++i) {
        w.e->step(w.e->frameMs());
        if (w.window) w.window->present(w.e->render());
        if (off) off->render(w.e->render(), view);
    }
    const long shown0 = w.window ? w.window->framesShown() : 0;
    for (auto _ : state) {
        w.e->step(w.e->frameMs());
        const eng::DrawList& list = w.e->render();
        switch (path) {
            case Path::CompositorWhole:
                w.window->invalidate();
                [[fallthrough]];
            case Path::Renderer:
            case Path::Compositor:
                w.window->present(list);
                break;
            case Path::Offscreen:
            case Path::OffscreenOneThread:
                off->render(list, view);
                break;
        }
    }
    if (w.window)
        state.counters["shown_per_frame"] =
            double(w.window->framesShown() - shown0) / double(state.iterations());
    state.counters["draw_commands"] = double(w.e->lastDrawList().cmds.size());
}
BENCHMARK(BM_MainSceneFrameInAWindow)
    ->ArgName("path")
    ->Arg(static_cast<int>(Path::Renderer))
    ->Arg(static_cast<int>(Path::CompositorWhole))
    ->Arg(static_cast<int>(Path::Compositor))
    ->Arg(static_cast<int>(Path::Offscreen))
    ->Arg(static_cast<int>(Path::OffscreenOneThread))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

namespace {

// The idle late game as a player leaves it open in the default 432 x 640 window: frames as the
// game runs them (step, draw list, and the window drawing only what changed), over 600 frames
// (ten seconds of play) an iteration, from the scene's start (path 0: its first window opening,
// as tools/window-cost.sh sees it) or once it has settled (1: ten seconds later). Besides the time
// of a frame, what its pixels cost: the pixels that changed (the union of what moved, old places
// and new), the pixels drawn again, the blends per pixel drawn again, and the share of each stage
// (the game's step, its draw list, finding what changed, drawing, handing the picture to SDL,
// showing it). core_at_60fps is the share of one core the frames take at the game's 60 frames a
// second. The second argument (meadow) has the day's VIP bonus already claimed, so the meadow
// shows alone, as a player idles on it after closing that window. The third (paced) waits out each
// frame's 1/60 s as the game's loop does and reports the process's processor time a frame
// (cpu_ms): on an idle core between frames the caches and clocks go cold, and the same work costs
// more than in a run of frames back to back.
// The device clock of the idle figures (2026-12-28 19:30 UTC), as tools/window-cost.sh sets it:
// what the scene shows, its windows among it, follows the day and the hour.
constexpr int64_t kIdleClock = 1798486200;

// The processor time of the whole process so far, its helper threads included.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
// Fewer changed pixels a frame than this: the buddies did not walk (about 95 k when they do).
constexpr double kStillPixels = 20000;

void BM_IdleLateGameWindow(benchmark::State& state) {
    constexpr int kFrames = 600;
    Windowed w(Path::Compositor, 432, 640, kIdleClock, state.range(1) != 0);
    const bool paced = state.range(2) != 0;
    if (!w.window || !w.window->composited()) {
        state.SkipWithError("no composited window");
        return;
    }
    const int warm = state.range(0) == 0 ? 120 : 720;
    for (int i = 0; i < warm; ++i) {
        w.e->step(w.e->frameMs());
        w.window->present(w.e->render());
    }
    w.window->measureCosts();
    const eng::SdlBackend::Costs c0 = w.window->costs();
    using Clock = std::chrono::steady_clock;
    double stepMs = 0, listMs = 0, allMs = 0, cpuMs = 0;
    long frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            const auto t0 = Clock::now();
            const double cpu0 = processCpuMs();
            w.e->step(w.e->frameMs());
            const auto t1 = Clock::now();
            const eng::DrawList& list = w.e->render();
            const auto t2 = Clock::now();
            w.window->present(list);
            const auto t3 = Clock::now();
            stepMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            listMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
            allMs += std::chrono::duration<double, std::milli>(t3 - t0).count();
            cpuMs += processCpuMs() - cpu0;
            if (paced) std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
        }
        frames += kFrames;
    }
    const eng::SdlBackend::Costs c = w.window->costs();
    const double n = static_cast<double>(frames);
    // A scene built here that misses a module the game's start-up provides stands still and
    // would be timed as if it were the idle scene: such a run reports the reason instead.
    for (const std::string& line : w.quiet.lines())
        if (line.find("registry: ") != std::string::npos &&
            line.find(" is absent") != std::string::npos) {
            state.SkipWithError(line.c_str());
            return;
        }
    // The idle scene's buddies walk and its windows open: tens of thousands of pixels a frame.
    if (static_cast<double>(c.changed - c0.changed) / n < kStillPixels) {
        state.SkipWithError("the scene stood still: fewer pixels changed than its buddies walking");
        return;
    }
    const double composited = static_cast<double>(c.composited - c0.composited);
    state.counters["changed_px"] = static_cast<double>(c.changed - c0.changed) / n;
    state.counters["composited_px"] = composited / n;
    state.counters["blends_per_px"] =
        composited > 0 ? static_cast<double>(c.blended - c0.blended) / composited : 0;
    state.counters["frame_ms"] = allMs / n;
    state.counters["cpu_ms"] = cpuMs / n;
    state.counters["core_at_60fps"] = (paced ? cpuMs : allMs) / n * 60 / 1000;
    auto share = [&](double ms) { return allMs > 0 ? ms / allMs : 0; };
    state.counters["share_step"] = share(stepMs);
    state.counters["share_list"] = share(listMs);
    state.counters["share_damage"] = share(c.damageMs - c0.damageMs);
    state.counters["share_draw"] = share(c.drawMs - c0.drawMs);
    state.counters["share_upload"] = share(c.uploadMs - c0.uploadMs);
    state.counters["share_present"] = share(c.presentMs - c0.presentMs);
}
BENCHMARK(BM_IdleLateGameWindow)
    ->ArgNames({"settled", "meadow", "paced"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
