/*
 * Runs engine timers in groups so that a whole group can be stopped at once. A handle's `action`
 * flag tells whether its timer is live, and both stopping and firing check it. The control knows
 * its groups only weakly and each group points back to it plainly, so whichever goes first must
 * clear the link.
 */
#include "game/timercontrol.h"

#include <algorithm>

#include "engine/runtime/engine.h"

namespace ql {

namespace {
void cancelTimer(const eng::TimerPtr& t) {
    // Groups may be destroyed after the engine is gone, when there is nothing left to cancel.
    if (t && eng::Engine::exists()) eng::Engine::current().timers().cancel(t);
}
}  // namespace

timerGroup::~timerGroup() { cancelAll(); }

void timerGroup::cancelAll() {
    for (auto& h : timers) {
        if (h->action) cancelTimer(h->timer);
        h->action = false;
    }
    timers.clear();
}

groupTimerPtr timerGroup::append(double delayMs, std::function<void(const std::any&)> listener,
                                 int count) {
    auto handle = std::make_shared<groupTimer>();
    // A left of 0 is never counted down, so such a timer runs until it is stopped.
    handle->left = count <= 0 ? 0 : count;
    // Weak references keep a pending timer from holding its group alive. The group must be owned
    // by a shared_ptr, or the listener is never called.
    std::weak_ptr<timerGroup> group = weak_from_this();
    std::weak_ptr<groupTimer> weakHandle = handle;
    handle->timer = eng::Engine::current().timers().performWithDelay(
        delayMs,
        [group, weakHandle, fn = std::move(listener)](eng::TimerEvent&) {
            auto g = group.lock();
            auto h = weakHandle.lock();
            if (!g || !h || !h->action) return;
            // Counted down after the call, also when the listener throws.
            struct CountDown {
                timerGroup& g;
                const groupTimerPtr& h;
                ~CountDown() {
                    // With a count of 3, left goes 2, 1, 0 and the third call drops the handle. If
                    // the listener already stopped it, stop returns at once.
                    if (h->left > 0 && --h->left == 0) g.stop(h);
                }
            } countDown{*g, h};
            if (fn) fn(h->params);
        },
        handle->left);
    handle->action = true;
    timers.push_back(handle);
    return handle;
}

void timerGroup::stop(const groupTimerPtr& handle) {
    if (!handle || !handle->action) return;
    cancelTimer(handle->timer);
    std::erase(timers, handle);
    handle->action = false;
}

void timerGroup::dispose() {
    cancelAll();
    if (!control_) return;
    std::erase_if(control_->collections, [this](const std::weak_ptr<timerGroup>& w) {
        auto p = w.lock();
        return !p || p.get() == this;
    });
    control_ = nullptr;
}

timercontrol::~timercontrol() {
    for (auto& w : collections) {
        if (auto g = w.lock()) g->control_ = nullptr;
    }
}

timerGroupPtr timercontrol::create() {
    auto g = std::make_shared<timerGroup>();
    g->control_ = this;
    std::erase_if(collections, [](const std::weak_ptr<timerGroup>& w) { return w.expired(); });
    collections.push_back(g);
    return g;
}

void timercontrol::clearMemory() {
    // The list is moved out first because dispose erases from `collections`, which would break a
    // loop running over it.
    auto list = std::move(collections);
    collections.clear();
    for (auto& w : list) {
        if (auto g = w.lock()) g->dispose();
    }
}

}  // namespace ql
