// The HUD's join: its step of the main scene's build.
#include <memory>

#include "engine/core/log.h"
#include "game/adsapi.h"
#include "game/artifacts.h"
#include "game/bobsreward.h"
#include "game/box.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/controlbuddy_forest.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlbooster.h"
#include "game/controlminiblocker.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controlslots.h"
#include "game/controltutorial.h"
#include "game/effects.h"
#include "game/facebookapi.h"
#include "game/fonecontrol.h"
#include "game/fonecontrol_forest.h"
#include "game/freetimebox.h"
#include "game/gdpr/network_check.h"
#include "game/globdata.h"
#include "game/hint_catalogue.h"
#include "game/interface.h"
#include "game/pushcontrol.h"
#include "game/seedling.h"
#include "game/smart_finger.h"
#include "game/specifical/social.h"
#include "game/src/achievement.h"
#include "game/src/forest_mining.h"
#include "game/src/fruits_trees.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/statepanel.h"
#include "game/tree_reward.h"
#include "game/treebeets.h"
#include "game/treebeets_sun.h"
#include "game/views/fieldscroll.h"
#include "game/views/wiring.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_new_artifact.h"
#include "game/widgets/wgt_shop.h"
#include "game/wiring_audit.h"

namespace ql {

void wireHud(yasliLinks& links) {
    auto& r = R();
    if (r.interface) {
        links.steps[9] = [](yasli& scene) {
            if (!R().interface) return;
            R().interface->init({.sheets = scene.sheets, .group = scene.front_group});
        };
    }
}

}  // namespace ql
