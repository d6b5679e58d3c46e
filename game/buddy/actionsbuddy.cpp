/*
 * Drives what a buddy does by switching between action handlers. A typical handler sets the state,
 * starts an animation and leaves a callback in `metafteranim`, which picks the next animation or
 * action when that one ends. Handlers reach each other by name through `useAction` and the table
 * from `standard`. `actionAI` is the periodic tick that starts eating, bubbles and wandering; it
 * acts only in the states stay and dance, so any other state shields a running action from it.
 * Walks go through `actMove`, which hands a target cell and a walking state to `generatePath`.
 */
#include "game/buddy/actionsbuddy.h"

#include <cmath>

#include "engine/core/log.h"
#include "game/buddy/controlbuddy.h"
#include "game/globals.h"
#include "game/imghelper_anim.h"
#include "game/stategrid.h"

namespace ql {

namespace {

BuddyContext& ctxOf(buddy& b) { return b.p->context(); }

// Captures the context, not the buddy, so the returned function must not outlive the context.
std::function<int(int, int)> randomOf(buddy& b) {
    BuddyContext* ctx = &ctxOf(b);
    return [ctx](int lo, int hi) { return ctx->random(lo, hi); };
}

// Without a bubble manager the record still gets the state, because `actionAI` reads it before it
// lets a buddy wander.
void hideBubble(buddy& b, const char* state) {
    if (b.p->bubblebuddy) {
        b.p->bubblebuddy->hide(b, state);
    } else if (b.bubble) {
        b.bubble->state = state;
    }
}

bool hasVip(const std::optional<std::string>& id) {
    return id && id->find("vip") != std::string::npos;
}

// Halves go up on both sides of zero: 2.5 gives 3 and -0.5 gives 0, where std::round would give
// -1.
int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Plays the dance choice at every end of a dance.
void danceOn(buddy& b, const char* first) {
    b.setAnimation(first);
    b.metafteranim = [](const ActionParams& ap) {
        ap.buddy->setAnimation(actionsbuddy::nextDance(randomOf(*ap.buddy)));
    };
    b.metafteranim_params = {};
}

}  // namespace

// A count of 8 gives nine short idles (8 down to 0) before the first draw from all four. A short
// idle drawn then lowers the count further, so the full choice stays open until a long idle sets
// it back to 8 to 16. Draws serve as indexes from 1, so `random` must include both ends and never
// leave them.
std::string actionsbuddy::nextIdle(BuddyLook& b, const std::function<int(int, int)>& random) {
    static const char* shortIdles[] = {"idle_1", "idle_3"};
    static const char* allIdles[] = {"idle_1", "idle_3", "idle_4", "idle_5"};
    std::string next =
        b.idleCounter < 0 ? allIdles[random(1, 4) - 1] : shortIdles[random(1, 2) - 1];
    if (next == "idle_4" || next == "idle_5")
        b.idleCounter = random(8, 16);
    else
        --b.idleCounter;
    return next;
}

// Draws 2 to 5 give dance_2, so with even draws four dances in five are dance_2.
std::string actionsbuddy::nextDance(const std::function<int(int, int)>& random) {
    return random(1, 5) > 1 ? "dance_2" : "dance_1";
}

// Places fill in pairs that share a column, the odd one in row 2 and the even one in the bottom
// row. With n = 4 the spacing is 8: places 1 and 2 get column 2, places 3 and 4 column 10.
// `columns` of 0 switches the limit off.
std::pair<int, int> actionsbuddy::cheerCell(int i, int n, int columns, int rows) {
    const int spacing = n <= 4 ? 8 : n <= 6 ? 5 : 3;
    int column = 2 + ((i + 1) / 2 - 1) * spacing;
    // A long line-up ends at the grid's last column rather than in another column's cells.
    if (columns > 0) column = std::min(column, columns);
    const int row = i % 2 == 1 ? 2 : rows;
    return {column, row};
}

ActionTable actionsbuddy::standard() {
    return {{"void", actVoid},          {"stay", actStayIdle},        {"move", actMove},
            {"eat", actEatFood},        {"dance", actDance},          {"create", actCreateBuddy},
            {"update", actUpdateBuddy}, {"cheer", actCheer},          {"dress", actDress},
            {"home", actGoToHome},      {"mini_block", actGoBlocker}, {"ai", actionAI},
            {"growtree", actGrowTree}};
}

// The empty callback replaces the one of the previous action, so nothing follows the running
// animation. State and animation stay as they are.
void actionsbuddy::actVoid(const ActionParams& p) {
    if (!p.buddy) return;
    p.buddy->metafteranim = [](const ActionParams&) {};
    p.buddy->metafteranim_params = {};
}

void actionsbuddy::actStayIdle(const ActionParams& p) {
    if (!p.buddy) return;
    buddy& b = *p.buddy;
    b.move_to.reset();
    b._normalMove.reset();
    // Starting at 8 or more makes every stay begin with a run of short idles.
    b.idleCounter = ctxOf(b).random(8, 16);
    b.state = "stay";
    b.setAnimation("idle_1");
    b.metafteranim = [](const ActionParams& ap) {
        ap.buddy->setAnimation(nextIdle(*ap.buddy, randomOf(*ap.buddy)));
    };
    b.metafteranim_params = {};
}

void actionsbuddy::actMove(const ActionParams& p) {
    if (!p.buddy) return;
    buddy& b = *p.buddy;
    stategrid* grid = ctxOf(b).grid();
    // An empty cell list ends the call even when a target is given; without this check the random
    // draw below would have no valid index.
    if (!grid || grid->valid_cell.empty()) return;
    const int target =
        p.target ? *p.target
                 : grid->valid_cell[static_cast<size_t>(
                       ctxOf(b).random(1, static_cast<int>(grid->valid_cell.size())) - 1)];
    b.p->generatePath(b, target, p.state.value_or("move"));
}

void actionsbuddy::actEatFood(const ActionParams& p) {
    if (!p.buddy) return;
    buddy& b = *p.buddy;
    hideBubble(b, "notshow");
    if (!b.item_target) {
        b.useAction("stay");
        return;
    }
    const eng::Point pile = b.item_target->point();
    stategrid* grid = ctxOf(b).grid();
    // At 100 units or less the buddy eats where it stands.
    if (grid && std::hypot(pile.x - b.group->x, pile.y - b.group->y) > 100) {
        // Walk to the cell above the pile; the arrival starts eating again.
        const ParamsZone& z = grid->paramsZone;
        // The pile's x includes the strip taken by the trees, so that width comes off before the
        // column is computed. With no trees, a left margin of 40 and cells 50 wide, x = 165 gives
        // 2.5, which rounds to column 3.
        const double slot = ctxOf(b).treeCount() * z.constWidthPix;
        int column = roundHalfUp((pile.x - slot - z.left_margin) / z.graph_px);
        int row = roundHalfUp((pile.y - z.top_margin) / z.graph_py);
        // The inner max keeps the upper bound at 1 or more, since std::clamp needs its bounds in
        // order.
        column = std::clamp(column, 1, std::max(1, z.count_x));
        row = std::clamp(row, 1, std::max(1, z.count_y));
        // Row 1 has no row above it, so there the walk ends in the pile's own row.
        if (row > 1) --row;
        b.useAction("move", {.target = b.p->getID(column, row), .state = "moveeat"});
        return;
    }
    b.state = "eat";
    b.setAnimation("eat");
    // The pile is checked again at each end of the eat animation, because it may have been emptied
    // or dropped as the target meanwhile.
    b.metafteranim = [](const ActionParams& ap) {
        buddy& e = *ap.buddy;
        if (e.item_target && e.item_target->current_value() > 0)
            e.setAnimation("eat");
        else
            e.useAction("stay");
    };
    b.metafteranim_params = {};
}

// Eats without a pile: there is no walk and no amount to check, and the animation repeats until
// another action replaces the callback.
void actionsbuddy::actEatBoosterFood(const ActionParams& p) {
    if (!p.buddy) return;
    buddy& b = *p.buddy;
    hideBubble(b, "notshow");
    b.dropTouch();
    b.move_to.reset();
    b._normalMove.reset();
    b.state = "eat";
    b.setAnimation("eat");
    b.metafteranim = [](const ActionParams& ap) { ap.buddy->setAnimation("eat"); };
    b.metafteranim_params = {};
}

void actionsbuddy::actDress(const ActionParams& p) {
    if (!p.buddy || !p.view || !p.img) return;
    buddy& b = *p.buddy;
    if (*p.view != "glasses" && *p.view != "hat_1") {
        eng::log("buddy: no cloth slot \"" + *p.view + "\" to dress");
        return;
    }
    BuddyContext& ctx = ctxOf(b);
    ctx.playSound("putDress");
    std::optional<std::string>* slot = b.params.dress.slot(*p.view);
    // Copied before the slot is overwritten, because the test further down needs the cloth that
    // was replaced.
    const std::optional<std::string> previous = *slot;
    *slot = *p.img;
    // Every slot's picture is made anew.
    b.iCosti.clear();
    b.shad.reset();
    if (b.anim) IhAnim::resetAnimationImages(*b.anim);
    // Stay installs the idle cycle first; run_down then replaces only its opening animation, so
    // the idles resume when it ends. In the other order stay would overwrite run_down at once.
    b.useAction("stay");
    b.setAnimation("run_down");

    const BuddyQuest quest = b.params.quest.value_or(BuddyQuest{});
    // Refers into the local copy `quest`, which lives to the end of the method. Without a quest
    // that copy is a default one.
    const std::optional<std::string>& wished = *p.view == "hat_1" ? quest.hat : quest.glasses;
    const bool bubbleNamedIt = b.bubble && b.bubble->feature && b.bubble->feature->img == *p.img;
    // A new interest follows if the bubble showed this very cloth, if the replaced cloth equals
    // the wished one (two unset values also count as equal), or if either cloth is a vip one.
    if (!(bubbleNamedIt || previous == wished || hasVip(previous) || hasVip(p.img))) return;
    if (b.bubble && b.bubble->state == "show") {
        hideBubble(b, "canshow");
        // The 200 ms leave time for the 50 ms shrink of the old bubble. The weak pointer covers a
        // buddy that is gone by then.
        std::weak_ptr<buddy> weak = b.self();
        timer_add(weak, 200, [weak] {
            if (auto d = weak.lock()) d->newinterest();
        });
    } else {
        b.newinterest();
    }
}

void actionsbuddy::actDance(const ActionParams& p) {
    if (!p.buddy) return;
    buddy& b = *p.buddy;
    // Interrupting create or update would replace the callbacks that finish them, and a running
    // dance is not restarted.
    if (b.state == "dance" || b.state == "create" || b.state == "tutorial" || b.state == "update")
        return;
    b.move_to.reset();
    b._normalMove.reset();
    b.state = "dance";
    danceOn(b, "dance_2");
}

void actionsbuddy::actCreateBuddy(const ActionParams& p) {
    if (!p.buddy) return;
    buddy& b = *p.buddy;
    b.state = "create";
    b.specialeffects();
    b.setAnimation("pok_up_in");
    // Each stage installs the callback of the next: pok_up_in, then pok_up_out, then stay.
    b.metafteranim = [](const ActionParams& ap) {
        buddy& c = *ap.buddy;
        c.setAnimation("pok_up_out");
        c.metafteranim = [](const ActionParams& last) { last.buddy->useAction("stay"); };
    };
    b.metafteranim_params = {};
}

void actionsbuddy::actUpdateBuddy(const ActionParams& p) {
    if (!p.buddy) return;
    buddy& b = *p.buddy;
    b.state = "update";
    hideBubble(b, "notshow");
    b.specialeffects();
    b.setAnimation("pok_up_in");
    // The look is exchanged between the two halves of the effect: the old animation is removed
    // when pok_up_in ends, and the new one starts with pok_up_out.
    b.metafteranim = [](const ActionParams& ap) {
        buddy& u = *ap.buddy;
        // The look of the new stage, built as the old one was, at the old one's speed.
        const double speed = u.anim ? u.anim->params.speed : 1;
        u.removeAnimation();
        u.iCosti.clear();
        u.shad.reset();
        AnimParams look = u.buddy_animparams;
        look.group = u.buddy_gp.get();
        look.speed = speed;
        u.anim = u.p->spawn().createAnimation(
            u.p->getDataAnimation(u.params.color, u.current_animation_position), look);
        u.setAnimation("pok_up_out");
        u.metafteranim = [](const ActionParams& last) {
            buddy& d = *last.buddy;
            // The table set aside during the change must be back before `useAction` is called
            // below.
            if (d.save_actions) {
                d.actions = std::move(d.save_actions);
                d.save_actions.reset();
            }
            if (d.item_target) {
                d.useAction("eat");
                return;
            }
            d.useAction("stay");
            // The update began by setting notshow, from which `show` would only count the request;
            // canshow lets it open the bubble at once.
            if (d.bubble) d.bubble->setState("canshow");
            if (d.params.level < 10) {
                if (d.p->bubblebuddy) d.p->bubblebuddy->show(d);
            } else {
                ctxOf(d).tutorialEvent({{"type", "buddyup"}});
            }
        };
        u.metafteranim_params = {};
    };
    b.metafteranim_params = {};
}

// A first call sends the buddy to its cheering place. A call while the timer still runs makes it
// dance instead, unless it is walking. Both ways start a new period of `kCheerMs`.
void actionsbuddy::actCheer(const ActionParams& p) {
    if (!p.buddy || !p.buddy->timercontrol) return;
    buddy& b = *p.buddy;
    controlbuddy& m = *b.p;
    hideBubble(b, "canshow");
    if (b.cheerTimer && b.cheerTimer->action) {
        b.timercontrol->stop(b.cheerTimer);
        if (b.state != "move") b.useAction("dance");
    } else {
        const auto& list = m.listbuddys;
        // Position in the list from 1; a buddy that is not in the list takes the last place.
        int i = static_cast<int>(list.size());
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].get() == &b) i = static_cast<int>(k) + 1;
        stategrid* grid = ctxOf(b).grid();
        const int columns = grid ? grid->paramsZone.count_x : 0;
        const int rows = grid ? grid->paramsZone.count_y : 1;
        const auto [column, row] = cheerCell(i, static_cast<int>(list.size()), columns, rows);
        b.useAction("move", {.target = m.getID(column, row)});
    }
    // The timer gives the behaviour tick back to the table the drum took it from, and only a
    // table that still walks belongs to a free buddy: pinning, leaving and a zone crossing take
    // `move` away. A lifted or morphing buddy has that table set aside; it gets the tick back
    // with it.
    std::weak_ptr<buddy> weak = b.self();
    // Held weakly so that the timer does not keep a discarded table alive.
    std::weak_ptr<ActionTable> changed = b.actions;
    b.cheerTimer = b.timercontrol->append(kCheerMs, [weak, changed](const std::any&) {
        auto c = weak.lock();
        auto table = changed.lock();
        if (!c || !table || table->find("move") == table->end()) return;
        (*table)["ai"] = actionAI;
        if (c->actions == table) c->useAction("stay");
    });
}

void actionsbuddy::actGoToHome(const ActionParams& p) {
    if (!p.buddy) return;
    buddy& b = *p.buddy;
    // Emptied in place, so a waiting cheer timer that watches this table finds no `move` and does
    // nothing.
    b.actions->clear();
    stategrid* grid = ctxOf(b).grid();
    if (grid && grid->built()) {
        const ParamsZone& z = grid->paramsZone;
        int target = 0;
        if (auto cell = grid->getPositionXYToGamefield(z.left_margin + z.graph_px, b.group->y,
                                                       false, true)) {
            target = cell->idcell;
        } else {
            // No cell was found, so the row comes from the height: with a top margin of 100 and
            // cells 50 high, y = 230 gives 2.6 and so row 3.
            const int row =
                std::clamp(static_cast<int>(std::ceil((b.group->y - z.top_margin) / z.graph_py)), 1,
                           std::max(1, z.count_y));
            target = b.p->getID(1, row);
        }
        // Called directly because the table, and `move` with it, has just been cleared.
        actMove({.buddy = p.buddy, .target = target, .state = "gohome"});
        if (b.move_to && !b.move_to->empty()) {
            const MoveTarget last = b.move_to->back();
            // Shifts the end of the path 220 units left of the first column, so the walk does not
            // stop inside the grid.
            b.move_to->back() = MoveTarget(last.x - 220, last.y);
        }
    }
    // Set even when there was no grid or no path.
    b.homeRun = true;
    b.death = true;
}

// The state is neither stay nor dance, so `actionAI` starts nothing while this dance runs.
void actionsbuddy::actGrowTree(const ActionParams& p) {
    if (!p.buddy) return;
    p.buddy->state = "grow_tree";
    danceOn(*p.buddy, "dance_1");
}

void actionsbuddy::actGoBlocker(const ActionParams& p) {
    if (!p.buddy) return;
    p.buddy->state = "blocker";
    danceOn(*p.buddy, "dance_1");
}

void actionsbuddy::actionAI(const ActionParams& p) {
    if (!p.buddy) return;
    buddy& b = *p.buddy;
    BuddyContext& ctx = ctxOf(b);
    if (ctx.tutorialStep() > 4 && b.bubble) ++b.bubble->timeShow;
    // One draw serves both chances below. They are thresholds to exceed: a `chanceMove` of 70 lets
    // a buddy wander on 71 to 100, so a higher value means less often.
    const int r = ctx.random(1, 100);
    if (b.state != "stay" && b.state != "dance") return;
    if (b.awish == "eat" && (b.item_target || b.findFood())) {
        b.useAction("eat", p);
        return;
    }
    // `create` starts the count at 1 to 16, so a first bubble needs between 2 and 17 counted
    // ticks.
    if (r > b.chanceBubble && b.bubble && b.bubble->timeShow >= 18) {
        if (b.state == "dance" && b.awish == "blocker")
            b.bubble->timeShow = 0;
        else if (b.p->bubblebuddy)
            b.p->bubblebuddy->show(b);
    }
    // Read after the call to `show`, so a bubble opened in this tick already keeps the buddy in
    // place.
    const bool bubbleShown = b.bubble && b.bubble->state == "show";
    if (b.state == "stay" && !b.item_target && !b.move_to && !bubbleShown && r > b.chanceMove)
        b.useAction("move");
}

}  // namespace ql
