/*
 * Runs the fade as soon as the scene is fully shown and changes scene from the fade's callback.
 * show clears left_ and hide sets it, so the callback can tell whether the scene was left
 * meanwhile.
 */
#include "game/transitionscreen.h"

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"

namespace ql {

void transitionscreen::show(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Did) return;
    left_ = false;
    eng::Json params = e.params;
    auto target = eng::getString(params, "goto");
    screenFadeOut();
    screenFadeIn([this, params, target] {
        if (left_) return;
        auto& scenes = eng::Engine::current().scenes();
        // An absent or unknown target is logged and the transition scene stays.
        if (!target || !scenes.has(*target)) {
            eng::log("ERROR: transitionscreen: no scene to go to (\"goto\" is " +
                     (target ? "\"" + *target + "\"" : std::string("absent")) + ")");
            return;
        }
        eng::GotoOptions opts;
        opts.params = params;
        scenes.gotoScene(*target, opts);
    });
}

void transitionscreen::hide(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Will) return;
    left_ = true;
    clean_scene();
}

}  // namespace ql
