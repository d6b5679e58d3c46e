/*
 * Puts food piles on the meadow, lets buddies eat them down, and removes them when they are empty
 * or their time is up. A pile is either bought and placed on a cell at once, or flown in along a
 * curve by the auto-feeder; both ways build it with createFood and start its life in putFood. A
 * pile must be in `listfoods` before hide_foods and blink_foods see it. Buddies work through a
 * weak view of the pile, and all removal runs through destroyFood, which also makes the buddies
 * let go.
 */
#include "game/controlfood.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controltutorial.h"
#include "game/fieldcells.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_paths.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/toolkit_support.h"
#include "game/views/yasli.h"

namespace ql {

namespace {

// Two minutes, counted from the moment the picture has landed, not from the creation of the pile.
constexpr double kLifeMs = 120000;

eng::Transitions* transitions() {
    return eng::Engine::exists() ? &eng::Engine::current().transitions() : nullptr;
}

// Zero without a catalogue or for a name it lacks, so the shadow then takes its plain height.
double yOffsetOf(const std::string& name) {
    if (!R().constdata) return 0;
    const FoodRow* row = R().constdata->find_food_to_name(name);
    return row ? row->yOffset : 0;
}

// A pile as the buddies eat from it. It holds the pile weakly: the pile holds its view.
class PileView : public FoodPile {
public:
    explicit PileView(std::weak_ptr<FoodPileObject> pile) : pile_(std::move(pile)) {}
    // A pile that no longer exists yields 0. An empty optional from a booster pile is passed on as
    // it is, and a fraction is cut off: 2.5 units taken are reported as 2.
    std::optional<int> update_value(int units) override {
        auto p = pile_.lock();
        if (!p) return 0;
        auto taken = p->update_value(double(units));
        if (!taken) return std::nullopt;
        return int(*taken);
    }
    // Reads 0 as soon as the pile is gone, even if its time ran out with food left and it is still
    // fading.
    double current_value() const override {
        auto p = pile_.lock();
        return p && !p->gone() ? p->params.current_value : 0;
    }
    eng::Point point() const override {
        auto p = pile_.lock();
        return p ? p->point() : eng::Point{};
    }
    std::string name() const override {
        auto p = pile_.lock();
        return p ? p->params.name : std::string();
    }
    bool booster() const override {
        auto p = pile_.lock();
        return p && p->booster;
    }

private:
    std::weak_ptr<FoodPileObject> pile_;
};

}  // namespace

// Made once and then kept in the pile, so the view a buddy gets as its target is the same object
// that releaseEaters hands over later.
std::shared_ptr<FoodPile> buddyView(const std::shared_ptr<FoodPileObject>& pile) {
    if (!pile) return nullptr;
    if (!pile->buddyView) pile->buddyView = std::make_shared<PileView>(pile);
    return pile->buddyView;
}

void controlfood::releaseEaters(const FoodPilePtr2& pile) {
    auto* buddies = reach(R().controlbuddy);
    if (auto w = buddies ? std::dynamic_pointer_cast<wishbuddy>(buddies->wishes) : nullptr)
        w->find_remove_food(buddyView(pile));
}

// The bite is held between 0 and what is left: a bite of 5 on a pile of 3 takes 3. A booster pile
// loses value too, but its answer is always an empty optional, whether it is gone or not.
std::optional<double> FoodPileObject::update_value(double bite) {
    if (gone_) return booster ? std::nullopt : std::optional<double>(0);
    const double taken = std::min(std::max(bite, 0.0), params.current_value);
    params.current_value -= taken;
    // The pile shrinks from full size to 40 percent, not to nothing: half eaten gives 0.5 * 60 +
    // 40 = 70, a scale of 0.7. The check on the maximum keeps the division from zero.
    if (group && params.max_value > 0) {
        const double s = (params.current_value / params.max_value * 60 + 40) / 100;
        group->xScale = group->yScale = s;
    }
    // An eaten pile counts for the mission here; one whose time runs out goes straight to
    // destroyFood and does not count.
    if (params.current_value <= 0) {
        if (!owner_.expired())
            if (auto* m = reach(R().missions))
                m->checkActive({{"id", "feed_buddys"}, {"count", 1}});
        destroyFood();
    }
    if (booster) return std::nullopt;
    return taken;
}

// The caller must hold a shared pointer to the pile, because the list's own reference is dropped
// on the way. The pile leaves the list and its eaters before the fade starts, so nobody eats from
// a vanishing picture.
void FoodPileObject::destroyFood() {
    if (gone_) return;
    // Set before anything else, so a second call, from the life timer or from a released buddy,
    // returns at once.
    gone_ = true;
    auto owner = owner_.lock();
    // A fade of hide_foods or blink_foods may still be waiting on this group and would work
    // against the final fade.
    if (auto* t = transitions(); t && group) t->cancel(group.get());
    if (owner) {
        find_and_remove(owner->listfoods, shared_from_this());
        controlfood::releaseEaters(shared_from_this());
    }
    // The list no longer holds the pile, so this reference keeps it alive until the fade has
    // ended.
    auto self = shared_from_this();
    auto finish = [self] {
        if (self->timercontrol) self->timercontrol->dispose();
        if (!self->owner_.expired() && self->group) removeFromSort(self->group);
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

// Builds and shows the pile but leaves it out of `listfoods` and starts no life timer; the callers
// do both when the pile is in place.
FoodPilePtr2 controlfood::createFood(const std::string& name, double value, double x, double y) {
    auto pile = std::make_shared<FoodPileObject>();
    pile->owner_ = weak_from_this();
    auto layer = init_.group.lock();
    pile->group = eng::newGroup(layer.get());
    if (R().ih && R().loadsheets) {
        pile->shad = R().ih->findInSheets("pok_shad", *R().loadsheets, 0, 0, pile->group.get());
        pile->item = R().ih->findInSheets(name, *R().loadsheets, 0, 0, pile->group.get());
    }
    // Anchored at the bottom centre: the picture stands on the group's origin, each part placed
    // by its own anchors.
    if (pile->item) {
        // With centred anchors and a height of 60 this gives x = 0 and y = -30, so the lower edge
        // lies on the origin.
        pile->item->x = (pile->item->anchorX - 0.5) * pile->item->width();
        pile->item->y = (pile->item->anchorY - 1) * pile->item->height();
    }
    double smokeY = 0;
    if (pile->shad) {
        pile->shad->blendMode = eng::BlendMode::Multiply;
        // The shadow's upper edge lies 18 above the origin, plus the food's own offset. With no
        // offset and a height of 30 it spans -18 to 12, and the smoke sits at its middle, -3.
        const double top = -(18 + yOffsetOf(name));
        pile->shad->x = (pile->shad->anchorX - 0.5) * pile->shad->width();
        pile->shad->y = top + pile->shad->anchorY * pile->shad->height();
        smokeY = top + pile->shad->height() / 2;
        if (pile->item) pile->group->insert(pile->item);  // the picture above its shadow
    }
    pile->effect = std::make_shared<fieldSmoke>(pile->group.get(), 0, smokeY);
    pile->params = {.name = name, .current_value = value, .max_value = value, .maxbuddy = 3};
    if (R().timercontrol) pile->timercontrol = R().timercontrol->create();
    pile->group->x = x;
    pile->group->y = y;
    pile->sortY = y;
    pile->group->fields["sortY"] = y;
    addToSort(pile->group);
    return pile;
}

void controlfood::putFood(const FoodPilePtr2& pile) {
    if (auto* sfx = reach(R().sfx)) sfx->newQueue({{.snd = "putall"}});
    // The pile owns its timer control, so a strong reference in the timer's callback would keep
    // the pile alive through itself.
    std::weak_ptr<FoodPileObject> weak = pile;
    // Runs at the end of the drop; a pile destroyed while its picture was still falling gets no
    // timer.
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
        // The resting height must be read before the picture is raised by 30, as the bounce ends
        // there. Without transitions or a picture the life starts at once.
        const double y = pile->item->y;
        pile->item->y = y - 30;
        if (pile->shad) {
            pile->shad->xScale = pile->shad->yScale = 0.9;
            t->to(pile->shad, {.time = 400,
                               .easing = eng::easing::outBounce,
                               .props = {.xScale = 1.0, .yScale = 1.0}});
        }
        if (pile->effect) pile->effect->act_effect(500);
        t->to(pile->item, {.time = 400,
                           .easing = eng::easing::outBounce,
                           .props = {.y = y},
                           .onComplete = [startLife](eng::DisplayObject*) { startLife(); }});
    } else {
        startLife();
    }
}

// Without the animation putFood is not called, so the pile has no life timer and does not expire
// by itself.
FoodPilePtr2 controlfood::append(const std::string& name, double value, bool animation, double x,
                                 double y) {
    auto pile = createFood(name, value, x, y);
    listfoods.push_back(pile);
    if (animation) putFood(pile);
    sendTutorialEvent({{"type", "out_food"}});
    return pile;
}

bool controlfood::purjase(const nlohmann::json& params, double x, double y) {
    if (!params.is_object() || !params.contains("name") || !params["name"].is_string()) {
        eng::log("controlfood: a food item without a name, nothing bought");
        return false;
    }
    const std::string name = params["name"];
    const nlohmann::json price = params.value("price", nlohmann::json("0"));
    // The free cell's field point nearest to the slot point; without a grid, the point itself.
    std::optional<eng::Point> cell = eng::Point{x, y};
    if (auto& grid = R().stategrid) {
        cell.reset();
        if (auto c = grid->getPositionXYToGamefield(x, y)) cell = eng::Point{c->x, c->y};
    }
    // The cell is settled before the money, so a meadow without a free cell costs no candies. The
    // price is taken only after the balance check has passed.
    if (!cell) return false;
    if (!R().controlmoney || !R().controlmoney->isThereMoreCandy(price)) return false;
    R().controlmoney->sub_bobs(price);
    const double value = params.value("food_value", 0.0);
    auto pile = append(name, value, true, cell->x, cell->y + 40);
    if (auto* buddies = reach(R().controlbuddy)) {
        // Who may take it is read for every buddy before the first one takes it.
        std::vector<buddyPtr> eaters;
        for (const buddyPtr& b : buddies->listbuddys) {
            if (!b) continue;
            // A buddy takes part when it has no target yet, its bubble wishes for this very food
            // and it can eat.
            const bool wishes = b->bubble && b->bubble->feature;
            if (!b->item_target && (wishes ? b->bubble->feature->img : std::string()) == name &&
                b->hasAction("eat"))
                eaters.push_back(b);
        }
        // At most `maxbuddy` buddies are sent, in list order: with five candidates and a limit of
        // 3, the last two get no target here.
        int chosen = 0;
        for (const buddyPtr& b : eaters) {
            if (chosen >= pile->params.maxbuddy) break;
            ++chosen;
            // It targets the pile, stands, then thinks once.
            b->item_target = buddyView(pile);
            b->useAction("stay");
            b->useAction("ai");
        }
    }
    if (auto* hints = reach(R().smart_finger)) hints->controller();
    pushEventPlayer("menu: buy candy " + name, {{"priceCandy", price}});
    R().designAnalytics.logDesign({{"event", "Spend:candy:consumables:" + name}});
    R().analyticsLog.logEvent("spendbuy_candy_consumables_" + name);
    return true;
}

// Nothing is charged here, and no buddy is sent to the pile.
void controlfood::boosterpovar(const std::string& wish) {
    if (wish.empty()) return;
    if (R().GD) {
        const nlohmann::json& st = R().GD->settings;
        // A blocker record in any phase but 1 stops the feeder; a record without a phase counts as
        // phase 1.
        auto blocker = st.find("blocker");
        if (blocker != st.end() && blocker->is_object() &&
            blocker->value("current_phase", nlohmann::json(1)) != nlohmann::json(1))
            return;
    }
    const FoodRow* row = R().constdata ? R().constdata->find_food_to_name(wish) : nullptr;
    if (!row || !row->button.food_value) {
        eng::log("controlfood: no catalogue food '" + wish + "' for the auto-feeder");
        return;
    }
    int columns = 30, rows = 32;
    if (R().stategrid) {
        columns = R().stategrid->paramsZone.count_x;
        rows = R().stategrid->paramsZone.count_y;
    }
    // Aims at the columns from 15 up, so 15 to 30 on the default grid. The minimum keeps the lower
    // bound from passing the upper one on a narrower grid.
    const int column = tk::random(std::min(15, columns), columns), line = tk::random(1, rows);
    const eng::Point probe = cellPoint(column, line);
    auto cell = nearestFreeCell(probe.x - stategrid::tree_count() * 257, probe.y);
    if (!cell) return;
    const eng::Point end = cellPoint(cell->first, cell->second);
    auto pile = createFood(wish, *row->button.food_value, end.x, end.y);
    const double slot = stategrid::tree_count() * 257;
    const double width = eng::Engine::exists() ? eng::Engine::current().screen().visibleWidth : 768;
    // The flight starts 100 beyond the visible width, shifted by 257 per tree: with a width of 768
    // and one tree, x = 1125. The middle point above the field makes the pile come down from the
    // top.
    trajectory path =
        graphBezie({.points = {{width + 100 + slot, 160}, {end.x, -100}, end}, .duration = 1});
    if (pile->shad) pile->shad->isVisible = false;
    struct Flight {
        trajectory path;
        std::optional<double> start;
        // Weak: the frame list owns the listener, which owns this record.
        std::weak_ptr<EnterFrame> listener;
    };
    auto f = std::make_shared<Flight>();
    f->path = std::move(path);
    std::weak_ptr<controlfood> self = weak_from_this();
    // Until it lands the pile is not in the list, so the listener holds it strongly. It gives up
    // when the manager, the pile or its group has gone.
    f->listener = enterframe_add([self, pile, f](const eng::FrameEvent& e) {
        auto me = self.lock();
        if (!me || pile->gone() || !pile->group || pile->group->removed()) {
            enterframe_remove(f->listener.lock());
            return;
        }
        if (!f->start) f->start = e.time;
        // Picks the path point by elapsed time at 60 points a second, so slow frames skip points.
        // The 0.01 makes the first frame give 1 and thus index 0; after 100 ms, 6.01 rounds up to
        // 7, index 6.
        const int n = int(std::ceil(60 * (e.time - *f->start) / 1000 + 0.01));
        if (n <= int(f->path.size())) {
            pile->group->x = f->path[size_t(n - 1)].x;
            pile->group->y = f->path[size_t(n - 1)].y;
            return;
        }
        if (pile->shad) pile->shad->isVisible = true;
        if (!f->path.empty()) {
            pile->group->x = f->path.back().x;
            pile->group->y = f->path.back().y;
        }
        pile->sortY = pile->group->y;
        pile->group->fields["sortY"] = pile->sortY;
        enterframe_remove(f->listener.lock());
        // From here on it is an ordinary pile: zone changes reach it, and putFood drops the
        // picture and starts its two minutes.
        me->listfoods.push_back(pile);
        me->putFood(pile);
    });
}

// Only the picture fades: the piles stay in the list and their life timers run on. The last fade
// can end 700 ms after the call, a delay of up to 500 plus 200.
void controlfood::hide_foods() {
    auto* t = transitions();
    if (!t) return;
    for (auto& p : listfoods)
        if (p->group)
            t->to(p->group,
                  {.time = 200, .delay = double(tk::random(200, 500)), .props = {.alpha = 0.0}});
}

// The move is immediate and only the fade-in is delayed, so the fades of hide_foods should have
// ended first, or the jump is seen.
void controlfood::blink_foods() {
    for (auto& p : listfoods) {
        auto c = randomFreeCell();
        if (!c || !p->group) continue;
        const eng::Point at = cellPoint(c->first, c->second);
        p->group->x = at.x;
        p->group->y = at.y;
        // The drawing order follows this value, so it has to move together with the group.
        p->sortY = at.y;
        p->group->fields["sortY"] = at.y;
        if (auto* t = transitions())
            t->to(p->group,
                  {.time = 200, .delay = double(tk::random(0, 200)), .props = {.alpha = 1.0}});
        else
            p->group->alpha = 1;
    }
}

}  // namespace ql
