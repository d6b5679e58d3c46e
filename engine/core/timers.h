#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Timer;
using TimerPtr = std::shared_ptr<Timer>;

struct TimerEvent {
    int count = 0;    // how many times this timer has fired, this firing included
    double time = 0;  // ms since launch
    Timer* source = nullptr;
};

class Timer {
public:
    double delay() const { return delay_; }
    int iterations() const { return iterations_; }  // 0 = endless
    int count() const { return count_; }
    bool cancelled() const { return cancelled_; }
    bool paused() const { return paused_; }
    bool finished() const { return cancelled_ || (iterations_ > 0 && count_ >= iterations_); }

private:
    friend class Timers;
    std::function<void(TimerEvent&)> fn_;
    double delay_ = 0, due_ = 0, remaining_ = 0;
    int iterations_ = 1, count_ = 0;
    uint64_t seq_ = 0;
    bool cancelled_ = false, paused_ = false;
};

// Timers are checked once per frame; each due timer fires at most once a frame, in order of due
// time, then of creation. Callbacks may create and cancel timers freely.
class Timers {
public:
    explicit Timers(const double* nowMs) : now_(nowMs) {}
    // iterations: 1 fires once; 0 or -1 forever; n > 1 that many times.
    TimerPtr performWithDelay(double delayMs, std::function<void(TimerEvent&)> fn,
                              int iterations = 1);
    // Cancelled timers never fire again; returns the ms that were left.
    double cancel(const TimerPtr& t);
    void pause(const TimerPtr& t);
    void resume(const TimerPtr& t);
    void cancelAll();
    size_t active() const;
    // Fires what is due; exceptions go to `onError`.
    void update(const std::function<void(const std::function<void()>&)>& guard);

private:
    const double* now_;
    uint64_t nextSeq_ = 1;
    std::vector<TimerPtr> timers_;
};

}  // namespace eng
