// The joins of the main scene's field: the tree, its rewards, the field scrolling, the background
// strips and the forest, the grid, the seedlings, the drum, the effects and the houses.
#include <cmath>
#include <memory>
#include <optional>

#include "engine/core/easing.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/artifacts.h"
#include "game/bobsreward.h"
#include "game/box.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/controlbuddy_forest.h"
#include "game/buddy/walkbuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlbooster.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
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
#include "game/gamecenterapi.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/hint_catalogue.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/object_reward.h"
#include "game/pushcontrol.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/scrollmenu.h"
#include "game/seedling.h"
#include "game/sfx.h"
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

// One scroll object serves both steps, and their lambdas keep it alive. With no tree in the
// registry neither step is registered, so the field scrolling goes missing together with the tree.
static void wireTree(yasliLinks& links) {
    auto& r = R();
    if (!r.treebeets) return;
    auto scroll = std::make_shared<fieldscroll>();

    links.steps[BuildStep::tree] = [scroll](yasli& s) {
        auto& tree = R().treebeets;
        if (!tree) return;
        // Field objects tell a tap from a drag of the field from now on.
        std::weak_ptr<fieldscroll> ws = scroll;
        // The scene's function holds the scroll weakly, so neither it nor a copy of it keeps the
        // scroll alive. Once the scroll is gone the call does nothing, and the object gets no tap
        // handler.
        s.appendTouch = [ws](const std::shared_ptr<eng::DisplayObject>& o,
                             std::function<void()> onTap) {
            if (auto sc = ws.lock()) sc->appendTouch(o, std::move(onTap));
        };
        tree->init({.sheets = s.sheets,
                    .group = s.pok_group,
                    .data_to_sort = s.data_to_sort,
                    .int8group = s.scrollInterface,
                    .front_group = s.front_group,
                    .scrollGroup = s.scrollGroup});
        // The sun is made only after the tree's init, so nothing inside that init can count on
        // finding this one.
        tree->sun = std::make_shared<treebeets_sun>();
        // The seed stock looks the tree up at each call and so follows the registry. The drum,
        // just below, is handed the tree of this step instead, and a tree put in the registry
        // later does not reach it by itself.
        if (auto* stock = reach(R().seedling))
            stock->links().newGrowTree = [] {
                if (auto* trees = reach(R().treebeets)) trees->newGrowTree();
            };
        if (auto* drum = reach(R().controlshdrum)) drum->links.tree = tree;
    };
    links.steps[BuildStep::fieldScroll] = [scroll](yasli& s) {
        scroll->init({.scrollGroup = s.scrollGroup,
                      .scrollInterface = s.scrollInterface,
                      .bg_1_plan = s.bg_1_plan,
                      .glade_group = s.glade_group,
                      .front_group = s.front_group,
                      .blockwindow = s.blockwindow,
                      .sheets = s.sheets,
                      .window = s.window});
        // Published only after init, so whoever asks for the current scroll gets a started one.
        // The drum's step asks for it to find the back button.
        setCurrentFieldScroll(scroll);
    };
}

// Set by the forest pool: the tree's looks draw the forest's trees.
TreeLooks wiredTreeLooks() { return R().treebeets ? R().treebeets->looks() : TreeLooks{}; }

void wireField(yasliLinks& links) {
    auto& r = R();
    // The forest accrual and the background strips belong to the scene, not to the registry: the
    // links hold them for the scene's life.
    auto fruits = std::make_shared<fruits_trees>();
    // Both lambdas share one accrual object: the time away given to `timespec` goes to the same
    // object that this step starts. Making a second one for either would split its state.
    links.steps[BuildStep::forestAccrual] = [fruits](yasli&) { fruits->init(); };
    links.timespec = [fruits](std::int64_t away) { fruits->timespec(away); };

    if (r.seedling) {
        links.steps[BuildStep::seedStock] = [](yasli&) {
            if (auto* stock = reach(R().seedling)) stock->init();
        };
    }

    // The geometry and the walkable cells are separate steps, so other modules can be placed
    // between them. Their order comes from the `BuildStep` values, not from the order of the lines
    // here.
    if (r.stategrid) {
        links.steps[BuildStep::gridGeometry] = [](yasli&) {
            if (auto* grid = reach(R().stategrid)) grid->init_size_grid();
        };
        links.steps[BuildStep::walkableGrid] = [](yasli&) {
            if (auto* grid = reach(R().stategrid)) grid->createArrayField("standart");
        };
    }

    // This test covers more than the strips: without `ih` the tree is not wired either, and with
    // it goes the field scrolling.
    if (r.ih) {
        auto fone = std::make_shared<fonecontrol>();
        auditFieldStrips(fone);
        links.steps[BuildStep::backgroundStrips] = [fone](yasli& s) {
            ForestServices services;
            services.appendTouch = s.appendTouch;
            ForestBuddies buddies;
            // Without a buddy manager the forest still gets attached, with a default
            // `ForestBuddies`.
            if (R().controlbuddy) buddies = forestBuddies(R().controlbuddy);
            fonecontrol_forest::attach(*fone, services, wiredTreeLooks(), std::move(buddies));
            // The forest, the blocker links and the current-strips pointer are all set before
            // init, so code that runs inside init already finds them. A link put after init would
            // be missing for that time.
            fone->links.blocker = R().controlblocker;
            fone->links.miniblockers = R().controlminiblocker;
            setCurrentFieldStrips(fone);
            // The sort list goes in as a raw pointer, which does not keep it alive: the scene owns
            // it, and the strips must not use it after the scene has let it go.
            fone->init({.group = s.glade_group,
                        .ukaz_gp = s.ukaz_gp,
                        .pok_group = s.pok_group,
                        .groupFP = s.bg_1_plan,
                        .scrollGroup = s.scrollGroup,
                        .data_to_sort = s.data_to_sort.get()});
        };
        wireTree(links);
    }

    if (r.controlshdrum) {
        links.steps[BuildStep::drum] = [](yasli& s) {
            // The drum shares its slot with the field scrolling's forest back button.
            if (!R().controlshdrum) return;
            // `back` stays a default `SlideButton` when there is no current scroll or it has no
            // back button, and the drum starts with that. When there is one, the button goes with
            // its start and end x, so the drum can slide it in the shared slot.
            SlideButton back;
            if (auto scroll = currentFieldScroll(); scroll && scroll->backscroll)
                back = {scroll->backscroll, scroll->xStart, scroll->xEnd};
            // The links are filled before init, from the registry as it is at this step; a module
            // made later has to be linked by its own code.
            R().controlshdrum->links.blocker = R().controlblocker;
            R().controlshdrum->links.smart_finger = R().smart_finger;
            // Level-10 buddies dance, drop candies and cheer to the drum.
            if (auto& m = R().controlbuddy)
                R().controlshdrum->links.buddies = std::dynamic_pointer_cast<wishbuddy>(m->wishes);
            R().controlshdrum->init(
                {.sheets = s.sheets.get(), .drummer_group = s.drummer_group, .btn = back});
        };
        // Showing is kept apart from the init, so the drummer can appear at a later point of the
        // build than the one where the drum is set up.
        links.steps[BuildStep::drumShown] = [](yasli&) {
            if (auto* drum = reach(R().controlshdrum)) drum->show("drummer");
        };
    }

    if (r.effects) {
        links.steps[BuildStep::weather] = [](yasli& s) {
            // The sheets are borrowed through a raw pointer, so the scene's own pointer has to
            // keep them alive while the weather uses them.
            if (auto* weather = reach(R().effects))
                weather->init(
                    {.group = s.ukaz_gp, .sheets = s.sheets.get(), .effect_group = s.effect_group});
        };
    }

    if (r.statepanel) {
        links.steps[BuildStep::forestHouses] = [](yasli& s) {
            auto& houses = R().statepanel;
            if (!houses) return;
            // The tap function is handed over before init, so that houses built there can already
            // register their taps through the scene's field scrolling.
            houses->context().services().appendTouch = s.appendTouch;
            houses->init({.sheets = s.sheets,
                          .group = s.forest_group.get(),
                          .scrollGroup = s.scrollGroup.get()});
        };
    }
}

}  // namespace ql
