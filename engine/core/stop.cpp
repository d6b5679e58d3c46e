#include "engine/core/stop.h"

#include <atomic>

namespace eng {

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void requestStop() noexcept { gStopRequested.store(true, std::memory_order_relaxed); }
bool stopRequested() noexcept { return gStopRequested.load(std::memory_order_relaxed); }
void clearStop() noexcept { gStopRequested.store(false, std::memory_order_relaxed); }

}  // namespace eng
