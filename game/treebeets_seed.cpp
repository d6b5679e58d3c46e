// Planting: a seed of the stock flies from the HUD's seed counter to the current spot and the
// tree grows out of the spot where it lands; without a seed the no-seed marker stands there.
#include <cmath>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/particles/emitter.h"
#include "engine/runtime/engine.h"
#include "game/buddy/spawnbuddy.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_paths.h"
#include "game/interface.h"
#include "game/reach.h"
#include "game/seedling.h"
#include "game/stategrid.h"
#include "game/treebeets.h"
#include "game/treebeets_sun.h"
#include "game/views/fieldscroll.h"

namespace ql {

using nlohmann::json;

namespace {
// The step rate of the seed's flight: flySeedToTarget turns elapsed milliseconds into a path index
// at this many points a second.
constexpr double kFps = 60;
}

// ---- the no-seed marker

bool SproutObject::checkShowDrag(buddy*) {
    auto me = owner.lock();
    if (!me || !isVisible) return false;
    // A missing seed stock counts as zero seeds, so a visible marker still accepts the drag then.
    auto* seeds = reach(R().seedling);
    return (seeds ? seeds->count() : 0) == 0;
}

bool SproutObject::dropObject(buddy* b) {
    auto me = owner.lock();
    if (!me || !b || !checkShowDrag(b)) return false;
    eng::Point at{b->group->x, b->group->y};
    // The buddy's position is relative to its parent, so it is converted to content coordinates
    // before it is compared with the marker's bounds. A point exactly on an edge is no hit.
    if (auto* parent = b->group->parent()) at = parent->localToContent(at.x, at.y);
    const eng::Bounds r = contentBounds();
    if (at.x > r.xMin && at.x < r.xMax && at.y > r.yMin && at.y < r.yMax) {
        // With a window already queued, the drop opens nothing more.
        if (windowQueueEmpty()) openWindow("noseeds");
    }
    return false;  // the buddy goes back onto the grid
}

void SproutObject::show() {
    // A repeated call while the marker is visible changes nothing, so newGrowTree may call this
    // each time without a second swing starting.
    if (isVisible) return;
    auto& tr = eng::Engine::current().transitions();
    isVisible = true;
    alpha = 0;
    eng::TransitionParams in;
    in.time = 280;
    in.props.alpha = 1;
    tr.to(shared_from_this(), in);
    if (!stick) return;
    tr.cancel(stick.get());
    stick->rotation = -12;
    // There and back, 200 ms rest before each swing, for as long as the marker shows.
    std::weak_ptr<eng::DisplayObject> ws = stick;
    // The stick's fields hold the only lasting reference to this step, and it knows itself and the
    // stick weakly, since a strong capture would be a cycle. Each finished leg starts the next
    // with the sign flipped: -12 to 12, then 12 to -12, 1.8 s per leg with its rest.
    auto swing = std::make_shared<std::function<void(double)>>();
    std::weak_ptr<std::function<void(double)>> wswing = swing;
    *swing = [ws, wswing](double to) {
        auto s = ws.lock();
        auto again = wswing.lock();
        if (!s || !again) return;
        eng::TransitionParams t;
        t.delay = 200;
        t.time = 1600;
        t.easing = eng::easing::inOutSine;
        t.props.rotation = to;
        t.onComplete = [wswing, to](eng::DisplayObject*) {
            if (auto f = wswing.lock()) (*f)(-to);
        };
        eng::Engine::current().transitions().to(s, t);
    };
    stick->fields["swing"] = std::shared_ptr<void>(swing);
    (*swing)(12);
}

void SproutObject::hide() {
    if (stick) {
        eng::Engine::current().transitions().cancel(stick.get());
        // Erasing the field frees the step, so an end callback that still arrives finds an expired
        // pointer and starts no new leg.
        stick->fields.erase("swing");
    }
    isVisible = false;
}

void treebeets::makeSprout() {
    sprout = eng::make<SproutObject>(p_.group.get());
    sprout->owner = weak_from_this();
    sprout->isVisible = false;
    // A placeholder depth: newGrowTree sets the real one from the spot's y before it shows the
    // marker.
    sprout->fields["sortY"] = 0.0;
    if (R().ih && p_.sheets) {
        auto& ih = *R().ih;
        auto pic = ih.findInSheets("sprout_noseed", *p_.sheets, 0, 0, sprout.get());
        if (pic) {
            pic->anchorX = 0.5;
            pic->anchorY = 1;
            pic->alpha = 0.5;
        }
        auto stand = ih.findInSheets("stand_asd_noseed", *p_.sheets, 0, 0, sprout.get());
        if (stand) {
            stand->anchorX = 0.5;
            stand->anchorY = 1;
            stand->x = 35;
            stand->y = -16;
        }
        auto stick = ih.findInSheets("rand_box_palka", *p_.sheets, 0, 0, sprout.get());
        if (stick) {
            // Anchored at the bottom centre, so that show() swings the stick about its foot rather
            // than its middle.
            stick->anchorX = 0.5;
            stick->anchorY = 1;
            stick->x = stand ? stand->x : 0;
            stick->y = -24;
            sprout->stick = stick;
        }
    }
    addToSort(sprout);
    if (auto* drags = reach(R().dc))
        drags->append_drag_obj(std::shared_ptr<dropTarget>(sprout, sprout.get()));
}

// ---- planting

void treebeets::newGrowTree() {
    // Checked before the stock is touched, so that a tree still growing costs the player no seed.
    if (treeImg && treeImg->growth) return;
    auto* seeds = reach(R().seedling);
    // Only the presence of a result matters below: with one the seed flies, without one the marker
    // is shown.
    auto type = seeds ? seeds->use_seedlings() : std::nullopt;
    if (type) {
        if (sprout) sprout->hide();
        const json& s = gameSettings();
        const bool blocker = s.is_object() && s.contains("blocker") && !s["blocker"].is_null();
        if (blocker) event("bigblocker: growtree start");
        // A "blocker" setting that is present and not null plants an "s0" tree, the type that gets
        // the pay bubble in grow_main_tree. This call must come before treeImg is used, as it
        // creates the tree when there is none.
        init_tree_data(blocker ? "s0" : "s1");
        auto seed = createSeed();
        // Stays set for the whole flight; grow_main_tree clears it after the landing.
        treeImg->fly_seed_falg = true;
        flySeedFromInterface(seed);
        return;
    }
    if (sprout) {
        const eng::Point at = spotPoint();
        sprout->x = at.x;
        sprout->y = at.y;
        sprout->fields["sortY"] = at.y;
        sprout->show();
    }
    // The window is queued only if a tree look already exists; before the first planting the
    // marker alone tells the player.
    if (treeImg) queueWindow("noseeds");
}

void treebeets::init_tree_data(const std::string& type) {
    // An existing tree look is kept and given its new values by setParams, so the same object
    // serves one planting after another.
    if (!treeImg) treeImg = createTree({{"xp", 0}, {"type", type}, {"mainers", json::array()}});
    appenTreeSheets(type);
    setParams(*treeImg, 0, type);
    if (auto* grid = reach(R().stategrid)) grid->createArrayField("standart");
}

std::shared_ptr<eng::Group> treebeets::createSeed() {
    auto seed = eng::newGroup();
    seed->anchorChildren = true;
    seed->anchorX = seed->anchorY = 0.5;
    if (auto* ih = reach(R().ih); ih && p_.sheets)
        ih->findInSheets("seedling_big", *p_.sheets, 0, 0, seed.get());
    if (auto fx = eng::newEmitterFromPex(seed.get(), "res/particle/cloth_vip/cloth_vip_3.pex",
                                         "res/particle/cloth_vip/cloth_vip_3.png"))
        fx->start();
    // This list keeps a strong reference during the flight, as the flight's callbacks hold the
    // seed weakly. The landing erases it.
    seeds.push_back(seed);
    return seed;
}

void treebeets::flySeedFromInterface(const std::shared_ptr<eng::Group>& seed) {
    // From the HUD's seed counter.
    auto* hud = reach(R().interface);
    // Without a HUD the flight starts at the content origin.
    const eng::Point c =
        hud && hud->inter_menu ? hud->inter_menu->getPositionSeedling() : eng::Point{0, 0};
    if (p_.front_group) p_.front_group->insert(seed);
    seed->x = c.x;
    seed->y = c.y;
    eng::TransitionParams t;
    t.time = 200;
    t.easing = eng::easing::inQuad;
    t.props.x = c.x + 50;
    t.props.y = c.y - 50;
    std::weak_ptr<treebeets> self = weak_from_this();
    std::weak_ptr<eng::Group> ws = seed;
    t.onComplete = [self, ws, c](eng::DisplayObject*) {
        auto me = self.lock();
        auto s = ws.lock();
        if (!me || !s) return;
        auto scroll = currentFieldScroll();
        // The seed now moves from the front layer to the tree's group, so the field's scroll is
        // added to x. With the counter at x 100 and the scroll at -300, it continues from 100 + 50
        // + 300 = 450.
        const double offset = scroll ? std::abs(scroll->x()) : 0;
        if (me->p_.group) me->p_.group->insert(s);
        s->x = c.x + 50 + offset;
        s->y = c.y - 50;
        me->flySeedToTarget(s, nullptr);
    };
    eng::Engine::current().transitions().to(seed, t);
}

void treebeets::flySeedToTarget(const std::shared_ptr<eng::Group>& seed,
                                std::function<void()> callback) {
    const eng::Point to = spotPoint();
    const eng::Point from{seed->x, seed->y};
    // A seed more than 2000 units away horizontally gets four seconds instead of one.
    const double seconds = std::abs(from.x - to.x) > 2000 ? 4 : 1;
    auto path = std::make_shared<trajectory>(
        graphBezie({.points = {from, {from.x + 300, from.y - 400}, to}, .duration = seconds}));
    // One full turn spread over the path, applied once per frame. An empty path would divide by
    // zero, hence the check.
    const double r = path->empty() ? 0 : 360.0 / static_cast<double>(path->size());
    auto start = std::make_shared<std::optional<double>>();
    // The list owns the step; the step knows itself only weakly, so nothing keeps it alive after
    // its removal.
    auto listener = std::make_shared<std::weak_ptr<EnterFrame>>();
    std::weak_ptr<treebeets> self = weak_from_this();
    std::weak_ptr<eng::Group> ws = seed;
    auto entry = enterframe_add([self, ws, path, r, start, listener, to,
                                 callback = std::move(callback)](const eng::FrameEvent& e) {
        auto me = self.lock();
        auto s = ws.lock();
        if (!me || !s) {
            enterframe_remove(listener->lock());
            return;
        }
        if (!*start) {
            s->fields["sortY"] = to.y;
            me->addToSort(s);
            s->isVisible = true;
            *start = e.time;
        }
        // The 0.01 makes n at least 1, so n - 1 is a valid index even on the first frame: 0 ms
        // gives 1, 50 ms gives ceil(3.01) = 4. Late frames skip points instead of slowing the
        // flight.
        const auto n = static_cast<std::size_t>(std::ceil(kFps * (e.time - **start) / 1000 + 0.01));
        // Past the last point the seed has landed. An empty path lands on the first frame. The
        // local s keeps the seed alive while it leaves the sort list, its parent and seeds.
        if (n > path->size()) {
            me->removeFromSort(s);
            enterframe_remove(listener->lock());
            s->removeSelf();
            std::erase(me->seeds, s);
            me->grow_main_tree();
            if (callback) callback();
            return;
        }
        s->x = (*path)[n - 1].x;
        s->y = (*path)[n - 1].y;
        s->rotation += r;
    });
    *listener = entry;
}

void treebeets::grow_main_tree() {
    if (!treeImg) return;
    treeImg->stateAnim = false;
    treeImg->fly_seed_falg = false;
    draw_tree(*treeImg);
    showUpEffect(*treeImg);
    // Other types are done here; only "s0" waits for a payment.
    if (treeImg->type() != "s0") return;
    if (sun) sun->drawPayBubble(*treeImg);
}

}  // namespace ql
