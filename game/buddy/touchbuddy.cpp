/*
 * Turns the touch events of one buddy into either a short tap or a drag. A touch start stops the
 * walk and starts a hold timer; the timer or enough finger travel lifts the buddy, and the release
 * ends in a tap or a drop, depending on whether the timer is still pending. The listener, the
 * timer and the frame update share one Touch record, which carries the latest finger point. While
 * lifted, the buddy has a reduced action table, and its real one waits in `save_actions` until the
 * drop.
 */
#include "game/buddy/touchbuddy.h"

#include <cmath>

#include "engine/runtime/engine.h"
#include "game/buddy/controlbuddy.h"
#include "game/drag_control.h"
#include "game/interface.h"
#include "game/reach.h"
#include "game/smart_finger.h"
#include "game/stategrid.h"
#include "game/views/fieldscroll.h"

namespace ql {

// The listener lives in the buddy's own group, so it holds the buddy weakly; a strong pointer
// would be a cycle that keeps both alive. `this` is captured raw, so this object must outlive the
// listener.
void touchbuddy::append(const std::shared_ptr<buddy>& b) {
    if (!b || !b->buddy_gp) return;
    auto t = std::make_shared<Touch>();
    std::weak_ptr<buddy> weak = b;
    const int id = b->buddy_gp->addTouchListener([this, weak, t](eng::TouchEvent& e) {
        auto s = weak.lock();
        return s ? dragdrop(*s, t, e) : true;
    });
    std::weak_ptr<eng::Group> gp = b->buddy_gp;
    // Removing the touch also ends a drag in progress, because the frame update would otherwise go
    // on moving the buddy.
    b->removeTouch = [gp, id, t] {
        if (auto g = gp.lock()) g->removeListener(id);
        if (t->dropDragBuddy) enterframe_remove(t->dropDragBuddy);
    };
}

// A timer that still holds its action counts as not yet fired or stopped. This alone tells a tap
// from a drag at the release.
bool touchbuddy::holdPending(const Touch& t) { return t.keepTimer && t.keepTimer->action; }

bool touchbuddy::dragdrop(buddy& b, const std::shared_ptr<Touch>& touch, eng::TouchEvent& e) {
    Touch& t = *touch;
    if (b.state == "create" || b.state == "update") return true;
    eng::Engine* engine = eng::Engine::exists() ? &eng::Engine::current() : nullptr;
    switch (e.phase) {
        case eng::TouchPhase::Began: {
            t.focus = true;
            tap(b, t, e.x, e.y);
            if (engine) engine->setFocus(b.buddy_gp.get(), e.id);
            std::weak_ptr<buddy> weak = b.self();
            if (b.timercontrol)
                t.keepTimer = b.timercontrol->append(kHoldMs, [this, weak, touch](const std::any&) {
                    if (auto s = weak.lock()) tapfly(*s, touch);
                });
            break;
        }
        // Each axis is compared separately, and the test uses the stored point. With a start at x
        // 100, an event at 140 still compares 100 with 100 and only stores 140; the next event
        // finds 40 > 36 and lifts the buddy. A diagonal move of 30 by 30 does not lift it.
        case eng::TouchPhase::Moved:
            if (!t.focus) break;
            // Measured on the point the previous event stored.
            if (holdPending(t) && (std::abs(t.ddX - t.xStart) > kMoveUnits ||
                                   std::abs(t.ddY - t.yStart) > kMoveUnits)) {
                // The timer is stopped before the lift, so that it cannot lift the buddy a second
                // time.
                b.timercontrol->stop(t.keepTimer);
                tapfly(b, touch);
            }
            t.ddX = e.x;
            t.ddY = e.y;
            break;
        // A cancelled touch ends like a released one, so a lifted buddy is put down in both cases.
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled:
            if (t.focus) {
                t.focus = false;
                if (holdPending(t))
                    tapstay(b, t);
                else
                    taplower(b, t);
            }
            if (engine) engine->setFocus(nullptr, e.id);
            break;
    }
    return true;
}

// Both the waypoints and the step in progress are dropped, so the buddy stands still from the
// first contact, before it is known whether this is a tap or a drag.
void touchbuddy::tap(buddy& b, Touch& t, double x, double y) {
    b.move_to.reset();
    b._normalMove.reset();
    auto* hud = reach(R().interface);
    if (hud) hud->hideBotMenu();
    scroll_to_max_right();
    t.xStart = t.ddX = x;
    t.yStart = t.ddY = y;
    // The HUD's strip of the wished item scrolls to it.
    auto scrollStrip = [hud](const std::string& strip, const std::string& item) {
        if (!hud) return;
        if (auto s = hud->strip(strip)) s->scroll(item);
    };
    if (b.bubble && b.bubble->feature) {
        if (b.awish == "eat") scrollStrip("food", b.bubble->feature->img);
        if (b.awish == "dress") scrollStrip("cloth", b.bubble->feature->img);
    }
}

void touchbuddy::tapstay(buddy& b, Touch& t) {
    if (!b.p) return;
    BuddyContext& ctx = b.p->context();
    ctx.playSound("clickPok");
    // The finger is up, so the pending hold must not lift the buddy afterwards.
    if (b.timercontrol) b.timercontrol->stop(t.keepTimer);
    if (b.animName() != "idle_5") {
        b.useAction("stay");
        b.setAnimation("idle_5");
    }
    ctx.pushEventPlayer("pip: tap" + b.params.color);
    if (b.p->bubblebuddy) b.p->bubblebuddy->show(b);
}

// Reached from the hold timer or from finger travel. The buddy changes to the front layer first
// and is then placed at the last stored finger point.
void touchbuddy::tapfly(buddy& b, const std::shared_ptr<Touch>& touch) {
    Touch& t = *touch;
    if (!b.p) return;
    BuddyContext& ctx = b.p->context();
    if (auto* hints = reach(R().smart_finger)) hints->controller();
    ctx.playSound("takepok");
    b.item_target.reset();
    b.appendFrontgroup();
    if (b.p->bubblebuddy) b.p->bubblebuddy->hide(b, "notshow");
    // With only `stay` left in the table, code that asks for `ai`, `dance`, `dress` or `move`
    // passes over the dragged buddy. The full table must come back at the drop.
    b.save_actions = b.actions;
    b.actions = std::make_shared<ActionTable>();
    if (auto stay = b.save_actions->find("stay"); stay != b.save_actions->end())
        (*b.actions)["stay"] = stay->second;
    b.useAction("stay");
    b.setPosition(t.ddX, t.ddY);
    if (t.dropDragBuddy) enterframe_remove(t.dropDragBuddy);
    std::weak_ptr<buddy> weak = b.self();
    t.dropDragBuddy = enterframe_add(weak, [weak, touch](const eng::FrameEvent&) {
        if (auto s = weak.lock()) s->setPosition(touch->ddX, touch->ddY);
    });
    // Set after `stay` has run, so that the state of the drag is the one that remains.
    b.state = "fly";
    b.move_to.reset();
    b._normalMove.reset();
    drag_control* dc = reach(R().dc);
    if (dc) dc->show_drag(&b);
    ctx.tutorialEvent({{"type", "takebuddy"}});
    ctx.pushEventPlayer("pip: drag " + b.params.color);
}

void touchbuddy::taplower(buddy& b, Touch& t) {
    if (!b.p) return;
    BuddyContext& ctx = b.p->context();
    ctx.pushEventPlayer("pip: drop " + b.params.color);
    if (auto* hints = reach(R().smart_finger)) hints->controller();
    // The full actions return before the drop targets are asked, so a target that accepts the
    // buddy can use them.
    if (b.save_actions) {
        b.actions = b.save_actions;
        b.save_actions.reset();
    }
    if (b.bubble) b.bubble->setState("canshow");
    if (t.dropDragBuddy) {
        // Following stops before the drop, or the next frame would pull the buddy back to the
        // finger.
        enterframe_remove(t.dropDragBuddy);
        t.dropDragBuddy.reset();
    }
    ctx.playSound("putall");
    // The drop targets read the release point through the layer the buddy hangs in while
    // dragged: back in the scrolled meadow first, it would be off by the scroll.
    drag_control* dc = reach(R().dc);
    const bool taken = dc && dc->drop_drag(&b);
    b.appendPokgroup();
    if (taken) {
        ctx.vibrate("light");
        return;
    }
    // The release point relative to the meadow, which the touch start scrolled into view.
    if (const stategrid* grid = ctx.grid()) {
        // Not taken by a target, the buddy snaps to the point of the nearest valid cell; if there
        // is none, it stays where it was released.
        if (auto cell = grid->getNearestValidCellGrid(b.group->x, b.group->y)) {
            const eng::Point at = b.p->cellPoint(cell->x, cell->y);
            b.setPosition(at.x, at.y);
        }
    }
    b.useAction("stay");
    ctx.tutorialEvent({{"type", "putbuddy"}});
}

}  // namespace ql
