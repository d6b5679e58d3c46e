/*
 * Turns touches on the field into movement of three layers and swaps the back button with the drum
 * as the view enters or leaves the forest. A touch sets only a target, needX, or a fling speed;
 * drawFrame does the moving, and cursorFocus tells it which of the two to follow. gameWindowFocus
 * records whether the view still belongs to the current spot, which decides between the rubber
 * band and full following. Positions run from rightEnd(), zero or negative, up to 0. The object
 * must be owned by a shared_ptr before init, since its callbacks rest on weak_from_this().
 */
#include "game/views/fieldscroll.h"

#include <algorithm>
#include <cmath>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/controlshdrum.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/interface.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/saveread.h"

namespace ql {

namespace {
// Held weakly, so this global does not keep a finished scene's scrolling alive; once it is gone,
// the free functions below do nothing.
std::weak_ptr<fieldscroll>& current() {
    static std::weak_ptr<fieldscroll> scroll;
    return scroll;
}

// The tutorial step (`numberTrain` of `training`): 0 without a tutorial record; 9 (finished)
// without a game data module.
int tutorialStep() {
    if (!R().GD) return 9;
    const eng::Json* t = eng::getObject(R().GD->settings, "training");
    return t ? savedInt(*t, "numberTrain", "settings.training.numberTrain", 0, kSavedCountMax, 0)
             : 0;
}
}  // namespace

std::shared_ptr<fieldscroll> currentFieldScroll() { return current().lock(); }
void setCurrentFieldScroll(const std::shared_ptr<fieldscroll>& scroll) { current() = scroll; }

void scrollToEnd() {
    if (auto s = currentFieldScroll()) s->scrollToEnd();
}

void scroll_to_max_right() {
    if (auto s = currentFieldScroll()) s->scroll_to_max_right();
}

double fieldscroll::rightEnd() const {
    if (!p_.glade_group) return 0;
    const double width = p_.glade_group->contentBounds().width();
    // Strips 2000 wide in a window of 772 give -1228. Strips narrower than the window would give a
    // positive value, so the minimum holds the range at 0.
    return std::min(0.0, -(width - p_.window));
}

double fieldscroll::x() const { return p_.scrollGroup ? p_.scrollGroup->x : 0; }

// Leaves the first plan alone; a caller that needs all three layers in step uses set_x_scroll.
void fieldscroll::setBoth(double x) {
    if (p_.scrollGroup) p_.scrollGroup->x = x;
    if (p_.scrollInterface) p_.scrollInterface->x = x;
}

void fieldscroll::set_x_scroll(double x) {
    setBoth(x);
    if (p_.bg_1_plan) p_.bg_1_plan->x = paramsfone.speedonebg * x;
}

void fieldscroll::init(const FieldScrollParams& params) {
    p_ = params;
    auto& e = eng::Engine::current();
    const auto& s = e.screen();
    const int step = tutorialStep();
    if (step != 0) {
        // The strips must already be in glade_group here, because the starting position comes from
        // their width.
        setBoth(rightEnd());
    } else if (p_.front_group) {
        // The tutorial's first step starts on the oldest strips, out of a black cover.
        auto cover = std::make_shared<eng::Rect>(s.visibleWidth, s.visibleHeight);
        cover->setFillColor(0, 0, 0);
        cover->anchorX = cover->anchorY = 0;
        cover->x = getXOffset();
        cover->y = getYOffset();
        p_.front_group->insert(cover);
        eng::TransitionParams t;
        t.delay = 800;
        t.time = 400;
        t.props.alpha = 0;
        t.onComplete = [](eng::DisplayObject* o) {
            if (o) o->removeSelf();
        };
        e.transitions().to(cover, t);
    }
    // Target and position start equal, so the first frames have no distance to cover.
    x_start_group = needX = x();
    if (p_.bg_1_plan) {
        p_.bg_1_plan->y = getYOffset() + s.visibleHeight + 4;
        p_.bg_1_plan->x = paramsfone.speedonebg * x();
    }

    // The back button waits hidden beyond the right edge.
    if (p_.front_group && R().ih && p_.sheets) {
        if (auto img = R().ih->findInSheets("btn_back", *p_.sheets, 0, 0, p_.front_group.get())) {
            // The button's closure holds the scroll weakly: backscroll keeps the button, so a
            // strong reference would make a cycle.
            std::weak_ptr<fieldscroll> self = weak_from_this();
            newButtonFromElement({.btn = img, .onRelease = [self](const eng::TouchEvent&) {
                                      if (auto me = self.lock()) me->scrollToEnd();
                                  }});
            const double w = img->width(), h = img->height();
            // With a button 100 wide, a visible width of 768 and no offset, the centre is 698 when
            // shown and 868 when hidden, which puts the hidden left edge 50 past the screen.
            xStart = s.visibleWidth + getXOffset() - w / 2 - 20;
            xEnd = s.visibleWidth + getXOffset() + w;
            img->x = xEnd;
            img->y = getYOffset() + s.visibleHeight - h - 220 + h / 2;
            img->name = "backscroll";
            backscroll = img;
        }
    }
    if (p_.blockwindow) {
        blocker = ImgHelper::getBlockFullScreenRect(p_.blockwindow.get());
        if (blocker) blocker->isVisible = false;
    }
    if (p_.scrollGroup) {
        std::weak_ptr<fieldscroll> self = weak_from_this();
        p_.scrollGroup->addTouchListener([self](eng::TouchEvent& ev) {
            auto me = self.lock();
            return me ? me->touchScroll(ev) : false;
        });
    }
}

bool fieldscroll::frameRegistered() const { return frame_ && enterframe_find(frame_); }

void fieldscroll::removeFrame() {
    if (frame_) enterframe_remove(frame_);
}

// Reuses one handler object, and removing it before adding keeps a single registration when a
// touch lands while the field is still moving.
void fieldscroll::setFrame() {
    if (!frame_) {
        std::weak_ptr<fieldscroll> self = weak_from_this();
        frame_ = std::make_shared<EnterFrame>();
        frame_->fn = [self](const eng::FrameEvent& e) {
            if (auto me = self.lock()) me->drawFrame(e);
        };
    }
    removeFrame();
    enterframe_add(frame_);
    // Also halts a fling in progress, since drawFrame now takes its follow branch.
    paramsfone.cursorFocus = true;
}

void fieldscroll::visibleBtnBack() {
    // checkBackButton calls this on nearly every moving frame; the state test lets the drum change
    // and the event happen once per crossing.
    if (state != "invisible") return;
    state = "visible";
    if (auto* drum = reach(R().controlshdrum)) {
        drum->show("btnback");
        drum->flagpointbtn = true;
    }
    pushEventPlayer("forest: entry");
}

void fieldscroll::invisibleBtnBack() {
    if (state != "visible") return;
    state = "invisible";
    if (auto* drum = reach(R().controlshdrum)) {
        drum->flagpointbtn = false;
        drum->show("drummer");
    }
    pushEventPlayer("forest: exit");
}

void fieldscroll::checkBackButton() {
    // With R at -1228 the button appears once x is above -1128, and at -1128 or below the drum
    // returns.
    if (x() > rightEnd() + kForestPast)
        visibleBtnBack();
    else
        invisibleBtnBack();
}

double fieldscroll::generateSpeedScroll(double dx, double dt) {
    // Written as a negation so that NaN is caught as well as zero and negative times.
    if (!(dt > 0)) return 0;
    // A shift of -90 in 150 ms gives -0.6; 300 in 100 ms would give 3 and is cut to 2.
    return std::clamp(dx / dt, -2.0, 2.0);
}

bool fieldscroll::touchScroll(eng::TouchEvent& e) {
    if (tutorialStep() == 0) return false;
    auto& engine = eng::Engine::current();
    // A touch handed over by appendTouch arrives here without a Began, so its time starts at the
    // first event seen, while its shift still counts from where the finger went down.
    if (!gestureStart_.contains(e.id)) gestureStart_[e.id] = e.time;
    const double shift = e.x - e.xStart;
    const double dx = std::abs(shift);
    switch (e.phase) {
        case eng::TouchPhase::Began:
            setFrame();
            x_start_group = x();
            engine.setFocus(p_.scrollGroup.get(), e.id);
            if (auto* hud = reach(R().interface)) hud->hideBotMenu();
            break;
        case eng::TouchPhase::Moved:
            if (dx > porog) {
                // From the spot, a shift of 100 moves the target by 50, and one of 141 moves it by
                // the full 141. The flag then stays false, so drawing back to 120 still follows in
                // full until the field reaches its right end again.
                if (dx > kFollowPast || !paramsfone.gameWindowFocus) {
                    paramsfone.gameWindowFocus = false;
                    needX = x_start_group + shift;
                } else {
                    needX = x_start_group + shift / 2;
                }
            }
            break;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled: {
            engine.setFocus(nullptr, e.id);
            const double lasted = e.time - gestureStart_[e.id];
            gestureStart_.erase(e.id);
            // The first inertia step measures its elapsed time from the release.
            paramsfone.speedScroll.prevTime = e.time;
            // Still on the spot: the band snaps back, and a touch that never moved takes this path
            // too.
            if (paramsfone.gameWindowFocus) {
                scrollToEnd();
            } else if (lasted < kFlingMs) {
                // The frame handler stays registered, because it now has to run the inertia.
                paramsfone.cursorFocus = false;
                paramsfone.speedScroll.speed = generateSpeedScroll(shift, lasted);
            } else {
                // A slow release stops the field where it stands, even if it had not yet caught up
                // with needX.
                removeFrame();
            }
            break;
        }
    }
    return true;
}

void fieldscroll::drawFrame(const eng::FrameEvent& e) {
    // This local R hides the global R() within the function.
    const double R = rightEnd();
    if (paramsfone.cursorFocus) {
        if (needX == x()) return;
        // A target past either end puts the field on that end at once, without the per-frame cap.
        // Reaching the right end also ties the view to the spot again, so the next drag starts as
        // a rubber band.
        if (needX < R) {
            set_x_scroll(R);
            needX = R;
            paramsfone.gameWindowFocus = true;
            invisibleBtnBack();
            return;
        }
        if (needX > 0) {
            set_x_scroll(0);
            needX = 0;
        } else {
            const double rest = needX - x();
            // A distance of 75 is covered in steps of 30, 30 and 15; the last one lands on needX
            // itself.
            set_x_scroll(std::abs(rest) <= kStepMax ? needX : x() + std::copysign(kStepMax, rest));
        }
        checkBackButton();
        return;
    }

    // Inertia of a fling.
    double speed = paramsfone.speedScroll.speed.value_or(0);
    // The handler is removed but this call still runs on, with a step of zero.
    if (std::abs(speed) < 0.01) {
        speed = 0;
        removeFrame();
    }
    const double elapsed = e.time - paramsfone.speedScroll.prevTime.value_or(e.time);
    paramsfone.speedScroll.prevTime = e.time;
    // Decay counts frames, not time: from 2 units per ms the speed falls below 0.01 after about
    // 187 frames. A 16 ms frame at the start moves 2 * 0.972 * 16, about 31 units.
    speed *= kDecay;
    paramsfone.speedScroll.speed = speed;
    const double step = speed * elapsed;
    if (x() + step > 0) {
        set_x_scroll(0);
        paramsfone.speedScroll.speed = 0;
        needX = 0;
        removeFrame();
        return;
    }
    if (x() + step < R) {
        set_x_scroll(R);
        paramsfone.speedScroll.speed = 0;
        paramsfone.gameWindowFocus = true;
        invisibleBtnBack();
        needX = R;
        removeFrame();
        return;
    }
    set_x_scroll(x() + step);
    // Keeps the target on the field during inertia, so that a touch switching back to follow mode
    // does not pull it to an old target.
    needX = x();
    checkBackButton();
}

void fieldscroll::scrollToEnd() {
    auto& e = eng::Engine::current();
    const double R = rightEnd();
    if (blocker) blocker->isVisible = true;
    // From inside the forest the return takes a second; the short rubber band needs only a tenth
    // of that.
    const double time = x() > R + kForestPast ? 1000 : 100;
    std::weak_ptr<fieldscroll> self = weak_from_this();
    auto move = [&](const std::shared_ptr<eng::Group>& g, double to, bool last) {
        if (!g) return;
        // Drops a movement already running on the group, so repeated calls do not compete for its
        // x.
        e.transitions().cancel(g.get());
        eng::TransitionParams t;
        t.time = time;
        t.easing = eng::easing::inOutQuint;
        t.props.x = to;
        // Only the field's own transition carries the completion, so the cleanup runs once for the
        // three layers.
        if (last)
            t.onComplete = [self](eng::DisplayObject*) {
                auto me = self.lock();
                if (!me) return;
                me->returning_ = false;
                if (me->blocker) me->blocker->isVisible = false;
                me->setBoth(me->x());
                me->invisibleBtnBack();
            };
        e.transitions().to(g, t);
    };
    returning_ = true;
    move(p_.scrollInterface, R, false);
    move(p_.bg_1_plan, paramsfone.speedonebg * R, false);
    move(p_.scrollGroup, R, true);
    // Without a field group no completion would come to clear the flag.
    if (!p_.scrollGroup) returning_ = false;
    // drawFrame would otherwise write x against the running transition.
    removeFrame();
    paramsfone.speedScroll.speed = 0;
    needX = R;
    paramsfone.gameWindowFocus = true;
}

void fieldscroll::scroll_to_max_right() {
    // At the right end already, this avoids raising the blocker for a movement of no length.
    if (x() > rightEnd()) scrollToEnd();
}

void fieldscroll::appendTouch(const std::shared_ptr<eng::DisplayObject>& object,
                              std::function<void()> onTap) {
    if (!object) return;
    struct TouchState {
        std::optional<double> timerTimeout;
        bool focused = false;
        double sx = 0, sy = 0;
    };
    // Shared, so that copies of the listener work on the same touch state.
    auto st = std::make_shared<TouchState>();
    std::weak_ptr<fieldscroll> self = weak_from_this();
    std::weak_ptr<eng::DisplayObject> weakObj = object;
    object->addTouchListener([self, weakObj, st, onTap = std::move(onTap)](eng::TouchEvent& e) {
        auto me = self.lock();
        auto obj = weakObj.lock();
        if (!me || !obj) return false;
        // After a tap at time 10000 the object ignores touches up to and including 15000. Turning
        // into a drag does not start this lock.
        if (st->timerTimeout && !(e.time > *st->timerTimeout + kTapLockMs)) return false;
        auto& engine = eng::Engine::current();
        switch (e.phase) {
            case eng::TouchPhase::Began:
                engine.setFocus(obj.get(), e.id);
                st->sx = e.x;
                st->sy = e.y;
                st->focused = true;
                return true;
            case eng::TouchPhase::Moved:
                if (!st->focused) return false;
                // Each axis is tested by itself, so a move of 20 both across and down still counts
                // as a tap.
                if (std::abs(e.x - st->sx) > kObjectSlop || std::abs(e.y - st->sy) > kObjectSlop) {
                    // From here on the touch drags the field.
                    st->focused = false;
                    // touchScroll gets no Began for this touch, so the frame handler and the
                    // starting position are set here before its first Moved.
                    engine.setFocus(me->p_.scrollGroup.get(), e.id);
                    me->setFrame();
                    me->x_start_group = me->x();
                    return false;
                }
                return true;
            case eng::TouchPhase::Ended:
            case eng::TouchPhase::Cancelled:
                if (!st->focused) return false;
                st->focused = false;
                // Lock and focus are settled before onTap, so code run by the tap finds the object
                // already locked.
                st->timerTimeout = e.time;
                engine.setFocus(nullptr, e.id);
                if (onTap) onTap();
                return true;
        }
        return false;
    });
}

}  // namespace ql
