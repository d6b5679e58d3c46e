// The HUD's join: its step of the main scene's build.
#include "game/interface.h"
#include "game/ql.h"
#include "game/views/wiring.h"
#include "game/views/yasli.h"

namespace ql {

void wireHud(yasliLinks& links) {
    auto& r = R();
    if (r.interface) {
        links.steps[BuildStep::hud] = [](yasli& scene) {
            if (!R().interface) return;
            R().interface->init({.sheets = scene.sheets, .group = scene.front_group});
        };
    }
}

}  // namespace ql
