// The device clock of a test's engine, read and set in whole seconds as the game counts them.
#pragma once

#include <cstdint>

#include "engine/runtime/engine.h"

namespace testsupport {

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

private:
    eng::Engine& e_;
};

}  // namespace testsupport
