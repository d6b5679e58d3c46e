/*
 * Joins the egg, food, buddy, booster and gift box code to each other and to the main scene. At
 * start-up the field items are made in the registry, and small adapters let the buddies, the HUD's
 * strips and the boosters reach them through narrow interfaces. When the scene's links are made,
 * lambdas are stored under numbered steps, and as they run they look their registry modules up
 * again. A registry module absent at wiring time gets no step, so the start-up installers have to
 * run before the links are made.
 */
#include "game/views/wiring_creatures.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/adsapi.h"
#include "game/artifacts.h"
#include "game/bobsreward.h"
#include "game/box.h"
#include "game/buddy/actionsbuddy.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/controlbuddy_forest.h"
#include "game/buddy/spawnbuddy.h"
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
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/hint_catalogue.h"
#include "game/interface.h"
#include "game/object_reward.h"
#include "game/pushcontrol.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/scrollmenu.h"
#include "game/seedling.h"
#include "game/smart_finger.h"
#include "game/specifical/social.h"
#include "game/src/achievement.h"
#include "game/src/forest_mining.h"
#include "game/src/fruits_trees.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/statepanel.h"
#include "game/toolkit_support.h"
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

namespace {

// The food controller's live piles, for the buddies' food search.
class FieldFoodPiles : public FoodPiles {
public:
    // The list is built anew on each call and leaves out piles that are gone. With no food
    // controller it is empty, so the search simply finds nothing.
    std::vector<FoodPilePtr> listfoods() const override {
        std::vector<FoodPilePtr> out;
        if (!R().controlfood) return out;
        for (const auto& pile : R().controlfood->listfoods)
            if (pile && !pile->gone()) out.push_back(buddyView(pile));
        return out;
    }
    // The buddies hold a pile's view, not the pile, so the pile is found by the address of its
    // view. A gone pile that is still listed answers with its own limit; a view that matches no
    // pile gets 3.
    int maxbuddy(const FoodPile& pile) const override {
        if (R().controlfood)
            for (const auto& p : R().controlfood->listfoods)
                if (p && p->buddyView.get() == &pile) return p->params.maxbuddy;
        return 3;
    }
};

// Null when there is no buddy manager, or when its `wishes` is not a `wishbuddy`; callers have to
// test the result.
std::shared_ptr<wishbuddy> wishes() {
    if (!R().controlbuddy) return nullptr;
    return std::dynamic_pointer_cast<wishbuddy>(R().controlbuddy->wishes);
}

// The HUD's strips hand their items over: a dragged copy at its release point, a tap at a point
// the HUD chose (food) or at the next fixed cell (eggs).
class FoodTaker : public hudItemTaker {
public:
    void purjase(const hudItem& item) override {
        auto* food = reach(R().controlfood);
        if (!food) return;
        nlohmann::json params = {{"name", item.params.name}};
        // An unset price or food value leaves its key out, so the controller can tell "not given"
        // from zero.
        if (item.params.price) params["price"] = *item.params.price;
        if (item.params.food_value) params["food_value"] = *item.params.food_value;
        // An item that brings no point of its own is handed over with (384, 568).
        const eng::Point at = item.at.value_or(eng::Point{384, 568});
        food->purjase(params, at.x, at.y);
    }
};

class EggTaker : public hudItemTaker {
public:
    void purjase(const hudItem& item) override {
        auto* eggs = reach(R().controlegg);
        if (!eggs) return;
        nlohmann::json params = {{"name", item.params.name}};
        if (item.params.price) params["price"] = *item.params.price;
        if (item.params.pok_type) params["pok_type"] = *item.params.pok_type;
        // Only a dragged egg passes its release point. A tapped one passes no point even if
        // `item.at` is set, which leaves the choice of place to the egg controller.
        eggs->purjase(params, item.dragged ? item.at : std::nullopt);
    }
};

class MeadowBoosters : public boosterField {
public:
    std::vector<Hungry> hungryBuddies() override {
        std::vector<Hungry> out;
        if (!R().controlbuddy) return out;
        for (const buddyPtr& b : R().controlbuddy->listbuddys) {
            // The bubble and its feature are tested here because the wish is read from the
            // feature's picture name just below.
            if (!b || !b->wantstoeat() || !b->bubble || !b->bubble->feature) continue;
            // The callback captures nothing and finds the food controller when it is called, so it
            // may be kept after this list is gone.
            out.push_back({.wish = b->bubble->feature->img, .flyFood = [](const std::string& food) {
                               if (auto* piles = reach(R().controlfood)) piles->boosterpovar(food);
                           }});
        }
        return out;
    }
    // Room is counted from the buddies already on their way, not only from those eating. With
    // `maxbuddy` 3 and two buddies targeting the pile, 2 < 3 gives true; with three, the search
    // goes on to the next pile of that food. Booster piles are passed over.
    bool pileWithRoom(const std::string& food) override {
        if (!R().controlfood) return false;
        for (const auto& pile : R().controlfood->listfoods) {
            if (!pile || pile->gone() || pile->booster || pile->params.name != food) continue;
            int heading = 0;
            // Each buddy adds 0 or 1. A pile without a view can be nobody's target, so its count
            // stays 0.
            if (pile->buddyView && R().controlbuddy)
                for (const buddyPtr& b : R().controlbuddy->listbuddys)
                    heading += b && b->item_target == pile->buddyView;
            if (heading < pile->params.maxbuddy) return true;
        }
        return false;
    }
    bool dressHat(eng::Point at, const std::string& picture) override {
        return base_->dressHat(at, picture);
    }
    bool markSeeker(eng::Point at) override { return base_->markSeeker(at); }
    bool skipTime(eng::Point at) override { return base_->skipTime(at); }
    // Both the buddy and the food controller are needed before anything is changed; without either
    // the berry is refused with false.
    bool feedBerry(eng::Point at, const std::string& picture) override {
        auto w = wishes();
        auto b = w ? w->getNearPipToFood(at.x, at.y, picture) : nullptr;
        if (!b || !R().controlfood) return false;
        // The berry is eaten on the spot, whatever the buddy wished for, until it is gone.
        (*b->actions)["eat"] = actionsbuddy::actEatBoosterFood;
        const eng::Point p = b->position();
        // The berry lies 40 further along y than the buddy: for a buddy at (200, 300) it is put at
        // (200, 340).
        auto pile = R().controlfood->append(picture, 3, true, p.x, p.y + 40);
        if (!pile) return false;
        // The mark keeps `pileWithRoom` from counting this berry as an ordinary pile. The target
        // is set before the action starts, so it is in place when "eat" begins.
        pile->booster = true;
        b->item_target = buddyView(pile);
        b->useAction("eat");
        return true;
    }

private:
    // Fetched once, when the meadow is made; the hat, seeker and skip-time calls are passed to it
    // unchanged.
    std::shared_ptr<boosterField> base_ = registryBoosterField();
};

}  // namespace

std::shared_ptr<boosterField> meadowBoosterField() { return std::make_shared<MeadowBoosters>(); }

// The controller must already be in the registry: when it is not, nothing is joined, and no later
// retry is set up here.
void joinBoosterField() {
    if (auto* boosters = reach(R().controlbooster)) boosters->links().field = meadowBoosterField();
}

void installFieldItems() {
    auto& r = R();
    r.controlegg = std::make_shared<controlegg>();  // the main scene starts it (init)
    r.controlfood = std::make_shared<controlfood>();
    // A missing buddy manager or HUD only skips its own join; the two controllers are made in
    // either case.
    if (auto w = wishes()) {
        w->foods = std::make_shared<FieldFoodPiles>();
        // A dancing adult buddy's candies fly from it to the counter.
        w->pushBobsRewards = [](const CandyDrop& d) {
            // The reward flights are looked up at each drop, so they may be made after this join.
            // While there are none, the drop is passed to nobody.
            if (R().bobsreward)
                R().bobsreward->pushBobsRewards({.value = d.value,
                                                 .type = d.kind,
                                                 .count = d.count,
                                                 .x = d.from.x,
                                                 .y = d.from.y});
        };
    }
    if (r.interface) {
        auto& takers = r.interface->links().takers;
        takers.food = std::make_shared<FoodTaker>();
        takers.eggs = std::make_shared<EggTaker>();
    }
}

namespace {

// The main scene's steps 29 (eggs), 30 (food piles), 32 and 33 (the flights), the eggs' records
// for the autosave and the advert wait of the offline bonus.
void wireFieldItems(yasliLinks& links) {
    // Presence is tested twice: here to decide whether the step exists at all, and inside the
    // lambda because the registry may have changed by the time the step runs.
    if (R().controlegg) {
        links.steps[29] = [](yasli& s) {
            if (auto& eggs = R().controlegg; eggs && R().GD) eggs->init(s.pok_group);
        };
    }
    if (R().controlfood) {
        links.steps[30] = [](yasli& s) {
            if (auto& food = R().controlfood) food->init({.group = s.pok_group});
        };
    }
    if (R().object_reward) {
        links.steps[32] = [](yasli& s) {
            if (auto& o = R().object_reward) o->init(s.front_group);
        };
    }
    if (R().bobsreward) {
        links.steps[33] = [](yasli& s) {
            auto& b = R().bobsreward;
            if (!b) return;
            b->init(s.pok_group, s.front_group);
        };
    }
}

}  // namespace

void wireCreatures(yasliLinks& links, const GiftBoxHolder& giftBox) {
    auto& r = R();
    if (r.controlbuddy) {
        links.steps[19] = [](yasli& s) {
            if (auto& m = R().controlbuddy)
                m->init({s.sheets, s.pok_group, s.data_to_sort, s.scrollInterface, s.front_group});
        };
        // Loading is a step of its own, well after the manager's init at 19, so that the blockers'
        // steps 23 and 24 have run before the buddies are loaded.
        links.steps[28] = [](yasli&) {
            if (auto& m = R().controlbuddy) m->loadBuddy();
        };
    }

    if (r.controlbooster) {
        links.steps[31] = [](yasli& s) {
            // The boosters start even without a HUD; their group is then null.
            auto& hud = R().interface;
            if (R().controlbooster)
                R().controlbooster->init(
                    {.sheets = s.sheets, .group = hud ? hud->topMenuGroup : nullptr});
        };
    }

    // The lambda shares the holder, not the box, which does not exist yet at wiring time. The box
    // is written through it here, and step 49 reads it for the hints, so this step has to stay
    // before that one.
    links.steps[38] = [giftBox](yasli& s) {
        BoxLinks boxLinks;
        boxLinks.buddies = registryGiftBoxBuddies();
        *giftBox = box::init(s.main_data, std::move(boxLinks));
        auditGiftBox(*giftBox);
    };
    wireFieldItems(links);
}

}  // namespace ql
