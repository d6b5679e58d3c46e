// The shop as the other subsystems reach it: the skip-time booster spent, or its row opened.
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
#include "game/reach.h"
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

// Goes through the signal bus as a request for one "skip_time". The count left is not tested here,
// so the caller has to choose between this and `openSkipTimeShop`.
void spendSkipTime() {
    if (auto* slots = reach(R().controlslots))
        slots->call("use_booster", {{"product", "skip_time"}, {"count", 1}});
}

void openSkipTimeShop() {
    auto* w = reach(R().watchdog);
    if (!w) return;
    // The shop is queued, not opened at once, and the lambda captures nothing: when its turn comes
    // it looks the widgets up afresh.
    w->appendStart({"shop", [] {
                        auto shop =
                            R().controlwidget ? R().controlwidget->get<wgt_shop>("store") : nullptr;
                        if (!shop) {
                            // With no shop to show, the entry takes itself out of the queue, so
                            // that it does not stay there waiting for a window that never opened.
                            if (auto* queue = reach(R().watchdog)) queue->delete_("shop");
                            return;
                        }
                        // Rows count from 1 while the booster list counts from 0: "skip_time" at
                        // index 2 gives row 3. With no data, or no such booster, the first row is
                        // used; with several matches the last one wins.
                        int row = 1;
                        if (R().constdata)
                            for (size_t i = 0; i < R().constdata->booster.size(); ++i)
                                if (R().constdata->booster[i].name == "skip_time") row = int(i) + 1;
                        shop->showWidget(4);
                        shop->show(std::nullopt);
                        // The move to the row comes last, so that it acts on a shop that has
                        // already been shown.
                        shop->boosterAction("moveNumber", row);
                    }});
}

}  // namespace ql
