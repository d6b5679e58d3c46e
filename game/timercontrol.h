#pragma once
// Timer groups: each object that lives on the meadow for a while (a buddy, an egg, a food pile)
// owns its timers through one group, so that one call ends them all. Group timers are not tracked
// by the scene clean-up; only stop, dispose or clearMemory end them.
//
// The object keeps its group (a shared pointer); `collections` only watches it. A group that is
// destroyed without dispose cancels its timers too, so no late firing can reach a freed object.

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/timers.h"

namespace ql {

class timerGroup;
class timercontrol;

// One timer of a group.
struct groupTimer {
    eng::TimerPtr timer;
    bool action = false;  // true while live
    std::any params;      // handed to the listener at each firing; set it on the returned handle
    int left = 0;         // firings still to come; 0 for an endless timer
};
using groupTimerPtr = std::shared_ptr<groupTimer>;

class timerGroup : public std::enable_shared_from_this<timerGroup> {
public:
    ~timerGroup();
    // count 1 when absent; 0 or less: endless.
    groupTimerPtr append(double delayMs, std::function<void(const std::any& params)> listener,
                         int count = 1);
    void stop(const groupTimerPtr& handle);
    // Cancels every live timer and leaves `collections`.
    void dispose();

    std::vector<groupTimerPtr> timers;

private:
    friend class timercontrol;
    void cancelAll();
    timercontrol* control_ = nullptr;
};
using timerGroupPtr = std::shared_ptr<timerGroup>;

class timercontrol {
public:
    timercontrol() = default;
    ~timercontrol();
    timercontrol(const timercontrol&) = delete;
    timercontrol& operator=(const timercontrol&) = delete;

    timerGroupPtr create();
    // Disposes every group, so that the list ends empty.
    void clearMemory();

    std::vector<std::weak_ptr<timerGroup>> collections;
};

}  // namespace ql
