#pragma once
// The frame loop's pace against the wall clock: the frame at game time T is due T after the
// start. The game catches up on a short delay (a slow frame) by running its frames back to back;
// a longer stretch of wall time that the game never ran (the process was stopped, the machine
// slept) is not replayed frame by frame: it is a suspend at the last frame and a resume now, as
// on a phone, and the stretch is time away.

#include <cstdint>
#include <ctime>
#include <optional>

namespace app {

// Wall time in ms that keeps counting while the machine sleeps (CLOCK_BOOTTIME; the steady
// clock stands still then).
inline double wallMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

class Pacer {
public:
    // Longer than any frame of the game takes on its own, so a slow frame is caught up on,
    // never taken for a suspension; a delay shorter than this replays at most 60 frames.
    static constexpr double kStallMs = 1000;

    // The game at `gameMs` when the wall clock shows `wall`.
    Pacer(double wall, double gameMs) : base_(wall - gameMs) {}

    // The wall time when the frame at `gameMs` is due.
    double due(double gameMs) const { return base_ + gameMs; }

    // How far `wall` has run past the frame at `gameMs`, when that is more than `kStallMs`; the
    // pace then starts again from `wall`. Nothing for a shorter delay (caught up on).
    std::optional<double> stall(double wall, double gameMs) {
        const double behind = wall - due(gameMs);
        if (!(behind > kStallMs)) return std::nullopt;
        base_ = wall - gameMs;
        return behind;
    }

private:
    double base_;
};

}  // namespace app
