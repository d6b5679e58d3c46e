// The device clock of a test's engine, read and set in whole seconds as the game counts them, or
// as a calendar moment.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/runtime/engine.h"

namespace testsupport {

// Sets the local time zone for the test's life (a POSIX rule, so no zone database is needed).
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// While alive, the local time zone is UTC, so a calendar moment a test writes is the device
// clock's local time whatever zone the machine is in.
class UtcZone : public ScopedTimeZone {
public:
    UtcZone() : ScopedTimeZone("UTC0") {}
};

class DeviceClock {
public:
    explicit DeviceClock(eng::Engine& e) : e_(e) {}
    operator std::int64_t() const { return e_.clock().now(); }  // NOLINT: it reads as a time
    // The device clock shows `t` from now on; the frames run since go on counting from there.
    DeviceClock& operator=(std::int64_t t) {
        e_.clock().shiftDevice(t - e_.clock().now());
        return *this;
    }
    DeviceClock& operator+=(std::int64_t d) { return *this = std::int64_t(*this) + d; }
    // The device clock shows the calendar moment `t`, read as UTC (local time under a UtcZone).
    DeviceClock& operator=(const std::tm& t) {
        std::tm copy = t;
        return *this = std::int64_t(timegm(&copy));
    }

private:
    eng::Engine& e_;
};

}  // namespace testsupport
