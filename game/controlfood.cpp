#include "game/controlfood.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/sfx.h"

namespace ql {

namespace {

constexpr double kLifeMs = 120000;

eng::Transitions* transitions() {
    return eng::Engine::exists() ? &eng::Engine::current().transitions() : nullptr;
}

double yOffsetOf(const std::string& name) {
    if (!R().constdata) return 0;
    const FoodRow* row = R().constdata->find_food_to_name(name);
    return row ? row->yOffset : 0;
}

}  // namespace

std::optional<double> FoodPileObject::update_value(double bite) {
    if (gone_) return booster ? std::nullopt : std::optional<double>(0);
    const double taken = std::min(std::max(bite, 0.0), params.current_value);
    params.current_value -= taken;
    if (group && params.max_value > 0) {
        const double s = (params.current_value / params.max_value * 60 + 40) / 100;
        group->xScale = group->yScale = s;
    }
    if (params.current_value <= 0) {
        if (auto o = owner_.lock(); o && o->links_.checkActive)
            o->links_.checkActive({{"id", "feed_buddys"}, {"count", 1}});
        destroyFood();
    }
    if (booster) return std::nullopt;
    return taken;
}

void FoodPileObject::destroyFood() {
    if (gone_) return;
    gone_ = true;
    auto owner = owner_.lock();
    if (auto* t = transitions(); t && group) t->cancel(group.get());
    if (owner) {
        find_and_remove(owner->listfoods, shared_from_this());
        if (owner->links_.releaseEaters) owner->links_.releaseEaters(shared_from_this());
    }
    auto self = shared_from_this();
    auto finish = [self] {
        if (self->timercontrol) self->timercontrol->dispose();
        if (auto o = self->owner_.lock(); o && o->init_.removeSort && self->group)
            o->init_.removeSort(self->group);
        if (self->group) removeSelf(self->group);
    };
    auto* t = transitions();
    if (t && group) {
        t->to(group, {.time = 200,
                      .props = {.alpha = 0.0},
                      .onComplete = [finish](eng::DisplayObject*) { finish(); }});
    } else {
        finish();
    }
}

FoodPilePtr2 controlfood::createFood(const std::string& name, double value, double x, double y) {
    auto pile = std::make_shared<FoodPileObject>();
    pile->owner_ = weak_from_this();
    auto layer = init_.group.lock();
    pile->group = eng::newGroup(layer.get());
    if (R().ih && R().loadsheets) {
        pile->shad = R().ih->findInSheets("pok_shad", *R().loadsheets, 0, 0, pile->group.get());
        pile->item = R().ih->findInSheets(name, *R().loadsheets, 0, 0, pile->group.get());
    }
    // Anchored at the bottom centre: the picture stands on the group's origin.
    if (pile->item) {
        pile->item->x = 0;
        pile->item->y = -pile->item->height() / 2;
    }
    if (pile->shad) {
        pile->shad->blendMode = eng::BlendMode::Multiply;
        pile->shad->x = 0;
        pile->shad->y = -(18 + yOffsetOf(name)) + pile->shad->height() / 2;
        if (pile->item) pile->group->insert(pile->item);  // the picture above its shadow
    }
    pile->params = {.name = name, .current_value = value, .max_value = value, .maxbuddy = 3};
    if (R().timercontrol) pile->timercontrol = R().timercontrol->create();
    pile->group->x = x;
    pile->group->y = y;
    pile->sortY = y;
    pile->group->fields["sortY"] = y;
    if (init_.addSort) init_.addSort(pile->group);
    return pile;
}

void controlfood::putFood(const FoodPilePtr2& pile) {
    if (R().sfx) R().sfx->newQueue({{.snd = "putall"}});
    std::weak_ptr<FoodPileObject> weak = pile;
    auto startLife = [weak] {
        auto p = weak.lock();
        if (!p || p->gone()) return;
        auto destroy = [weak] {
            if (auto q = weak.lock()) q->destroyFood();
        };
        if (p->timercontrol)
            p->timerLife =
                p->timercontrol->append(kLifeMs, [destroy](const std::any&) { destroy(); })->timer;
        else
            p->timerLife = timer_add(kLifeMs, destroy);
    };
    auto* t = transitions();
    if (t && pile->item) {
        const double y = pile->item->y;
        pile->item->y = y - 30;
        if (pile->shad) {
            pile->shad->xScale = pile->shad->yScale = 0.9;
            t->to(pile->shad, {.time = 400,
                               .easing = eng::easing::outBounce,
                               .props = {.xScale = 1.0, .yScale = 1.0}});
        }
        t->to(pile->item, {.time = 400,
                           .easing = eng::easing::outBounce,
                           .props = {.y = y},
                           .onComplete = [startLife](eng::DisplayObject*) { startLife(); }});
    } else {
        startLife();
    }
}

FoodPilePtr2 controlfood::append(const std::string& name, double value, bool animation, double x,
                                 double y) {
    auto pile = createFood(name, value, x, y);
    listfoods.push_back(pile);
    if (animation) putFood(pile);
    if (links_.tutorialEvent) links_.tutorialEvent({{"type", "out_food"}});
    return pile;
}

bool controlfood::purjase(const nlohmann::json& params, double x, double y) {
    if (!params.is_object() || !params.contains("name") || !params["name"].is_string()) {
        eng::log("controlfood: a food item without a name, nothing bought");
        return false;
    }
    const std::string name = params["name"];
    const nlohmann::json price = params.value("price", nlohmann::json("0"));
    std::optional<eng::Point> cell =
        links_.nearestFreePoint ? links_.nearestFreePoint(x, y) : eng::Point{x, y};
    if (!cell) return false;
    if (!R().controlmoney || !R().controlmoney->isThereMoreCandy(price)) return false;
    R().controlmoney->sub_bobs(price);
    const double value = params.value("food_value", 0.0);
    auto pile = append(name, value, true, cell->x, cell->y + 40);
    if (links_.liveBuddies) {
        int chosen = 0;
        for (auto& b : links_.liveBuddies()) {
            if (chosen >= pile->params.maxbuddy) break;
            if (b.hasTarget || b.wish != name || !b.canEat || !b.take) continue;
            ++chosen;
            b.take(pile);
        }
    }
    if (links_.hintController) links_.hintController();
    if (links_.pushEventPlayer)
        links_.pushEventPlayer("menu: buy candy " + name, {{"priceCandy", price}});
    R().designAnalytics.logDesign({{"event", "Spend:candy:consumables:" + name}});
    R().analyticsLog.logEvent("spendbuy_candy_consumables_" + name);
    return true;
}

}  // namespace ql
