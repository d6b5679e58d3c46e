#include "engine/core/clock.h"

#include <chrono>
#include <cmath>

namespace eng {

Clock::Clock(int64_t unixStart)
    : unixStart_(unixStart != 0 ? unixStart
                                : std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count()) {}

int64_t Clock::now() const {
    return unixStart_ + deviceOffset_ + static_cast<int64_t>(std::floor(ms_ / 1000.0));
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
