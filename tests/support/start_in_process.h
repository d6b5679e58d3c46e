#pragma once
// The game started in this process, headless, over a documents folder already written: a first
// start is tapped past its intro, frames are stepped until the main scene's session starts, then
// the game exits as on a stop. Used where a whole start-up is the unit of work (the bounded-start
// benchmark, the start-up fuzzer), so both run the same start.

#include <cstdint>
#include <string>

#include "engine/backend/headless/headless.h"
#include "engine/backend/headless/script.h"
#include "engine/core/stop.h"
#include "engine/io/async_write.h"
#include "engine/runtime/engine.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/saveread.h"

namespace testsupport {

struct InProcessStart {
    std::string resources;
    std::string documents;
    std::int64_t unixStart = 1714640400;  // 2024-05-02 09:00:00 UTC
    double frameMs = 50;
    // The loading scene hands over after about 4 s of game time, the intro's tap a second later.
    double mostMs = 10000;
    // One more frame once the session started, so the main scene plays before its exit save.
    bool playOneFrameMore = false;
};

// The game started as above, each frame after its step handed to `frame` with the game time
// played so far; the run ends when `frame` returns false, at `mostMs`, or when the game asks to
// exit, and the game then exits as on a stop. `tapIntro` taps a first start past its intro.
template <class Frame>
void playInProcess(const InProcessStart& s, bool tapIntro, Frame&& frame) {
    eng::clearStop();
    ql::resetSavedIntLog();
    {
        eng::EngineConfig cfg;
        cfg.resourceDir = s.resources;
        cfg.documentsDir = s.documents;
        cfg.unixStart = s.unixStart;
        eng::Engine engine(cfg);
        eng::HeadlessBackend headless;
        engine.device().installDesktopFacts();
        engine.setBackend(&headless);
        // A start without a readable inventory is a first start: the intro waits for a tap.
        auto tap = eng::Script::parse(
            tapIntro ? "3500 touch began 384 568\n3550 touch ended 384 568\n" : "");
        ql::start(engine);
        engine.injectSystem(eng::SystemEventType::ApplicationStart);
        for (double ms = 0; ms < s.mostMs && !engine.exitRequested(); ms += s.frameMs) {
            tap.feed(engine);
            engine.step(s.frameMs);
            eng::AsyncWriter::shared().waitIdle();
            if (!frame(engine, ms)) break;
        }
        engine.injectSystem(eng::SystemEventType::ApplicationExit);
        eng::AsyncWriter::shared().waitIdle();
        // The modules go while their engine is still there.
        ql::R() = ql::QL{};
    }
}

// True when the main scene's session started within `mostMs` of game time.
inline bool startToSession(const InProcessStart& s) {
    bool reached = false;
    playInProcess(s, true, [&](eng::Engine& engine, double) {
        if (!ql::sessionStarted()) return true;
        reached = true;
        if (s.playOneFrameMore) engine.step(s.frameMs);
        return false;
    });
    return reached;
}

}  // namespace testsupport
