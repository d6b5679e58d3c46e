/*
 * Drives one skeletal pointing hand as a chain of animation clips. A public call starts a clip
 * through `play` and leaves the follow-up in `voidanim`, which `completed` runs when the clip
 * ends. A drag cycles through `slideBegin`, a per-frame `slideFollow` along `traject`, and `hide`,
 * which leads back to `slideBegin` until `stop_move` cuts the chain. `init` must run first, on an
 * object held by a shared_ptr, since the clip and frame callbacks reach it through weak pointers.
 */
#include "game/helper/helphand.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/toolkit_support.h"

namespace ql {

void helphand::init(const InitParams& params) {
    stopFollow();
    gr_int_ = params.gr_int;
    gr_game_ = params.gr_game;
    voidanim = {};
    state.reset();
    slideStart.reset();
    group_hand = eng::newGroup(params.gr_game.get());

    ImgHelper& ih = tk::ih();
    AnimParams p;
    p.group = group_hand.get();
    p.sheet_list = params.sheets ? params.sheets : std::make_shared<sheetList>();
    p.skin = "default";
    p.animation = "h_out";
    p.loop = false;
    p.speed = 1;
    // Weak, because the hand holds the animation: a strong pointer here would keep both alive for
    // good.
    std::weak_ptr<helphand> weak = weak_from_this();
    p.onComplete = [weak](int, int) {
        if (auto self = weak.lock()) self->completed();
    };
    anim_hand =
        ih.setAnimationFromData(ih.getAnimationData("res/animations/hand.json"), std::move(p));
    group_hand->alpha = 0;
    // Set by hand, as this clip did not go through `play`; `hide_show` reads it to know the hand
    // is out of sight.
    animname = "h_out";
}

// Runs a copy, so an action can assign `voidanim` without destroying itself. The action stays
// installed and runs at the next completion too, unless it replaces or clears it.
void helphand::completed() {
    // The action may set the next one.
    if (auto action = voidanim) action();
}

void helphand::play(const std::string& name, bool loop) {
    animname = name;
    if (anim_hand) anim_hand->state->setAnimationByName(0, name, loop);
}

void helphand::set_level_interface(std::string_view kind) {
    if (!group_hand) return;
    auto layer = (kind == "game" ? gr_game_ : gr_int_).lock();
    if (layer) layer->insert(group_hand);
}

void helphand::set_position(eng::Point point) {
    if (group_hand) group_hand->setPosition(point.x, point.y);
}

namespace {

// The hand's gestures go to the log in content units, with the game time, so a run can be
// followed from outside (the play tests' player follows the hand).
std::string contentPoint(const eng::GroupPtr& hand, eng::Point p) {
    if (hand)
        if (auto* layer = hand->parent()) p = layer->localToContent(p.x, p.y);
    return std::to_string(static_cast<int>(std::lround(p.x))) + " " +
           std::to_string(static_cast<int>(std::lround(p.y)));
}

void logGesture(const std::optional<std::string>& label, const std::string& what) {
    const double ms = eng::Engine::exists() ? eng::Engine::current().millis() : 0;
    eng::log("hand " + std::to_string(static_cast<int64_t>(ms)) + ": " + label.value_or("-") + " " +
             what);
}

}  // namespace

void helphand::show(std::optional<std::string> label, std::function<void()> action) {
    if (group_hand)
        logGesture(label, "point " + contentPoint(group_hand, {group_hand->x, group_hand->y}));
    appear(std::move(label), std::move(action));
}

void helphand::appear(std::optional<std::string> label, std::function<void()> action) {
    if (group_hand) group_hand->alpha = 1;
    play("h_in", false);
    voidanim = std::move(action);
    state = std::move(label);
}

void helphand::hide(std::function<void()> action) {
    // Without a label the call does nothing, and `action` is dropped rather than run.
    if (!state) return;
    play("h_out", false);
    if (action) {
        voidanim = std::move(action);
    } else {
        logGesture(state, "hidden");
        voidanim = {};
        state.reset();
    }
}

void helphand::hide_show(std::optional<std::string> label, double x, double y,
                         std::function<void()> action) {
    logGesture(label, "point " + contentPoint(group_hand, {x, y}));
    // Also true while the hand is still on its way out; a follow-up waiting for that clip is then
    // replaced.
    if (animname == "h_out") {
        set_position({x, y});
        appear(std::move(label), std::move(action));
        return;
    }
    hide([this, label = std::move(label), x, y, action = std::move(action)] {
        set_position({x, y});
        appear(label, action);
    });
}

void helphand::clickbtn() {
    // Cleared first, as a looping clip completes on each round and would run the old action again.
    voidanim = {};
    play("tap", true);
}

void helphand::moreclickbtn() {
    voidanim = {};
    play("tap_tap", true);
}

void helphand::start_move(std::string label) {
    move_state = std::move(label);
    if (!traject.empty())
        logGesture(move_state, "drag " + contentPoint(group_hand, traject.front()) + " " +
                                   contentPoint(group_hand, traject.back()));
    slideBegin();
}

// Begin: the first point, shown; then the press; then the follow.
void helphand::slideBegin() {
    slideStart.reset();
    if (!traject.empty()) set_position(traject.front());
    appear(move_state, [this] {
        play("slide_in", false);
        voidanim = [this] {
            // From here the frames drive the hand, so a clip's end must no longer trigger
            // anything.
            voidanim = {};
            stopFollow();
            follow_ = enterframe_add(weak_from_this(),
                                     [this](const eng::FrameEvent& e) { slideFollow(e); });
        };
    });
}

// Keeps to the path's own duration: late frames skip points rather than slow the hand down.
void helphand::slideFollow(const eng::FrameEvent& e) {
    const double now = e.time / 1000.0;
    if (!slideStart) slideStart = now;
    const double fps = eng::Engine::exists() ? eng::Engine::current().fps() : 60;
    // The 0.01 makes the first frame index 1. At 60 fps, half a second gives ceil(30.01) = 31, the
    // 31st point; an empty path ends on its first frame.
    const double index = std::ceil(fps * (now - *slideStart) + 0.01);
    if (index >= 1 && index <= static_cast<double>(traject.size())) {
        set_position(traject[static_cast<size_t>(index) - 1]);
        return;
    }
    stopFollow();
    slideStart.reset();
    play("slide_out", false);
    // `hide` with an action keeps the label, so the loop can go round again.
    voidanim = [this] { hide([this] { slideBegin(); }); };
}

void helphand::stopFollow() {
    if (follow_) enterframe_remove(follow_);
    follow_.reset();
}

void helphand::stop_move() {
    slideStart.reset();
    stopFollow();
    // `hide` returns early without a label, so the chain is cut here first.
    voidanim = {};
    hide();
}

}  // namespace ql
