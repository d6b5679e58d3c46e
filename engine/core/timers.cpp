/*
 * Runs callbacks after a delay, measured against a clock that is read through a pointer and
 * advanced elsewhere. A new timer joins the list with an absolute due time; update() collects what
 * is due, fires it through the caller's guard and then drops the finished ones. Pausing swaps the
 * due time for a remaining time, and resuming swaps it back.
 */
#include "engine/core/timers.h"

#include <algorithm>

namespace eng {

TimerPtr Timers::performWithDelay(double delayMs, std::function<void(TimerEvent&)> fn,
                                  int iterations) {
    auto t = std::make_shared<Timer>();
    t->fn_ = std::move(fn);
    t->delay_ = std::max(0.0, delayMs);
    t->iterations_ = iterations < 0 ? 0 : iterations;
    t->due_ = *now_ + t->delay_;
    t->seq_ = nextSeq_++;
    timers_.push_back(t);
    return t;
}

double Timers::cancel(const TimerPtr& t) {
    if (!t || t->cancelled_) return 0;
    t->cancelled_ = true;
    t->fn_ = nullptr;  // drop captured state now
    return t->paused_ ? t->remaining_ : std::max(0.0, t->due_ - *now_);
}

void Timers::pause(const TimerPtr& t) {
    if (!t || t->cancelled_ || t->paused_) return;
    t->paused_ = true;
    t->remaining_ = std::max(0.0, t->due_ - *now_);
}

void Timers::resume(const TimerPtr& t) {
    if (!t || t->cancelled_ || !t->paused_) return;
    t->paused_ = false;
    t->due_ = *now_ + t->remaining_;
}

void Timers::cancelAll() {
    for (auto& t : timers_) cancel(t);
    timers_.clear();
}

size_t Timers::active() const {
    return static_cast<size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return !t->finished(); }));
}

void Timers::update(const std::function<void(const std::function<void()>&)>& guard) {
    double now = *now_;
    // Collected first, because a callback may add to timers_ while this pass runs; a timer created
    // by one waits for the next update.
    std::vector<TimerPtr> due;
    for (auto& t : timers_)
        if (!t->finished() && !t->paused_ && t->due_ <= now) due.push_back(t);
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) {
        return a->due_ != b->due_ ? a->due_ < b->due_ : a->seq_ < b->seq_;
    });
    for (auto& t : due) {
        if (t->finished() || t->paused_) continue;  // cancelled by an earlier callback this frame
        ++t->count_;
        // Counted from the old due time, so lateness does not add up: due 1000, delay 100, fired
        // at 1016, next due 1100.
        t->due_ += t->delay_;
        if (t->due_ <= now)
            t->due_ = now + (t->delay_ > 0 ? t->delay_ : 0);  // no bursts after a long frame
        // A copy, since cancelling from inside the callback clears fn_ while it is running.
        auto fn = t->fn_;
        TimerEvent e{t->count_, now, t.get()};
        if (fn) guard([&] { fn(e); });
        if (t->finished()) t->fn_ = nullptr;
    }
    std::erase_if(timers_, [](auto& t) { return t->finished(); });
}

}  // namespace eng
