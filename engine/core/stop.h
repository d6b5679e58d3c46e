#pragma once
// A stop asked for from outside the game (SIGINT, SIGTERM): the executable's signal handler sets
// it, and long work (the start-up, the frame loop) looks at it between its steps. Safe to set
// from a signal handler.

namespace eng {

void requestStop() noexcept;
bool stopRequested() noexcept;
// For a new run in the same process (tests).
void clearStop() noexcept;

}  // namespace eng
