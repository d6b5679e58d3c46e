#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/easing.h"
#include "engine/display/object.h"

namespace eng {

class Transition;
using TransitionPtr = std::shared_ptr<Transition>;

// Target values; unset ones are not animated.
struct TweenProps {
    std::optional<double> x, y, xScale, yScale, rotation, alpha, width, height;
    std::optional<Color> fill;
};

struct TransitionParams {
    double time = 500;  // ms
    double delay = 0;   // ms before it starts
    Easing easing = easing::linear;
    TweenProps props;
    // Values are added to the start values instead of replacing them.
    bool delta = false;
    int iterations = 1;  // 0 or -1: forever
    std::string tag;
    // The object is null for value tweens.
    std::function<void(DisplayObject*)> onStart, onComplete, onCancel, onRepeat;
};

class Transition {
public:
    bool done() const { return done_; }
    bool paused() const { return paused_; }
    const std::string& tag() const { return tag_; }
    DisplayObject* target() const { return raw_; }

private:
    friend class Transitions;
    std::weak_ptr<DisplayObject> target_;
    DisplayObject* raw_ = nullptr;
    std::function<void(double)> setter_;  // value tweens
    std::weak_ptr<void> owner_;
    bool hasOwner_ = false;
    double from_ = 0, to_ = 0;
    TransitionParams p_;
    std::string tag_;
    double start_ = 0, pausedAt_ = 0;
    int iteration_ = 0;
    bool started_ = false, done_ = false, paused_ = false, fromMode_ = false;
    std::array<std::optional<double>, static_cast<size_t>(Prop::Count)> begin_, end_;
};

// Tweens of display-object properties over game time. A target that has been removed ends its
// transitions without callbacks.
class Transitions {
public:
    explicit Transitions(const double* nowMs) : now_(nowMs) {}
    TransitionPtr to(const ObjectPtr& target, TransitionParams params);
    // Jumps to the given values and animates back to the current ones.
    TransitionPtr from(const ObjectPtr& target, TransitionParams params);
    // Tweens a plain number; `owner` (optional) ends it silently when it expires.
    TransitionPtr value(double from, double to, TransitionParams params,
                        std::function<void(double)> setter, std::weak_ptr<void> owner = {});
    void cancel(const TransitionPtr& t);
    void cancel(const DisplayObject* target);
    void cancel(const std::string& tag);
    void cancelAll();
    void pause(const TransitionPtr& t);
    void pause(const std::string& tag);
    void pauseAll();
    void resume(const TransitionPtr& t);
    void resume(const std::string& tag);
    void resumeAll();
    size_t active() const;
    void update(const std::function<void(const std::function<void()>&)>& guard);

private:
    TransitionPtr add(TransitionPtr t);
    void begin(Transition& t);
    void apply(Transition& t, double eased);
    void cancelIf(const std::function<bool(const Transition&)>& pred);
    const double* now_;
    std::vector<TransitionPtr> list_;
};

}  // namespace eng
