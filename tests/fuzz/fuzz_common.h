#pragma once
// What every fuzz target shares: a failed expectation stops the run as a crash the fuzzer
// records, and the game's log lines are dropped (an input that the readers reject logs once per
// input, which would bury the fuzzer's own output).

#include <string_view>

#include "engine/core/log.h"

namespace fuzz {

inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Called first in each input; sets the quiet sink once.
inline void quietLog() {
    static const bool quiet = [] {
        eng::setLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
}

}  // namespace fuzz
