/*
 * Ties string keys to functions that construct window modules, so the registry can create windows
 * without naming their classes. No module is constructed when the table is built: a factory makes
 * a fresh object each time it is called, and keeping that object is the caller's job. The key is
 * what callers must match, and it can differ from the class name, as with "store" for wgt_shop and
 * "collections" for wgt_artifacts.
 */
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_achievments.h"
#include "game/widgets/wgt_artifacts.h"
#include "game/widgets/wgt_bonuscandy.h"
#include "game/widgets/wgt_boosterads.h"
#include "game/widgets/wgt_boxreward.h"
#include "game/widgets/wgt_congrat_mission.h"
#include "game/widgets/wgt_dailyreward.h"
#include "game/widgets/wgt_facebook.h"
#include "game/widgets/wgt_freetimebox.h"
#include "game/widgets/wgt_historybuddy.h"
#include "game/widgets/wgt_instagram.h"
#include "game/widgets/wgt_map.h"
#include "game/widgets/wgt_menu.h"
#include "game/widgets/wgt_missions.h"
#include "game/widgets/wgt_new_artifact.h"
#include "game/widgets/wgt_noseeds.h"
#include "game/widgets/wgt_questreward.h"
#include "game/widgets/wgt_rate.h"
#include "game/widgets/wgt_settings.h"
#include "game/widgets/wgt_shop.h"
#include "game/widgets/wgt_subscribe.h"
#include "game/widgets/wgt_tutorialbonus.h"

// The window modules that are part of this build, by key. A new window module adds its line:
//     {"menu", [] { return std::make_shared<wgt_menu>(); }},
// Keys without a line are known by their ids only: opening one deletes its entry at once.

namespace ql {

std::map<std::string, controlwidget::Factory>& controlwidget::factories() {
    // Built on the first call, so code that runs during static initialisation can already use it.
    // The map sorts by key, so the order of the lines here has no effect on loading order. If a
    // key appears twice in this list, the first line wins and the later one is dropped silently.
    static std::map<std::string, Factory> known = {
        {"store", [] { return std::make_shared<wgt_shop>(); }},
        {"achievments", [] { return std::make_shared<wgt_achievments>(); }},
        {"map", [] { return std::make_shared<wgt_map>(); }},
        {"menu", [] { return std::make_shared<wgt_menu>(); }},
        {"settings", [] { return std::make_shared<wgt_settings>(); }},
        {"bonuscandy", [] { return std::make_shared<wgt_bonuscandy>(); }},
        {"boosterads", [] { return std::make_shared<wgt_boosterads>(); }},
        {"boxreward", [] { return std::make_shared<wgt_boxreward>(); }},
        {"collections", [] { return std::make_shared<wgt_artifacts>(); }},
        {"congrat_mission", [] { return std::make_shared<wgt_congrat_mission>(); }},
        {"freetimebox", [] { return std::make_shared<wgt_freetimebox>(); }},
        {"historybuddy", [] { return std::make_shared<wgt_historybuddy>(); }},
        {"dailyreward", [] { return std::make_shared<wgt_dailyreward>(); }},
        {"facebook", [] { return std::make_shared<wgt_facebook>(); }},
        {"rate", [] { return std::make_shared<wgt_rate>(); }},
        {"instagram", [] { return std::make_shared<wgt_instagram>(); }},
        {"new_artifact", [] { return std::make_shared<wgt_new_artifact>(); }},
        {"missions", [] { return std::make_shared<wgt_missions>(); }},
        {"noseeds", [] { return std::make_shared<wgt_noseeds>(); }},
        {"questreward", [] { return std::make_shared<wgt_questreward>(); }},
        {"subscribe", [] { return std::make_shared<wgt_subscribe>(); }},
        {"tutorialbonus", [] { return std::make_shared<wgt_tutorialbonus>(); }},
    };
    // Returned by reference, so an entry added or replaced by a caller stays for the rest of the
    // run.
    return known;
}

}  // namespace ql
