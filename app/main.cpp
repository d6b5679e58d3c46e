// The executable: options, backend choice and the frame loop.
#include <CLI/CLI.hpp>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "app/pacing.h"
#include "engine/backend/headless/headless.h"
#include "engine/backend/headless/script.h"
#include "engine/backend/sdl/offscreen.h"
#include "engine/backend/sdl/window.h"
#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/io/async_write.h"
#include "engine/io/lock.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/config.h"
#include "game/main.h"

namespace {

// SIGINT and SIGTERM alike: the start-up stops between its steps, the frame loop at its next
// frame.
void onSignal(int) { eng::requestStop(); }

struct Options {
    bool headless = false;
    std::string documents, resources, screenshot, script;
    std::string clockText, secondsText;  // as typed; checked below
    int64_t clock = 0;
    double seconds = -1;
};

// Exit statuses besides 0: 1 the run's saves did not reach the disk (or the screenshot failed),
// 2 a bad command line, 3 another game is running on the same documents folder, 4 a config.json
// that is there cannot be read.
constexpr int kBadOption = 2;
constexpr int kAlreadyRunning = 3;
constexpr int kBadConfig = 4;

int refuse(const std::string& message) {
    eng::log("ERROR: " + message);
    return kBadOption;
}

std::string shown(const std::string& s) { return "\"" + eng::printable(s) + "\""; }

// The number that the whole of `text` spells; nothing for anything else (trailing letters, a
// value beyond the type).
template <class T>
std::optional<T> wholeNumber(const std::string& text) {
    T v{};
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

std::string defaultResources() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(QL_DEFAULT_RES_DIR, ec)) return QL_DEFAULT_RES_DIR;
    return "res";
}

// A stretch of wall time that the game did not run: the game suspends at its last frame (and
// saves, as a suspend does), the device clock moves on by the stretch, and the game resumes with
// it as time away.
void resumeAfter(eng::Engine& engine, double gapMs) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", gapMs / 1000);
    eng::log(std::string("the wall clock ran ") + seconds +
             " s past the game (the process was stopped or the machine slept): a suspend and a "
             "resume, the gap is time away");
    engine.injectSystem(eng::SystemEventType::ApplicationSuspend);
    eng::AsyncWriter::shared().waitIdle();
    engine.clock().shiftDevice(static_cast<int64_t>(std::llround(gapMs / 1000)));
    engine.injectSystem(eng::SystemEventType::ApplicationResume);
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
    auto* clockOption =
        cli.add_option("--clock", o.clockText, "Start the device clock at these Unix seconds");
    auto* secondsOption =
        cli.add_option("--seconds", o.secondsText, "Run this many seconds of game time, then exit");
    cli.add_option("--script", o.script, "Timed input for headless play");
    cli.add_option("--screenshot", o.screenshot, "Write a PNG of the last frame at the end");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return cli.exit(e);  // --help
    } catch (const CLI::ParseError& e) {
        // An unknown option, or one without its value: a bad command line like any other.
        return refuse(std::string(e.what()) + "; --help lists the options");
    }
    if (o.resources.empty()) o.resources = defaultResources();

    // Each bad option gets one clear line and a non-zero exit, before anything starts.
    // Given but empty ("") is a bad value, not an absent option.
    if (secondsOption->count() > 0) {
        auto s = wholeNumber<double>(o.secondsText);
        if (!s || !std::isfinite(*s) || *s < 0) {
            return refuse("--seconds " + shown(o.secondsText) +
                          " is not a number of seconds (0 or more); leave it out to run until "
                          "interrupted");
        }
        o.seconds = *s;
    }
    if (clockOption->count() > 0) {
        auto c = wholeNumber<int64_t>(o.clockText);
        if (!c || !eng::Clock::inRange(*c)) {
            return refuse("--clock " + shown(o.clockText) +
                          " is not a time the clock can show: Unix seconds from " +
                          std::to_string(eng::Clock::kMinUnix) + " to " +
                          std::to_string(eng::Clock::kMaxUnix) + " (the years 1970 to 9999)");
        }
        o.clock = *c;
    }
    {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.resources, ec)) {
            return refuse("the resource folder " + shown(o.resources) +
                          " does not exist or is not a folder");
        }
    }

    std::optional<eng::Script> script;
    if (!o.script.empty()) {
        script = eng::Script::load(o.script);  // logs why it cannot
        if (!script) return kBadOption;
    }

    eng::Paths paths;
    paths.setResourceDir(o.resources);
    paths.setDocumentsDir(o.documents);
    // Without its config the game would check the inventory with another digest salt and set it
    // aside as damaged: a config that is there but cannot be read stops the game before it
    // touches the documents folder.
    if (const auto cfg = ql::loadConfig(paths); !cfg.unreadable.empty()) {
        eng::log("ERROR: " + cfg.unreadable +
                 "; the game does not start, and the save files are left as they are");
        return kBadConfig;
    }

    // One game at a time on a documents folder: a second one would delete the first one's
    // unfinished writes and lose its saves. A folder that cannot be made cannot be saved to
    // either; the end of the run says so.
    eng::FileLock lock;
    if (auto docs = paths.folder(eng::Folder::Documents)) {
        const auto got = lock.acquire(*docs / "quellorn.lock");
        if (got == eng::FileLock::Result::HeldByAnother) {
            eng::log("ERROR: Quellorn is already running with the documents folder " +
                     shown(docs->string()) + "; this one exits");
            return kAlreadyRunning;
        }
        if (got == eng::FileLock::Result::Unavailable) {
            eng::log("WARNING: cannot lock the documents folder " + shown(docs->string()) + ": " +
                     lock.error());
        }
    }

    // A window when asked for and possible; its size decides the content height at launch.
    std::unique_ptr<eng::SdlBackend> window;
    if (!o.headless) {
        const auto docs = paths.folder(eng::Folder::Documents);
        window =
            eng::SdlBackend::create(docs ? *docs / eng::kWindowSizeFile : std::filesystem::path());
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
        // The desktop's own stand-ins for the phone's services; the window brings the alerts.
        engine.device().installDesktop();
        window->attach(engine);
        backend = window.get();
    } else {
        // Headless: outcomes come from the script; the facts are this machine's.
        engine.device().installDesktopFacts();
    }
    engine.setBackend(backend);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    ql::start(engine);  // stops between its steps when a signal came
    if (!eng::stopRequested()) engine.injectSystem(eng::SystemEventType::ApplicationStart);

    const double frame = engine.frameMs();
    const bool paced = backend->realTime() || o.seconds < 0;
    app::Pacer pacer(app::wallMs(), engine.millis());
    while (!eng::stopRequested() && !engine.exitRequested()) {
        if (o.seconds >= 0 && engine.millis() + 1e-9 >= o.seconds * 1000) break;
        if (paced) {
            if (auto gap = pacer.stall(app::wallMs(), engine.millis())) resumeAfter(engine, *gap);
        }
        if (script) script->feed(engine);
        engine.step(frame);
        // A run that is not paced by the wall clock must not outrun the disk: each save lands
        // at the game time it was made, as it would in a paced run.
        if (!paced) eng::AsyncWriter::shared().waitIdle();
        if (backend->realTime()) backend->present(engine.render());
        if (paced) {
            const double wait = pacer.due(engine.millis()) - app::wallMs();
            if (wait > 0)
                std::this_thread::sleep_for(
                    std::chrono::microseconds(static_cast<int64_t>(wait * 1000)));
        }
    }
    // Stopped by a signal before the main scene's session start: nothing of this run has been
    // played, so nothing more is saved. The start's own saves (the load writes the record back)
    // are on disk already, and the log says which. After it, the exit saves as it always does.
    if (eng::stopRequested() && !ql::sessionStarted()) {
        const std::string written = ql::savedThisRun();
        eng::log(written.empty()
                     ? "stopped by a signal before the game began; this run saved nothing"
                     : "stopped by a signal before the game began; nothing of play is saved, "
                       "only what the start had written: " +
                           written);
    } else {
        engine.injectSystem(eng::SystemEventType::ApplicationExit);
    }
    eng::AsyncWriter::shared().waitIdle();

    int rc = ql::saveStatus();
    if (!o.screenshot.empty()) {
        const auto& list = engine.render();
        // A window's own pixels; headless, the picture the window would show, drawn off screen.
        bool saved = window ? window->saveScreenshot(list, o.screenshot)
                            : eng::saveScreenshotPng(list, engine.screen(), o.screenshot);
        if (!saved) {
            eng::log("ERROR: cannot write the screenshot \"" + o.screenshot + "\"");
            rc = 1;
        }
    }
    return rc;
}
