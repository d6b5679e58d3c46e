// The joins of the big blocker, the mini blockers, the artifacts and the forest finds.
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
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"
#include "game/wiring_audit.h"

namespace ql {

namespace {

// The mini blockers, the artifact collection and the forest finds.
void wireCollections(yasliLinks& links) {
    auto& r = R();
    // Gives a pair of functions, add and remove, for one scene's sort list. They hold the list
    // weakly, because the artifacts that receive them live in the registry and may outlast the
    // scene; after that both calls do nothing.
    auto sorter = [](yasli& s) {
        std::weak_ptr<sortList> sort = s.data_to_sort;
        return std::pair<std::function<void(const eng::ObjectPtr&)>,
                         std::function<void(const eng::ObjectPtr&)>>{
            [sort](const eng::ObjectPtr& o) {
                if (auto l = sort.lock()) l->push_back(o);
            },
            [sort](const eng::ObjectPtr& o) {
                // `std::erase` removes every entry equal to the object, so an object added twice
                // is gone after one call, and one not in the list changes nothing.
                if (auto l = sort.lock()) std::erase(*l, o);
            }};
    };
    if (r.controlminiblocker) {
        links.steps[23] = [](yasli& s) {
            auto& mb = R().controlminiblocker;
            if (!mb) return;
            mb->init({.group = s.pok_group,
                      .sortarray = s.data_to_sort,
                      .int8group = s.scrollInterface,
                      .sheets = s.sheets});
        };
    }
    if (r.forest_mining) {
        // The group is passed as a raw pointer, so the scene has to keep it alive for as long as
        // the finds draw into it.
        links.steps[37] = [](yasli& s) {
            if (auto& f = R().forest_mining)
                f->init({.sheets = s.sheets, .group = s.forest_group.get()});
        };
    }
    // No registry test guards this step, since it makes the collection itself. Each build replaces
    // the former one.
    links.steps[39] = [sorter](yasli& s) {
        auto a = std::make_shared<artifacts>();
        // Put in the registry before init, so that code called from init already finds the new
        // collection and not the last build's.
        R().artifacts = a;
        auto [add, remove] = sorter(s);
        a->init({.sheets = s.sheets,
                 .group = s.pok_group,
                 .group_int = s.front_group,
                 .addSort = add,
                 .removeSort = remove});
    };
}

}  // namespace

void wireObstacles(yasliLinks& links) {
    auto& r = R();
    // This is registered before the mini blockers, yet runs after them: the step number decides,
    // and their 23 comes before this 24. Moving the call to `wireCollections` changes nothing, but
    // changing a number does.
    if (r.controlblocker) {
        links.steps[24] = [](yasli& s) {
            auto& cb = R().controlblocker;
            if (!cb) return;
            cb->init({.group = s.blocker_group,
                      .field = s.pok_group,
                      .overlay = s.front_group,
                      .sortarray = s.data_to_sort});
        };
    }

    wireCollections(links);
}

}  // namespace ql
