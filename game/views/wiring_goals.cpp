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

// Null without a widget controller or when it has no "store" window, so callers test the result.
std::shared_ptr<wgt_shop> shop() {
    auto& w = R().controlwidget;
    return w ? w->get<wgt_shop>("store") : nullptr;
}

// Copies the buddy's state at this moment for the step machine; later changes do not show in it.
// The buddy must not be null. `obj` is the way back to the real one, through live().
TutorialBuddy view(const buddyPtr& b, int index) {
    TutorialBuddy t;
    t.index = index;
    t.level = b->params.level;
    t.color = b->params.color;
    t.dragged = b->state == "fly";
    t.growsTree = b->params.growtree.has_value();
    t.atMiniBlocker = b->m_blocker != nullptr;
    t.obj = b;
    return t;
}

// Null once the buddy has been freed, which can happen between taking the snapshot and acting on
// it.
buddyPtr live(const TutorialBuddy& t) { return t.obj.lock(); }

// The step machine's view of the tutorial presentation.
class presentationView : public tutorialView {
public:
    // The presentation must not be null, as the methods below use it untested. makeView creates
    // it, starts it and then wraps it.
    explicit presentationView(std::shared_ptr<tutorial> t) : t_(std::move(t)) {}

    void hint(const std::string& name, const TutorialHint& p) override {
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
    void hideHelpButton() override {
        // Hides the button at once but leaves its alpha and any running transition alone, unlike
        // dropHelpButton.
        if (t_->btnmark) t_->btnmark->isVisible = false;
    }
    void dropHelpButton() override {
        if (!t_->btnmark) return;
        // Transitions are cancelled first, because a fade still running would overwrite the alpha
        // set below. The engine test lets this work when no engine has been created.
        if (eng::Engine::exists()) eng::Engine::current().transitions().cancel(t_->btnmark.get());
        t_->btnmark->alpha = 0;
    }
    void handTap(std::string_view layer, double x, double y, bool twice) override {
        auto& hand = R().helphand;
        if (!hand) return;
        // The layer is chosen first, then the hand is shown at the point, and only then does it
        // start tapping, so the animation plays in the right layer and place.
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
    std::shared_ptr<tutorial> t_;
};

// The links read the registry at each call, so they follow modules that are replaced or appear
// later. The gift box holder is captured by copy for the same reason: the links are bound at step
// 35, while the box is put into the holder at step 38.
TutorialLinks registryLinks(const GiftBoxHolder& giftBox) {
    TutorialLinks l;
    l.makeView = []() -> std::shared_ptr<tutorialView> {
        auto t = std::make_shared<tutorial>();
        t->init();
        return std::make_shared<presentationView>(t);
    };
    l.shopFoodButton = [](const std::string& item) -> std::optional<std::array<double, 2>> {
        auto s = shop();
        // Gives nullopt when the shop, its food panel, the item's row or the row's candy button is
        // missing, so the tutorial can tell "no button" from a real point.
        if (!s || !s->foodPanel || !s->group) return std::nullopt;
        auto row = s->foodPanel->rowOf(item);
        if (!row || !row->btn_candy) return std::nullopt;
        // The window pops in from a smaller scale: where the button stands at full scale.
        auto* g = s->group.get();
        // The group is set to full scale just for the measurement and both scales are put back
        // before returning. Bounds of x 100 to 180 and y 400 to 440 give the centre (140, 420);
        // measured during the pop-in they would give a point the button is about to leave.
        const double sx = g->xScale, sy = g->yScale;
        g->xScale = g->yScale = 1;
        const eng::Bounds b = row->btn_candy->contentBounds();
        g->xScale = sx;
        g->yScale = sy;
        const eng::Point at{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
        return std::array<double, 2>{at.x, at.y};
    };
    l.canBuyEgg = [](const std::string& egg) {
        auto& cd = R().constdata;
        auto& money = R().controlmoney;
        if (!cd || !money) return false;
        for (const auto& row : cd->eggs)
            if (row.name == egg)
                return !row.button.price || money->isThereMoreCandy(*row.button.price);
        return false;
    };
    l.candyFlight = [](const std::string& value, double x, double y) {
        if (R().bobsreward)
            R().bobsreward->pushBobsRewards(
                {.value = value, .type = "subscibe", .count = 10, .x = x, .y = y});
    };
    l.openBonus = [](const TutorialBonus& b) {
        auto& w = R().controlwidget;
        auto win = w ? w->get<wgt_tutorialbonus>("tutorialbonus") : nullptr;
        // Without the window nothing would ever call the bonus's callback, so it is called here
        // after the watchdog entry is removed. In the normal case the window receives the callback
        // instead.
        if (!win) {
            eng::log("tutorial: no bonus window in this build; the tutorial goes on");
            if (R().watchdog) R().watchdog->delete_("tutorialbonus");
            if (b.callback) b.callback();
            return;
        }
        win->show({.item = b.item,
                   .count = b.count,
                   .color_count = b.color_count,
                   .h = b.h,
                   .d = b.d,
                   .callback = b.callback});
    };
    // Reads the holder at each call: before the box is made this gives false, and boxCountdown
    // does nothing.
    l.boxVisible = [giftBox] { return *giftBox && (*giftBox)->isVisible; };
    l.boxCountdown = [giftBox](double s) {
        if (*giftBox) (*giftBox)->newCountdown(s);
    };
    l.foodOnField = [] {
        // Adds up what is left in the piles, whatever the food: piles of 3 and 4.5 give 7.5.
        // Without a food controller the sum is 0.
        double sum = 0;
        if (auto& f = R().controlfood)
            for (const auto& pile : f->listfoods)
                if (pile) sum += pile->params.current_value;
        return sum;
    };
    l.foodNeeded = [] {
        // The counterpart of foodOnField: the sum of what getNecessaryFood reports for each buddy,
        // so the two totals can be compared.
        double sum = 0;
        if (auto& m = R().controlbuddy)
            for (const auto& b : m->listbuddys)
                if (b) sum += m->getNecessaryFood(*b);
        return sum;
    };
    l.buddies = [] {
        std::vector<TutorialBuddy> out;
        if (auto& m = R().controlbuddy)
            for (const auto& b : m->listbuddys)
                if (b) out.push_back(view(b, static_cast<int>(out.size())));
        return out;
    };
    l.walkToTree = [](const TutorialBuddy& t) {
        auto b = live(t);
        auto& m = R().controlbuddy;
        if (!b || !m) return;
        // Touch is removed first, so the player cannot drag the buddy off its way; giveTouch gives
        // it back.
        if (b->removeTouch) b->dropTouch();
        // Based on the manager's speed and not the buddy's own, so repeated calls do not add up:
        // 50 becomes 80 each time.
        b->speed = m->speed * 1.6;
        // The "tutorial" state given here is what arrivedBuddy later looks for.
        b->useAction("move", {.target = m->getID(18, 6), .state = "tutorial"});
    };
    l.stopBuddy = [](const TutorialBuddy& t) {
        auto b = live(t);
        if (!b) return;
        // The destination, the walk under way and the food target are all cleared, and "ai" is
        // erased so that it cannot choose a new goal. "stay" comes last, when nothing is left to
        // pull the buddy away.
        b->move_to.reset();
        b->_normalMove.reset();
        b->item_target.reset();
        if (b->actions) b->actions->erase("ai");
        b->useAction("stay");
    };
    l.giveTouch = [](const std::weak_ptr<buddy>& who) {
        auto b = who.lock();
        auto& m = R().controlbuddy;
        // A buddy that still has its `removeTouch` is already touchable; the test keeps it from
        // being registered twice.
        if (b && m && m->touchbuddy && !b->removeTouch) m->touchbuddy->append(b);
    };
    l.arrivedBuddy = []() -> std::weak_ptr<buddy> {
        if (auto& m = R().controlbuddy)
            for (const auto& b : m->listbuddys)
                if (b && b->state == "tutorial" && !b->move_to) return b;
        return {};
    };
    l.eggs = [] {
        std::vector<TutorialEgg> out;
        if (auto& e = R().controlegg)
            for (const auto& egg : e->listeggs)
                if (egg && egg->group) {
                    TutorialEgg t{egg, egg->group->x, egg->group->y, {}};
                    // The record names the buddy type that hatches; the blockers ask colours.
                    const auto kind = eng::getString(egg->params, "egg");
                    // The colour stays empty when the record has no "egg" entry, the constants are
                    // missing or the type is not in the table; the egg is still listed.
                    if (auto& cd = R().constdata; kind && cd)
                        if (auto it = cd->pok_types.find(*kind); it != cd->pok_types.end())
                            t.color = it->second.color;
                    out.push_back(t);
                }
        return out;
    };
    l.tree = []() -> std::optional<TutorialTree> {
        auto& t = R().treebeets;
        // Without the tree's picture there is no position to point at, so the tree is reported as
        // absent.
        if (!t || !t->treeImg) return std::nullopt;
        const auto v = t->skipTimeView();
        return TutorialTree{t->treeImg, t->treeImg->x, t->treeImg->y, v.growing, v.boosted};
    };
    l.newGrowTree = [] {
        if (auto& t = R().treebeets) t->newGrowTree();
    };
    // The first mini blocker of the list is the one step 7 teaches.
    l.miniBlocker = []() -> std::optional<TutorialMiniBlocker> {
        // An empty list or a null first entry gives nullopt; revealMiniBlocker makes the same
        // test, so both speak of the same blocker.
        auto& m = R().controlminiblocker;
        if (!m || m->listminiblock.empty() || !m->listminiblock.front()) return std::nullopt;
        const auto& first = m->listminiblock.front();
        TutorialMiniBlocker t{.destroying = first->state == "destroy",
                              .visible = first->additional_visible,
                              .group = first->group};
        const auto quest = first->quest();
        // Collects what is still asked for: entries whose flag is unset, or that have no flag
        // because `thereis` is shorter. For a quest of a, b, c with flags true, false, the result
        // is b and c.
        for (size_t i = 0; i < quest.size(); ++i)
            if (i >= first->thereis.size() || !first->thereis[i]) t.asked.push_back(quest[i]);
        const auto& drag = first->additional_list_drag;
        // The requirement is recognised by the exact text "all_buddy_10" in the blocker's drag
        // list.
        t.allAtTen = std::find(drag.begin(), drag.end(), "all_buddy_10") != drag.end();
        return t;
    };
    l.revealMiniBlocker = [] {
        auto& m = R().controlminiblocker;
        if (!m || m->listminiblock.empty() || !m->listminiblock.front()) return;
        const auto& first = m->listminiblock.front();
        // Set before stateBubble, so that the bubble is refreshed with the blocker already
        // visible.
        first->additional_visible = true;
        first->stateBubble();
    };
    l.drumIn = [] {
        if (auto& d = R().controlshdrum) d->show("drummer");
    };
    l.scrollToMeadow = [] { scrollToEnd(); };
    return l;
}

}  // namespace

void wireGoals(yasliLinks& links, const GiftBoxHolder& giftBox) {
    // The hint controller lives as long as the scene: made at its first step, started at its
    // end. The HUD's buttons report to it.
    // The scene's own controller, which its last step starts.
    auto made = std::make_shared<std::weak_ptr<smart_finger>>();
    // Steps 1 and 49 share `made`, which holds the controller weakly: after this step the registry
    // is its owner, and replacing it there lets the old one go.
    links.steps[1] = [made](yasli&) {
        auto hints = std::make_shared<smart_finger>();
        *made = hints;
        R().smart_finger = hints;
    };
    links.steps[49] = [giftBox, made](yasli& s) {
        auto& r = R();
        auto hints = made->lock();
        // Starts nothing if the controller has been freed or the registry now holds a different
        // one, for example from a newer scene's first step.
        if (!hints || r.smart_finger != hints) return;
        // The catalogue is attached before init, so that the controller has its hints when it
        // starts.
        hints->catalogue = std::make_shared<hint_catalogue>(registryHintScene(s.data_to_sort));
        // Passes the modules as they stand at this last step, by which time the gift box step has
        // had its turn to fill the holder.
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

    links.steps[35] = [giftBox](yasli&) {
        auto& r = R();
        // An existing tutorial controller is kept, so its state carries over to a new scene. It is
        // still bound again each time, before init, so that its links use this scene's gift box
        // holder.
        if (!r.controltutorial) r.controltutorial = std::make_shared<controltutorial>();
        r.controltutorial->bind(registryLinks(giftBox));
        r.controltutorial->init();
    };
}

}  // namespace ql
