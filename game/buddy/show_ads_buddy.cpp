/*
 * Builds a hidden runner and takes it through one scene by a phase string: run() sets "in", the
 * end of the route "clap", the end of the clap "advert", the advert's callback "out", the second
 * arrival "fade", and remove() "done". A single frame step walks both ways along route and cur.
 * The clap and advert callbacks test the phase they expect and the manager's alive flag, because
 * they capture the manager as a raw pointer.
 */
#include "game/buddy/show_ads_buddy.h"

#include "engine/runtime/engine.h"
#include "game/buddy/controlbuddy.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/stategrid.h"

namespace ql {

std::shared_ptr<adsBuddy> create_ads_buddy(controlbuddy& manager) {
    auto runner = std::make_shared<adsBuddy>();
    runner->group = eng::newGroup(manager.buddys_gp.get());
    runner->group->name = "advert runner";
    runner->group->isVisible = false;
    ImgHelper* ih = hasRegistry() ? R().ih.get() : nullptr;
    if (!ih) return runner;
    AnimParams p;
    p.group = runner->group.get();
    p.sheet_list = manager.sheets ? manager.sheets : std::make_shared<const sheetList>();
    p.animation = "idle_1";
    p.loop = true;
    p.skin = "default";
    p.offscreen = true;
    // The runner wears nothing.
    p.create_image_callback = undressedBuddyImages();
    std::weak_ptr<adsBuddy> weak = runner;
    std::weak_ptr<bool> alive = manager.aliveFlag();
    controlbuddy* m = &manager;
    p.onComplete = [weak, alive, m](int, int) {
        auto r = weak.lock();
        // Completions in other phases, such as that of the idle animation, are ignored. The phase
        // changes before the advert is asked for, so a further completion cannot ask twice.
        if (!r || alive.expired() || r->phase != "clap") return;
        r->phase = "advert";
        m->context().showAdvert("static", "OpenShop", [weak, alive, m] {
            auto back = weak.lock();
            if (!back || alive.expired() || back->phase != "advert") return;
            const ParamsZone z =
                m->context().grid() ? m->context().grid()->paramsZone : ParamsZone{};
            // With 3 trees and a constWidthPix of 400 the way out ends at x = 3 × 400 − 150 =
            // 1050, which is 70 left of the entry point at 1200 − 80 = 1120.
            const double left = m->context().treeCount() * z.constWidthPix - 150;
            back->route = {MoveTarget(left, back->group->y)};
            back->cur = 0;
            back->phase = "out";
            if (back->anim) {
                back->anim->params.animation = "run_left";
                back->anim->state->setAnimationByName(0, "run_left", true);
            }
        });
    };
    runner->anim = ih->setAnimationFromData(
        ih->getAnimationData("res/animations/persons/pincpu_hlop.json"), std::move(p));
    return runner;
}

void adsBuddy::run(controlbuddy& manager) {
    if (phase != "done" || !group || group->removed()) return;
    p_ = &manager;
    BuddyContext& ctx = manager.context();
    cover = ImgHelper::getBlockFullScreenRect(manager.front_gp.get());

    const stategrid* grid = ctx.grid();
    const ParamsZone z = grid ? grid->paramsZone : ParamsZone{};
    const double slot = ctx.treeCount() * z.constWidthPix;
    eng::Point goal = manager.cellPoint(16, 20);
    int goalCell = manager.getID(16, 20);
    // On a built grid the cell found for this point replaces both goal and goalCell, so the route
    // search and the direct line end at the same place.
    if (grid && grid->built()) {
        if (auto cell = grid->getPositionXYToGamefield(z.left_margin + 16 * z.graph_px,
                                                       z.top_margin + 20 * z.graph_py)) {
            goal = {cell->x, cell->y};
            goalCell = cell->idcell;
        }
    }
    route.clear();
    // The search starts in column 1 of the goal's own row: for row 20 that is getID(1, 20) = 0 ×
    // rows + 20 = 20.
    const auto* node = grid ? grid->node(goalCell) : nullptr;
    const int row = node ? node->y : 20;
    if (manager.walks) {
        for (const auto& pt : manager.walks->route(manager.getID(1, row), goalCell))
            route.emplace_back(pt.x, pt.y);
    }
    // Without a walker or a path the runner goes straight to the goal; an empty route would count
    // as arrived on the first frame.
    if (route.empty()) route.emplace_back(goal.x, goal.y);
    cur = 0;
    _normalMove.reset();
    group->setPosition(slot - 80, goal.y);
    group->alpha = 1;
    group->isVisible = true;
    group->toFront();
    if (anim) {
        anim->params.animation = "run_right";
        anim->state->setAnimationByName(0, "run_right", true);
    }
    phase = "in";
    std::weak_ptr<adsBuddy> weak = weak_from_this();
    if (step_) enterframe_remove(step_);
    step_ = enterframe_add(weak, [weak](const eng::FrameEvent&) {
        if (auto r = weak.lock()) r->frame();
    });
}

void adsBuddy::frame() {
    if (phase != "in" && phase != "out") return;
    // cur passes the last index when the last point is reached, so the arrival is handled one
    // frame later.
    if (cur >= route.size()) {
        arrived();
        return;
    }
    if (normalMove(*this, route[cur], kStep)) {
        ++cur;
        _normalMove.reset();
    }
}

void adsBuddy::arrived() {
    if (phase == "in") {
        phase = "clap";
        if (anim) {
            anim->params.animation = "hlop_2";
            anim->state->setAnimationByName(0, "hlop_2", false);
        }
        return;
    }
    phase = "fade";
    if (p_) p_->context().resumeWindowQueue();
    std::weak_ptr<adsBuddy> weak = weak_from_this();
    eng::TransitionParams t;
    t.time = 300;
    t.props.alpha = 0;
    t.onComplete = [weak](eng::DisplayObject*) {
        if (auto r = weak.lock()) r->remove();
    };
    eng::Engine::current().transitions().to(group, std::move(t));
}

void adsBuddy::remove() {
    if (step_) enterframe_remove(step_);
    step_.reset();
    // The skeleton has a frame entry of its own beside step_, so both must be taken off.
    if (anim) {
        if (auto entry = anim->update_animations.lock()) enterframe_remove(entry);
        anim.reset();
    }
    if (group) group->removeSelf();
    if (cover) cover->removeSelf();
    cover.reset();
    phase = "done";
}

}  // namespace ql
