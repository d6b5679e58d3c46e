/*
 * Plans the buddies' walks over the grid and carries them out frame by frame. `generatePath` turns
 * a target cell into waypoints stored in the buddy, `walk` advances each buddy that has waypoints,
 * and `arrive` picks the follow-up from the buddy's state. Positions convert between field units
 * and 1-based cells with an offset that grows with the tree count. `route` gives the same kind of
 * waypoints without a buddy, but only after `walk` has stored the manager.
 */
#include "game/buddy/walkbuddy.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/a_star.h"
#include "game/buddy/controlbuddy.h"

namespace ql {

namespace {

PixParams pixParams(const stategrid& grid, int treeCount) {
    const ParamsZone& z = grid.paramsZone;
    return {.x = z.graph_px,
            .y = z.graph_py,
            .left_margin = z.left_margin,
            .top_margin = z.top_margin,
            .paddingX = treeCount * z.constWidthPix};
}

// Without an engine the end result is applied at once and `done` runs before this returns, so
// callers must not rely on a delay. With one, the values are deltas: subtracting the current alpha
// ends the fade at 0.
void slide(buddy& b, double dx, double ms, bool fade, std::function<void()> done) {
    if (!eng::Engine::exists()) {
        b.group->x += dx;
        if (fade) b.group->alpha = 0;
        done();
        return;
    }
    eng::TransitionParams p;
    p.time = ms;
    p.delta = true;
    p.props.x = dx;
    if (fade) p.props.alpha = -b.group->alpha;
    p.onComplete = [done = std::move(done)](eng::DisplayObject*) { done(); };
    eng::Engine::current().transitions().to(b.group, std::move(p));
}

}  // namespace

// Rounds to the nearest cell. With 2 trees of width 500, a left margin of 50 and a cell width of
// 40, x = 1190 gives (1190 - 1000 - 50) / 40 = 3.5, hence column 4. The inner `max` keeps the
// clamp range valid when a count is 0.
GridCell walkbuddy::generatePoint(const stategrid& grid, int treeCount, eng::Point at) {
    const ParamsZone& z = grid.paramsZone;
    const auto cell = [](double v, int count) {
        return std::clamp(static_cast<int>(std::floor(v + 0.5)), 1, std::max(1, count));
    };
    return {cell((at.x - treeCount * z.constWidthPix - z.left_margin) / z.graph_px, z.count_x),
            cell((at.y - z.top_margin) / z.graph_py, z.count_y)};
}

void walkbuddy::generatePath(buddy& b, int target, const std::string& state) {
    if (!b.p) return;
    const BuddyContext& ctx = b.p->context();
    const stategrid* grid = ctx.grid();
    if (!grid || !grid->built()) return;
    const StateGridPaths paths(*grid);
    if (target < 1 || target > paths.size()) {
        // No caller should aim outside the grid; the buddy stays rather than walk off the meadow.
        if (!saidOutside_) {
            saidOutside_ = true;
            eng::log("buddies: a walk to cell " + std::to_string(target) +
                     " outside the grid is ignored");
        }
        return;
    }
    const int tc = ctx.treeCount();
    const GridCell from = generatePoint(*grid, tc, b.position());
    const int start = grid->cellId(from.x, from.y);
    std::vector<int> cells = path(start, target, paths);
    // Without a path the buddy walks straight to the target, over blocked cells too.
    if (cells.empty()) cells = {start, target};
    b.move_to = xyArr_to_pix(cells, paths, pixParams(*grid, tc),
                             [&ctx](int lo, int hi) { return ctx.random(lo, hi); });
    // Waypoints count from 1, and an unfinished step towards an old waypoint must not carry over
    // into the new walk.
    b.cur_p = 1;
    b._normalMove.reset();
    b.useAction("void");
    // Set after the `void` action, since `arrive` reads this state to decide what follows.
    b.state = state;
}

// Both ids must be cells of the grid. The result is empty without a manager or a built grid, and
// no straight line replaces a failed search as in `generatePath`.
std::vector<eng::Point> walkbuddy::route(int fromCell, int toCell) {
    std::vector<eng::Point> out;
    const stategrid* grid = manager ? manager->context().grid() : nullptr;
    if (!grid || !grid->built()) return out;
    const StateGridPaths paths(*grid);
    const BuddyContext& ctx = manager->context();
    for (const MoveTarget& t :
         xyArr_to_pix(path(fromCell, toCell, paths), paths, pixParams(*grid, ctx.treeCount()),
                      [&ctx](int lo, int hi) { return ctx.random(lo, hi); }))
        out.push_back({t.x, t.y});
    return out;
}

void walkbuddy::walk(controlbuddy& m) {
    manager = &m;
    // A buddy that arrives may leave the list (going home); walk a copy.
    const std::vector<buddyPtr> list = m.listbuddys;
    for (const buddyPtr& b : list)
        if (b && b->move_to) move_buddy(*b);
}

void walkbuddy::move_buddy(buddy& b) {
    auto& way = *b.move_to;
    if (way.empty() || b.cur_p < 1 || b.cur_p > static_cast<int>(way.size())) {
        b.move_to.reset();
        return;
    }
    const MoveTarget target = way[static_cast<size_t>(b.cur_p - 1)];
    const eng::Point at = b.position();
    std::string run;
    // The last waypoint decides on `run_up`, the current one on the rest. From y = 400, a walk
    // ending at 360 is below 370 and runs up even while the next waypoint lies sideways; one
    // ending at 380 does not. Sideways movement overrides `run_down`, and a waypoint at the
    // buddy's exact point keeps the current animation.
    if (way.back().y < at.y - 30) {
        run = "run_up";
    } else {
        if (target.y > at.y) run = "run_down";
        if (target.x > at.x)
            run = "run_right";
        else if (target.x < at.x)
            run = "run_left";
    }
    if (!run.empty() && run != b.animName()) {
        b.setAnimation(run, true);
        b.useAction("void");
    }
    if (!normalMove(b, target, b.getSpeed())) return;
    if (b.cur_p < static_cast<int>(way.size())) {
        ++b.cur_p;
        return;
    }
    // Cleared before arriving, because the action started there may set a new walk that must
    // survive.
    b.move_to.reset();
    arrive(b);
}

void walkbuddy::arrive(buddy& b) {
    if (b.state == "moveeat") {
        b.useAction("eat");
    } else if (b.state == "next_zone") {
        // Undoes the `setDeathBuddy` that `moveAllRight` applied when the walk into the zone
        // began.
        if (b.p) b.p->setLiveBuddy(b.self());
        b.useAction("stay");
    } else if (b.state == "tutorial") {
        if (b.p)
            b.p->context().tutorialEvent({{"type", "buddyInCenter"}, {"color", b.params.color}});
        b.useAction("stay");
        // Written again after `stay`, so the buddy keeps the tutorial state.
        b.state = "tutorial";
    } else if (b.state == "gohome") {
        std::weak_ptr<buddy> weak = b.self();
        // Leaves in two slides of 400 ms, 450 units to the left in total, fading during the
        // second. Each step locks a weak pointer, as the buddy may be gone by then.
        slide(b, -150, 400, false, [weak] {
            auto s = weak.lock();
            if (!s) return;
            slide(*s, -300, 400, true, [weak] {
                auto h = weak.lock();
                if (!h || !h->p) return;
                controlbuddy& m = *h->p;
                const std::string color = h->params.color;
                m.context().pushEventPlayer("pip: run home " + color,
                                            {{"left_pip", static_cast<int>(m.listbuddys.size())}});
                // The forest run and the event's buddy count come before `destroy`, so the count
                // still includes this buddy.
                m.runToForest(color);
                m.destroy(h);
            });
        });
    } else {
        b.useAction("stay");
    }
}

void walkbuddy::moveAllRight(controlbuddy& m) {
    const std::vector<buddyPtr> list = m.listbuddys;
    for (const buddyPtr& b : list) {
        // A buddy hanging in another layer, such as one being dragged, is left alone.
        if (!b || !m.buddys_gp || b->group->parent() != m.buddys_gp.get()) continue;
        if (!b->hasAction("move")) continue;  // pinned at a mini blocker: it stays
        b->useAction("move", {.state = "next_zone"});
        // Comes after `move`, which needs the buddy's action still in place.
        m.setDeathBuddy(*b);
    }
}

}  // namespace ql
