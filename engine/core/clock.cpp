#include "engine/core/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace eng {

Clock::Clock(int64_t unixStart)
    : unixStart_(std::clamp(unixStart != 0
                                ? unixStart
                                : std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count(),
                            kMinUnix, kMaxUnix)) {}

void Clock::setUnixStart(int64_t s) { unixStart_ = std::clamp(s, kMinUnix, kMaxUnix); }

bool Clock::shiftDevice(int64_t seconds) {
    // Start and offset each stay within the range, so their sum and the shift cannot overflow.
    const int64_t device = std::clamp(unixStart_ + deviceOffset_, kMinUnix, kMaxUnix);
    int64_t target;
    bool held = false;
    if (seconds > 0 && seconds > kMaxUnix - device) {
        target = kMaxUnix;
        held = true;
    } else if (seconds < 0 && seconds < kMinUnix - device) {
        target = kMinUnix;
        held = true;
    } else {
        target = device + seconds;
    }
    deviceOffset_ = target - unixStart_;
    return held;
}

int64_t Clock::now() const {
    // Game time is held too: a run of a thousand years is still a clock inside the range.
    const double secs = std::floor(ms_ / 1000.0);
    const int64_t device = std::clamp(unixStart_ + deviceOffset_, kMinUnix, kMaxUnix);
    const auto room = static_cast<double>(kMaxUnix - device);
    return secs >= room ? kMaxUnix : device + static_cast<int64_t>(secs);
}

std::tm Clock::localTime() const {
    std::time_t t = static_cast<std::time_t>(now());
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::string Clock::format(const char* fmt) const {
    std::tm tm = localTime();
    char buf[128];
    size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return std::string(buf, n);
}

std::string Clock::dayOfYear() const { return format("%j"); }

}  // namespace eng
