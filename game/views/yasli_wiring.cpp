// The links of the main scene to the modules this build has. A module that joins the build sets
// its links here; until then its steps are skipped with one log line.
#include <memory>

#include "game/buddy/controlbuddy.h"
#include "game/buddy/controlbuddy_forest.h"
#include "game/controlshdrum.h"
#include "game/effects.h"
#include "game/fonecontrol.h"
#include "game/fonecontrol_forest.h"
#include "game/gdpr/network_check.h"
#include "game/interface.h"
#include "game/seedling.h"
#include "game/src/fruits_trees.h"
#include "game/stategrid.h"
#include "game/statepanel.h"
#include "game/views/yasli.h"

namespace ql {

yasliLinks wiredLinks() {
    yasliLinks links;
    auto& r = R();

    if (r.interface)
        links.steps[9] = [](yasli& scene) {
            if (R().interface)
                R().interface->init({.sheets = scene.sheets, .group = scene.front_group});
        };

    // The forest accrual and the background strips belong to the scene, not to the registry: the
    // links hold them for the scene's life.
    auto fruits = std::make_shared<fruits_trees>();
    links.steps[2] = [fruits](yasli&) { fruits->init(); };
    links.timespec = [fruits](std::int64_t away) { fruits->timespec(away); };

    if (r.seedling) {
        links.steps[10] = [](yasli&) {
            if (R().seedling) R().seedling->init();
        };
        links.seedlingResume = [] {
            if (R().seedling) R().seedling->resume_game();
        };
    }

    if (r.stategrid) {
        links.steps[14] = [](yasli&) {
            if (R().stategrid) R().stategrid->init_size_grid();
        };
        links.steps[26] = [](yasli&) {
            if (R().stategrid) R().stategrid->createArrayField("standart");
        };
    }

    if (r.ih) {
        auto fone = std::make_shared<fonecontrol>();
        links.steps[21] = [fone](yasli& s) {
            ForestServices services;
            services.appendTouch = s.appendTouch;
            ForestBuddies buddies;
            if (R().controlbuddy) buddies = forestBuddies(R().controlbuddy);
            fonecontrol_forest::attach(*fone, services, {}, std::move(buddies));
            fone->init({.group = s.glade_group,
                        .ukaz_gp = s.ukaz_gp,
                        .pok_group = s.pok_group,
                        .groupFP = s.bg_1_plan,
                        .scrollGroup = s.scrollGroup,
                        .data_to_sort = s.data_to_sort.get()});
        };
        links.foneClearMemory = [fone] { fone->clearMemory(); };
    }

    if (r.controlbuddy) {
        links.steps[19] = [](yasli& s) {
            if (auto& m = R().controlbuddy)
                m->init({s.sheets, s.pok_group, s.data_to_sort, s.scrollInterface, s.front_group});
        };
        links.steps[28] = [](yasli&) {
            if (auto& m = R().controlbuddy) m->loadBuddy();
        };
        links.getSaveListBuddy = [] {
            return R().controlbuddy ? R().controlbuddy->getSaveListBuddy() : eng::Json::array();
        };
        links.buddyClearMemory = [] {
            if (auto& m = R().controlbuddy) m->clearMemory();
        };
    }

    if (r.controlshdrum) {
        links.steps[27] = [](yasli& s) {
            // The forest back button comes with the field scrolling; until then the slot holds
            // the drum alone.
            if (R().controlshdrum)
                R().controlshdrum->init(
                    {.sheets = s.sheets.get(), .drummer_group = s.drummer_group});
        };
        links.steps[42] = [](yasli&) {
            if (R().controlshdrum) R().controlshdrum->show("drummer");
        };
        links.drumClean = [] {
            if (R().controlshdrum) R().controlshdrum->clean();
        };
    }

    if (r.effects) {
        links.steps[34] = [](yasli& s) {
            if (R().effects)
                R().effects->init(
                    {.group = s.ukaz_gp, .sheets = s.sheets.get(), .effect_group = s.effect_group});
        };
    }

    if (r.statepanel) {
        links.steps[36] = [](yasli& s) {
            auto& houses = R().statepanel;
            if (!houses) return;
            houses->context().services().appendTouch = s.appendTouch;
            houses->init({.sheets = s.sheets,
                          .group = s.forest_group.get(),
                          .scrollGroup = s.scrollGroup.get()});
        };
    }

    if (r.nw) {
        links.isReachable = [] { return R().nw && R().nw->isReachable(); };
        links.get_user_state = [] {
            if (R().nw) R().nw->get_user_state();
        };
    }
    return links;
}

}  // namespace ql
