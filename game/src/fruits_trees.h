#pragma once
// The reward cycles of the forest. Every grown tree with a buddy and every forest house earns on
// a cycle of its buddy type's `sec_to_pasinc` seconds; this module counts the seconds of all of
// them once a second while the main scene runs, and at each session start brings them forward by
// the time away, paying the full cycles of auto-collecting candy trees and houses into the
// offline pool `candy_for_lack_of`. It draws nothing: the bubbles of the forest trees and houses
// read the counters, hold them at a full cycle or pay them out.
//
// The counters live in the settings record (`layer.lasttree[i].second` and
// `buddy_to_tree[colour].second`), so their progress survives restarts.

#include <cstdint>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"

namespace ql {

class constdata;

class fruits_trees : public std::enable_shared_from_this<fruits_trees> {
public:
    // The egg level from which the catch-up pays a tree's or a house's full cycles.
    static constexpr int kTreeThreshold = 10;
    static constexpr int kHouseThreshold = 20;
    // Time away beyond this is not paid by the catch-up.
    static constexpr std::int64_t kMaxPaidAway = 7200;

    // Arms the first tick 1000 ms later (a tracked timer, so the chain ends with the scene).
    // The module must be owned by a shared_ptr for its timers to reach it.
    void init();
    // One tick: every tree record with a buddy and every house record with `second` gets one
    // second more; then the next tick is armed.
    void update();
    // The catch-up for `second` seconds away, in closed form. Trees first, then houses. A cycle
    // the time away does not complete is left as it was; a type below its egg-level threshold, or
    // whose reward is not candies, waits full; otherwise at most 7200 s of the time away are
    // counted and its full cycles pay `candy_to_min` per minute of cycle into the offline pool.
    void timespec(std::int64_t second);

    // The grown-tree records (`layer.lasttree`) the module counts; null when there are none.
    // Looked up on each use, so the list may be replaced or changed in place.
    nlohmann::json* tree_free() const;
    // The pending tick, or null before init.
    const eng::TimerPtr& pending() const { return next_; }

private:
    void arm();

    eng::TimerPtr next_;
};

}  // namespace ql
