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
    explicit Clock(int64_t unixStart = 0);
    double millis() const { return ms_; }
    void advance(double ms) {
        if (ms > 0) ms_ += ms;
    }
    // Whole seconds since the epoch on the device clock.
    int64_t now() const;
    void setUnixStart(int64_t s) { unixStart_ = s; }
    // Moves the device clock only (game time is untouched).
    void shiftDevice(int64_t seconds) { deviceOffset_ += seconds; }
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
