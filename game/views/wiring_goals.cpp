// The joins of the goals: the ether, the missions, the hint controller and the tutorial's step
// machine with its neighbours from the registry.
#include <algorithm>
#include <memory>

#include "engine/runtime/engine.h"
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
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlminiblocker.h"
#include "game/controlmoney.h"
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
#include "game/globals.h"
#include "game/globdata.h"
#include "game/helper/helphand.h"
#include "game/hint_catalogue.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/pushcontrol.h"
#include "game/saveread.h"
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
#include "game/tutorial.h"
#include "game/views/fieldscroll.h"
#include "game/views/wiring.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_new_artifact.h"
#include "game/widgets/wgt_shop.h"
#include "game/widgets/wgt_tutorialbonus.h"
#include "game/wiring_audit.h"

namespace ql {

namespace {

// The step machine's view of the tutorial presentation.
class presentationView : public tutorialView {
public:
    explicit presentationView(std::shared_ptr<tutorial> t) : t_(std::move(t)) {}

    void hint(const std::string& name, const TutorialHint& p) override {
        // The two hint structs are separate types, so the fields are carried over one by one. A
        // field added to one of them reaches the presentation only if it is added here too.
        const TutorialHintParams q{.step = p.step,
                                   .x = p.x,
                                   .y = p.y,
                                   .egg = p.egg,
                                   .buddy = p.buddy,
                                   .tree = p.tree,
                                   .blocker = p.blocker};
        t_->runHint(name, q);
    }
    // The show times are the presentation's own, by text.
    void text(const std::string& key, double /*ms*/, std::function<void()> end) override {
        t_->showText(key, std::move(end));
    }
    bool isNewText(const std::string& key) const override { return t_->isNewText(key); }
    void endAdvise() override { t_->endAdvise(); }
    bool reWrite() override { return t_->runLastHint(); }
    // Hiding only switches visibility and leaves the button's alpha and any running transition as
    // they are; `dropHelpButton` is the one that ends the transition.
    void hideHelpButton() override {
        if (t_->btnmark) t_->btnmark->isVisible = false;
    }
    void dropHelpButton() override {
        if (!t_->btnmark) return;
        // The transition is cancelled before the alpha is set, since a running fade could write
        // over the zero on a later frame. The test for an engine lets this run when none exists.
        if (eng::Engine::exists()) eng::Engine::current().transitions().cancel(t_->btnmark.get());
        t_->btnmark->alpha = 0;
    }
    // The order matters: the layer is chosen first, then the hand is shown at the point, and only
    // then does it start its single or repeated click. Without a hand in the registry the call
    // does nothing.
    void handTap(std::string_view layer, double x, double y, bool twice) override {
        auto& hand = R().helphand;
        if (!hand) return;
        hand->set_level_interface(layer);
        hand->hide_show("tutorial", x, y);
        if (twice)
            hand->moreclickbtn();
        else
            hand->clickbtn();
    }
    void handHide() override {
        if (auto& hand = R().helphand) hand->hide();
    }
    void handStop() override {
        if (auto& hand = R().helphand) hand->stop_move();
    }

private:
    // Shared ownership: the step machine holds just the view, and the view keeps the presentation
    // alive.
    std::shared_ptr<tutorial> t_;
};

TutorialLinks registryLinks() {
    TutorialLinks l;
    // A factory and not a ready view: each call makes a fresh presentation and starts it before
    // wrapping it, so no state is carried over from an earlier view.
    l.makeView = []() -> std::shared_ptr<tutorialView> {
        auto t = std::make_shared<tutorial>();
        t->init();
        return std::make_shared<presentationView>(t);
    };
    return l;
}

}  // namespace

void wireGoals(yasliLinks& links, const GiftBoxHolder& giftBox) {
    // The hint controller lives as long as the scene: made at its first step, started at its
    // end. The HUD's buttons report to it.
    // The scene's own controller, which its last step starts.
    auto made = std::make_shared<std::weak_ptr<smart_finger>>();
    // The holder is weak, so after this step the registry has the owning pointer and the links do
    // not prolong the controller's life. Making it at step 1 lets the HUD and field steps find it
    // in the registry, as the drum's step does.
    links.steps[1] = [made](yasli&) {
        auto hints = std::make_shared<smart_finger>();
        *made = hints;
        R().smart_finger = hints;
    };
    links.steps[49] = [giftBox, made](yasli& s) {
        auto& r = R();
        auto hints = made->lock();
        // Starts only the controller made by this build. If step 1 of another scene has since put
        // its own in the registry, the lock fails or the pointers differ, and the newer controller
        // is left for its own scene to start.
        if (!hints || r.smart_finger != hints) return;
        // The catalogue is set before init, so the controller has its hints from the start. This
        // step comes late because it hands over what earlier ones made: the gift box of step 38
        // and the artifacts of step 39 would still be empty or old before them.
        hints->catalogue = std::make_shared<hint_catalogue>(registryHintScene(s.data_to_sort));
        hints->init({.interface = r.interface,
                     .controlbuddy = r.controlbuddy,
                     .finger = r.helphand,
                     .controlmoney = r.controlmoney,
                     .controlegg = r.controlegg,
                     .artifacts = r.artifacts,
                     .controlblocker = r.controlblocker,
                     .controlminiblocker = r.controlminiblocker,
                     .treebeets = r.treebeets,
                     .controlfood = r.controlfood,
                     .box_field = *giftBox});
    };

    // Registered without a registry test, because the step makes the controller itself when there
    // is none.
    links.steps[35] = [](yasli&) {
        auto& r = R();
        // An existing controller is kept, so its object outlives a rebuild of the scene. It is
        // bound to fresh links and started again each time, with the bind first, since init may
        // need the view factory.
        if (!r.controltutorial) r.controltutorial = std::make_shared<controltutorial>();
        r.controltutorial->bind(registryLinks());
        r.controltutorial->init();
    };
}

}  // namespace ql
