/*
 * Moves object properties, or a plain number handed to a setter, between two values as the clock
 * behind now_ advances. The functions to, from and value fill a Transition and queue it through
 * add; update then walks the list, calls begin once the start time is reached, calls apply with
 * the eased progress and runs the callbacks. Finishing and cancelling both set done_, which the
 * loops skip, and the entry is erased when the pass ends.
 */
#include "engine/display/transitions.h"

#include <algorithm>

namespace eng {

namespace {
void forEachProp(const TweenProps& p, const std::function<void(Prop, double)>& f) {
    if (p.x) f(Prop::X, *p.x);
    if (p.y) f(Prop::Y, *p.y);
    if (p.xScale) f(Prop::XScale, *p.xScale);
    if (p.yScale) f(Prop::YScale, *p.yScale);
    if (p.rotation) f(Prop::Rotation, *p.rotation);
    if (p.alpha) f(Prop::Alpha, *p.alpha);
    if (p.width) f(Prop::Width, *p.width);
    if (p.height) f(Prop::Height, *p.height);
    // A colour is split into its four channels, so each one is tweened as an ordinary number.
    if (p.fill) {
        f(Prop::FillR, p.fill->r);
        f(Prop::FillG, p.fill->g);
        f(Prop::FillB, p.fill->b);
        f(Prop::FillA, p.fill->a);
    }
}
}  // namespace

TransitionPtr Transitions::add(TransitionPtr t) {
    t->start_ = *now_ + std::max(0.0, t->p_.delay);
    t->tag_ = t->p_.tag;
    if (t->p_.iterations < 0) t->p_.iterations = 0;
    list_.push_back(t);
    return t;
}

TransitionPtr Transitions::to(const ObjectPtr& target, TransitionParams params) {
    if (!target) return nullptr;
    auto t = std::make_shared<Transition>();
    t->target_ = target;
    t->raw_ = target.get();
    t->p_ = std::move(params);
    return add(t);
}

TransitionPtr Transitions::from(const ObjectPtr& target, TransitionParams params) {
    auto t = to(target, std::move(params));
    // The flag has to be set before begin runs, since begin decides by it which end the given
    // values go to. With a delay, begin is left to update.
    if (t) t->fromMode_ = true;
    // The object shows the start values right away, as if it had jumped there.
    if (t && t->p_.delay <= 0) begin(*t);
    return t;
}

TransitionPtr Transitions::value(double from, double to, TransitionParams params,
                                 std::function<void(double)> setter, std::weak_ptr<void> owner) {
    auto t = std::make_shared<Transition>();
    t->setter_ = std::move(setter);
    t->from_ = from;
    t->to_ = to;
    // An empty owner also counts as expired, so this flag tells a tween without an owner from one
    // whose owner died later. It must be read before the move below.
    t->hasOwner_ = !owner.expired();
    t->owner_ = std::move(owner);
    t->p_ = std::move(params);
    return add(t);
}

// Fixes both ends of the tween from the values the object has now, so changes made during the
// delay are taken in. With x at 100 and a given 50, a plain tween runs 100 to 50 and a delta one
// 100 to 150; in from mode the delta one runs 150 to 100. Repeats don't come back here and reuse
// the same ends.
void Transitions::begin(Transition& t) {
    t.started_ = true;
    if (t.setter_) return;
    auto obj = t.target_.lock();
    if (!obj) return;
    forEachProp(t.p_.props, [&](Prop p, double v) {
        double cur = obj->getProp(p);
        double target = t.p_.delta ? cur + v : v;
        auto i = static_cast<size_t>(p);
        if (t.fromMode_) {
            t.begin_[i] = target;
            t.end_[i] = cur;
            obj->setProp(p, target);
        } else {
            t.begin_[i] = cur;
            t.end_[i] = target;
        }
    });
}

void Transitions::apply(Transition& t, double e) {
    if (t.setter_) {
        t.setter_(t.from_ + (t.to_ - t.from_) * e);
        return;
    }
    auto obj = t.target_.lock();
    if (!obj) return;
    // begin_ and end_ are filled in pairs, so testing begin_ is enough; properties that were not
    // given stay untouched.
    for (size_t i = 0; i < t.begin_.size(); ++i)
        if (t.begin_[i])
            obj->setProp(static_cast<Prop>(i), *t.begin_[i] + (*t.end_[i] - *t.begin_[i]) * e);
}

void Transitions::update(const std::function<void(const std::function<void()>&)>& guard) {
    double now = *now_;
    // Callbacks may add or cancel transitions and so change list_. The copy keeps the loop valid
    // and the entries alive; a transition added meanwhile gets its first step in the next update.
    auto snapshot = list_;
    for (auto& tp : snapshot) {
        Transition& t = *tp;
        if (t.done_ || t.paused_) continue;
        auto obj = t.target_.lock();
        // Others may still hold a removed object, so a live pointer alone doesn't prove that the
        // target is in use.
        bool dead = t.setter_ ? (t.hasOwner_ && t.owner_.expired()) : (!obj || obj->removed());
        if (dead) {
            t.done_ = true;  // the target is gone: end quietly
            continue;
        }
        if (now < t.start_) continue;
        if (!t.started_) {
            begin(t);
            if (t.p_.onStart) guard([&] { t.p_.onStart(obj.get()); });
            // onStart may have cancelled this very transition.
            if (t.done_) continue;
        }
        double dur = std::max(0.0, t.p_.time);
        double p = dur <= 0 ? 1.0 : std::min(1.0, (now - t.start_) / dur);
        // The last step uses a fixed factor instead of asking the curve: 1 lands on the end value,
        // while continuousLoop returns to the start value.
        double eased =
            p >= 1.0 ? (t.p_.easing == easing::continuousLoop ? 0.0 : 1.0) : t.p_.easing(p);
        apply(t, eased);
        if (p < 1.0) continue;
        ++t.iteration_;
        if (t.p_.iterations == 0 || t.iteration_ < t.p_.iterations) {
            // The next pass starts where this one should have ended, not at now, so late frames
            // don't add up. With start 1000, time 500 and now 1516, it starts at 1500 and is
            // already 16 ms in. The delay is not repeated.
            t.start_ += dur > 0 ? dur : 1;
            if (t.p_.onRepeat) guard([&] { t.p_.onRepeat(obj.get()); });
            continue;
        }
        t.done_ = true;
        if (t.p_.onComplete) guard([&] { t.p_.onComplete(obj.get()); });
    }
    std::erase_if(list_, [](auto& t) { return t->done_; });
}

void Transitions::cancelIf(const std::function<bool(const Transition&)>& pred) {
    auto snapshot = list_;
    for (auto& t : snapshot) {
        if (t->done_ || !pred(*t)) continue;
        // Marked before onCancel runs, so a cancel made inside the callback skips this entry and
        // can't call it twice.
        t->done_ = true;
        auto obj = t->target_.lock();
        if (t->p_.onCancel && (t->setter_ || (obj && !obj->removed()))) t->p_.onCancel(obj.get());
    }
    std::erase_if(list_, [](auto& t) { return t->done_; });
}

void Transitions::cancel(const TransitionPtr& t) {
    if (!t) return;
    cancelIf([&](const Transition& x) { return &x == t.get(); });
}
void Transitions::cancel(const DisplayObject* target) {
    // Value tweens have a null raw_, so without the setter test a null target would cancel them
    // all.
    cancelIf([&](const Transition& x) { return x.raw_ == target && !x.setter_; });
}
void Transitions::cancel(const std::string& tag) {
    cancelIf([&](const Transition& x) { return x.tag_ == tag; });
}
void Transitions::cancelAll() {
    cancelIf([](const Transition&) { return true; });
}

void Transitions::pause(const TransitionPtr& t) {
    if (t && !t->paused_ && !t->done_) {
        t->paused_ = true;
        t->pausedAt_ = *now_;
    }
}
void Transitions::resume(const TransitionPtr& t) {
    if (t && t->paused_) {
        t->paused_ = false;
        // Shifting the start by the paused time keeps the progress: paused at 1200 and resumed at
        // 1500, it moves 300 ms later.
        t->start_ += *now_ - t->pausedAt_;
    }
}
void Transitions::pause(const std::string& tag) {
    for (auto& t : list_)
        if (t->tag_ == tag) pause(t);
}
void Transitions::resume(const std::string& tag) {
    for (auto& t : list_)
        if (t->tag_ == tag) resume(t);
}
void Transitions::pauseAll() {
    for (auto& t : list_) pause(t);
}
void Transitions::resumeAll() {
    for (auto& t : list_) resume(t);
}

// Paused and delayed transitions count too. Finished ones may still be in the list until the
// running pass erases them, hence the test.
size_t Transitions::active() const {
    return static_cast<size_t>(
        std::count_if(list_.begin(), list_.end(), [](auto& t) { return !t->done_; }));
}

}  // namespace eng
