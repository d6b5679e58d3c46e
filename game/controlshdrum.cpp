/*
 * Recounts the live drum taps on each frame and moves the drum and the forest back button in and
 * out of the corner. The string `state` names what is shown or on its way in; `show` and `hide`
 * change it before they start a slide, so calls made meanwhile already see the new target. A swap
 * is chained: the old object slides out, and its completion starts the new one. Callbacks that may
 * outlive the controller hold a weak reference to `alive_` and check it before touching `this`.
 */
#include "game/controlshdrum.h"

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/reach.h"

namespace ql {

namespace {

const eng::Json* training() {
    if (!hasRegistry()) return nullptr;
    return eng::getObject(gameSettings(), "training");
}

}  // namespace

// The hidden place lies 360 units right of and 370 below the shown one. Without an engine the area
// is taken as 768 x 1136, which gives x 778 shown and 1138 hidden, y 1136 shown and 1506 hidden.
controlshdrum::controlshdrum() {
    double right = 768, bottom = 1136;
    if (eng::Engine::exists()) {
        const auto& s = eng::Engine::current().screen();
        right = s.visibleWidth + getXOffset();
        bottom = s.visibleHeight + getYOffset();
    }
    params_drummers.push_back({-30, 1, right + 10, right + 370, bottom, bottom + 370});
}

void controlshdrum::init(const Params& params) {
    drum_.init();
    // Gives `state` a value, which makes `initialised` true; until then `show` and `hide` do
    // nothing.
    state = "null";
    btnback = params.btn;
    flagpointbtn = false;
    play = false;
    drummers.clear();
    // The list is copied because `setImgDrummer` needs it after this call, when the caller's list
    // may be gone.
    sheets_ = params.sheets ? std::make_shared<sheetList>(*params.sheets) : nullptr;
    for (const DrumPlacement& p : params_drummers) {
        DrumPtr d =
            drum_.createDrummer({.sheets = params.sheets, .group = params.drummer_group.get()});
        d->rotation = p.rotation;
        d->xScale = p.scale_x;
        d->xStart = p.x_start;
        d->yStart = p.y_start;
        d->xEnd = p.x_end;
        d->yEnd = p.y_end;
        // The drum starts at its hidden place, in keeping with the "null" state.
        d->x = p.x_end;
        d->y = p.y_end;
        drummers.push_back(d);
    }
    frame_ =
        enterframe_add(std::weak_ptr<bool>(alive_), [this](const eng::FrameEvent& e) { frame(e); });
}

void controlshdrum::frame(const eng::FrameEvent& e) {
    count_taps = 0;
    for (const DrumPtr& d : drummers) {
        auto& taps = d->taps;
        // Walks from the back so that an erase does not shift entries still to be visited.
        for (size_t i = taps.size(); i-- > 0;) {
            if (!taps[i]) {
                // A new tap arrives without a time and gets its expiry here, 1000 ms from this
                // frame. It counts at once, and is dropped in the first frame whose time is past
                // the expiry. Four live taps give a speed of 48 / 10 + 1 = 5 in whole numbers.
                taps[i] = e.time + 1000;
            } else if (*taps[i] < e.time) {
                taps.erase(taps.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        count_taps += static_cast<int>(taps.size());
    }
}

bool controlshdrum::growWithTutorial() const {
    if (auto tree = links.tree.lock()) return tree->GrowWithTutorial();
    // Without a tree module: its rule on the tutorial state.
    const eng::Json* t = training();
    if (!t) return false;
    if (eng::getBool(*t, "trainComplete").value_or(false)) return true;
    const double step = eng::getNumber(*t, "numberTrain").value_or(0);
    // Steps 5 to 7 are refused here; `show` has its own exception for 6 and 7.
    return step == 4 || step > 7;
}

bool controlshdrum::treeGrowing() const {
    auto tree = links.tree.lock();
    return tree && tree->isGrowing();
}

void controlshdrum::cancel(const std::string& obj) {
    if (!eng::Engine::exists()) return;
    auto& tr = eng::Engine::current().transitions();
    if (obj == "drummer") {
        for (const DrumPtr& d : drummers) tr.cancel(d.get());
    } else if (obj == "btnback" && btnback.obj) {
        tr.cancel(btnback.obj.get());
    }
}

void controlshdrum::slideIn(const std::string& obj) {
    if (!eng::Engine::exists()) return;
    auto& tr = eng::Engine::current().transitions();
    if (obj == "drummer") {
        for (const DrumPtr& d : drummers) {
            eng::TransitionParams p;
            p.time = 400;
            p.easing = eng::easing::inQuint;
            p.props.x = d->xStart;
            p.props.y = d->yStart;
            tr.to(d, std::move(p));
        }
    } else if (btnback.obj) {
        eng::TransitionParams p;
        p.time = 400;
        p.easing = eng::easing::outQuint;
        p.props.x = btnback.xStart;
        tr.to(btnback.obj, std::move(p));
    }
}

void controlshdrum::slideOut(const std::string& obj, double ms, std::function<void()> done) {
    if (!eng::Engine::exists()) return;
    auto& tr = eng::Engine::current().transitions();
    // The drums share one callback, so the first slide to finish runs it and the others find it
    // empty.
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    auto fire = [once](eng::DisplayObject*) {
        if (*once) {
            // Moved out and cleared before the call, so that it cannot run a second time, even if
            // it leads back here.
            auto f = std::move(*once);
            *once = nullptr;
            f();
        }
    };
    if (obj == "drummer") {
        for (const DrumPtr& d : drummers) {
            eng::TransitionParams p;
            p.time = ms;
            p.easing = eng::easing::inQuint;
            p.props.x = d->xEnd;
            p.props.y = d->yEnd;
            p.onComplete = fire;
            tr.to(d, std::move(p));
        }
    } else if (btnback.obj) {
        eng::TransitionParams p;
        p.time = ms;
        p.easing = eng::easing::inQuint;
        p.props.x = btnback.xEnd;
        p.onComplete = fire;
        tr.to(btnback.obj, std::move(p));
    }
}

void controlshdrum::show(const std::string& obj) {
    if (!initialised() || (obj != "drummer" && obj != "btnback")) return;
    if (*state == obj || flagpointbtn) return;
    double step = 0;
    if (const eng::Json* t = training()) step = eng::getNumber(*t, "numberTrain").value_or(0);
    // When the tree rule says no, showing still passes from step 6 on while no tree grows. With no
    // training record the step is 0, so that exception does not apply.
    if (!growWithTutorial() && (step < 6 || treeGrowing())) return;

    const std::string shown = *state;
    state = obj;
    if (shown == "null") {
        cancel(obj);
        slideIn(obj);
        return;
    }
    // Stops slides still running on either object, so that an older one does not compete for the
    // same position.
    cancel(obj);
    cancel(shown);
    slideOut(shown, 400, [this, obj, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) slideIn(obj);
    });
}

void controlshdrum::hide(const std::string& obj, std::function<void()> callback) {
    // Hiding something that is not the current `state` does nothing, and its callback is dropped
    // without being called.
    if (!initialised() || *state != obj) return;
    cancel(obj);
    // Set before the slide so that a `show` made from the callback finds "null" and slides in
    // straight away.
    state = "null";
    // Only the drum's slide reports its end.
    slideOut(obj, 300, obj == "drummer" ? std::move(callback) : std::function<void()>{});
}

void controlshdrum::setImgDrummer(int /*level*/) {
    // The picture is changed between the 300 ms slide out and the 400 ms slide in, while the drum
    // is off screen. The final `show` passes through its usual gates again, so the drum returns
    // only if they allow it.
    hide("drummer", [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        for (const DrumPtr& d : drummers)
            if (sheets_) drum_.setPicture(*d, *sheets_);
        show("drummer");
    });
}

// Leaves `state`, the drums and their positions as they are; only the sound, the drum timers and
// the `play` flag are reset.
void controlshdrum::clean() {
    drum_.stopSound();
    for (const DrumPtr& d : drummers) d->timerAP.reset();
    play = false;
}

}  // namespace ql
