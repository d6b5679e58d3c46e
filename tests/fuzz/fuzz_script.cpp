// The reader of "--script" files, then the engine's clock taken through every clock shift and
// the times between the lines. Nothing may crash or overflow, and the clock stays in its range.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/backend/headless/script.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "tests/fuzz/fuzz_common.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    if (size < 8) return 0;
    // The first eight bytes are the clock's start, as --clock gives it (held to the range).
    std::int64_t start = 0;
    for (int i = 0; i < 8; ++i) start = (start << 8) | data[i];
    start = start < 0 ? -(start + 1) : start;
    start = start % (eng::Clock::kMaxUnix + 1);

    const auto script =
        eng::Script::parse(std::string(reinterpret_cast<const char*>(data) + 8, size - 8));
    eng::Clock clock(start == 0 ? 1 : start);
    double last = 0;
    for (const auto& ev : script.events()) {
        check(ev.at >= 0 && ev.at >= last);  // sorted, never before the start
        clock.advance(ev.at - last);
        last = ev.at;
        if (ev.kind == eng::ScriptEvent::Clock) clock.shiftDevice(ev.clockShift);
        const std::int64_t now = clock.now();
        check(eng::Clock::inRange(now));
        check(clock.dayOfYear().size() == 3);
    }
    return 0;
}
