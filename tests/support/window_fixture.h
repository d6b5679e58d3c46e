#pragma once
// The game as it starts, with the window registry of the main scene on its own layer of the
// stage: what the windows' tests stand on.

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/display/object.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/widgets/controlwidget.h"

namespace windowtest {

// Ends the game before and boots a new one over `docs` (kept between boots, so a second boot is
// a restart): the loading picture hidden, the sounds loaded, the registry on `layer`.
// `beforeStart` sees the new engine before the game starts.
inline void boot(std::unique_ptr<eng::Engine>& engine, eng::GroupPtr& layer,
                 const std::filesystem::path& docs,
                 const std::function<void(eng::Engine&)>& beforeStart = nullptr) {
    layer.reset();
    ql::R() = ql::QL{};
    engine.reset();
    engine = std::make_unique<eng::Engine>(
        eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
    if (beforeStart) beforeStart(*engine);
    ql::start(*engine);
    ql::clean_scene();
    ql::R().sfx->loadSounds(ql::sfx::catalogue());
    if (ql::R().loaderscreen) ql::R().loaderscreen->hide();
    layer = eng::newGroup(&engine->stage());
    ql::R().controlwidget->init({ql::R().loadsheets, layer});
}

}  // namespace windowtest
