// The executable: options, backend choice and the frame loop.
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "engine/backend/headless/headless.h"
#include "engine/backend/headless/script.h"
#include "engine/backend/sdl/offscreen.h"
#include "engine/backend/sdl/window.h"
#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/runtime/engine.h"
#include "game/main.h"

namespace {

std::atomic<bool> gStop{false};
void onSignal(int) { gStop = true; }

struct Options {
    bool headless = false;
    std::string documents, resources, screenshot, script;
    int64_t clock = 0;
    double seconds = -1;
};

std::string defaultResources() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(QL_DEFAULT_RES_DIR, ec)) return QL_DEFAULT_RES_DIR;
    return "res";
}

}  // namespace

// An exception that reaches here escaped the engine's dispatcher: a fault, and std::terminate
// names it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    CLI::App cli{"Quellorn"};
    Options o;
    cli.add_flag("--headless", o.headless, "Run without a window");
    cli.add_option("--documents", o.documents, "Folder for the save files");
    cli.add_option("--resources", o.resources, "Folder of the game's resources");
    cli.add_option("--clock", o.clock, "Start the device clock at these Unix seconds");
    cli.add_option("--seconds", o.seconds, "Run this many seconds of game time, then exit");
    cli.add_option("--script", o.script, "Timed input for headless play");
    cli.add_option("--screenshot", o.screenshot, "Write a PNG of the last frame at the end");
    CLI11_PARSE(cli, argc, argv);
    if (o.resources.empty()) o.resources = defaultResources();

    std::optional<eng::Script> script;
    if (!o.script.empty()) {
        script = eng::Script::load(o.script);
        if (!script) return 2;
    }

    // A window when asked for and possible; its size decides the content height at launch.
    std::unique_ptr<eng::SdlBackend> window;
    if (!o.headless) {
        window = eng::SdlBackend::create();
        if (!window) eng::log("running headless");
    }

    eng::EngineConfig cfg;
    cfg.resourceDir = o.resources;
    cfg.documentsDir = o.documents;
    cfg.unixStart = o.clock;
    if (window) {
        cfg.pixelWidth = window->pixelWidth();
        cfg.pixelHeight = window->pixelHeight();
    }
    eng::Engine engine(cfg);
    eng::HeadlessBackend headless;
    eng::Backend* backend = &headless;
    if (window) {
        window->attach(engine);
        backend = window.get();
    }
    engine.setBackend(backend);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    ql::start(engine);
    engine.injectSystem(eng::SystemEventType::ApplicationStart);

    const double frame = engine.frameMs();
    const bool paced = backend->realTime() || o.seconds < 0;
    auto wallStart = std::chrono::steady_clock::now();
    while (!gStop && !engine.exitRequested()) {
        if (o.seconds >= 0 && engine.millis() + 1e-9 >= o.seconds * 1000) break;
        if (script) script->feed(engine);
        engine.step(frame);
        // A run that is not paced by the wall clock must not outrun the disk: each save lands
        // at the game time it was made, as it would in a paced run.
        if (!paced) eng::AsyncWriter::shared().waitIdle();
        if (backend->realTime()) backend->present(engine.render());
        if (paced) {
            auto due =
                wallStart + std::chrono::microseconds(static_cast<int64_t>(engine.millis() * 1000));
            std::this_thread::sleep_until(due);
        }
    }
    engine.injectSystem(eng::SystemEventType::ApplicationExit);
    eng::AsyncWriter::shared().waitIdle();

    int rc = 0;
    if (!o.screenshot.empty()) {
        const auto& list = engine.render();
        // Off screen in both cases, so a headless run shows what the window would.
        if (!eng::saveScreenshotPng(list, engine.screen(), o.screenshot)) {
            eng::log("ERROR: cannot write the screenshot \"" + o.screenshot + "\"");
            rc = 1;
        }
    }
    return rc;
}
