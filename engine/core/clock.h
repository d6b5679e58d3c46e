#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace eng {

// The one source of "now". Game time (ms since launch) only moves when the engine steps a
// frame; the device clock is game time on top of a settable Unix start, and can be moved by
// hand (a player changing the phone's clock, a test skipping 8 hours).
class Clock {
public:
    // The device clock stays within the years 1970 to 9999: a start outside it is refused by
    // the command line, and a shift stops at its ends instead of overflowing.
    static constexpr int64_t kMinUnix = 0;
    static constexpr int64_t kMaxUnix = 253402300799;  // 9999-12-31 23:59:59 UTC
    static constexpr bool inRange(int64_t unix) { return unix >= kMinUnix && unix <= kMaxUnix; }

    // 0: the real time now; other values are held to the range.
    explicit Clock(int64_t unixStart = 0);
    double millis() const { return ms_; }
    void advance(double ms) {
        if (ms > 0) ms_ += ms;
    }
    // Whole seconds since the epoch on the device clock.
    int64_t now() const;
    void setUnixStart(int64_t s);
    // Moves the device clock only (game time is untouched). The result is held to the range;
    // true when it had to be.
    bool shiftDevice(int64_t seconds);
    // Calendar fields of the device clock in local time.
    std::tm localTime() const;
    // Day of the year as "%j" gives it ("001" to "366").
    std::string dayOfYear() const;
    // `std::strftime` of the device clock.
    std::string format(const char* fmt) const;

private:
    double ms_ = 0;
    int64_t unixStart_;
    int64_t deviceOffset_ = 0;
};

}  // namespace eng
