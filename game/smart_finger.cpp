/*
 * A repeating tick counts the time without a hint and, once the wait for the current level is
 * over, asks the catalogue to start one. A hint registers its step function through `begin`;
 * `controller` passes reports to that step and ends the hint when the step declines, which also
 * releases the buddies frozen for it. `init` comes first, as it takes the references and starts
 * the tick.
 */
#include "game/smart_finger.h"

#include <algorithm>
#include <utility>

#include "engine/io/json.h"
#include "game/buddy/actionsbuddy.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/helper/helphand.h"
#include "game/reach.h"

namespace ql {

using nlohmann::json;

// Waits are counted in ticks, one entry per level: 15 for level 1 and 900 for the others.
const std::vector<int> smart_finger::list_level_time{15, 900, 900, 900, 900, 900};
const std::vector<int> smart_finger::list_timeout{0};

// ---- the neighbours, through the registry

int smart_finger::level() const {
    int l = 1;
    if (auto* cd = reach(R().constdata)) l = cd->difficulty_level_from_progress;
    // A stored level of 0 becomes 1 and 9 becomes 6, so `level() - 1` is always a valid index into
    // the waits.
    return std::clamp(l, 1, static_cast<int>(list_level_time.size()));
}

int smart_finger::levelWait() const { return list_level_time[static_cast<size_t>(level() - 1)]; }

bool smart_finger::buddiesOnMeadow() const {
    auto* b = refs.controlbuddy ? refs.controlbuddy.get() : reach(R().controlbuddy);
    return b && !b->listbuddys.empty();
}

// The pointing hand: the one `init` was given, else the registry's.
std::optional<std::string> smart_finger::handLabel() const {
    auto* h = refs.finger ? refs.finger.get() : reach(R().helphand);
    if (!h) return std::nullopt;
    return h->get_state_vision();
}

void smart_finger::handStop() const {
    if (auto* h = refs.finger ? refs.finger.get() : reach(R().helphand)) h->stop_move();
}

// ---- operations

smart_finger::~smart_finger() {
    if (tick_ && hasRegistry()) timer_remove(tick_);
}

void smart_finger::init(InitParams params) {
    freez_buddy.clear();
    refs = std::move(params);
    const int l = level();
    // The table has one entry, so level 1 starts counting from 0 and higher levels from
    // kNoTableTimeout.
    timeout = l <= static_cast<int>(list_timeout.size()) ? list_timeout[static_cast<size_t>(l - 1)]
                                                         : kNoTableTimeout;
    timework = 0;
    timewaiting = levelWait();
    if (tick_) timer_remove(tick_);
    tick_ = nullptr;
    time_check();
}

void smart_finger::time_check() {
    const json& s = gameSettings();
    const bool hintsOn = eng::getBool(s, "hints").value_or(true);
    if (!active && handLabel() != "tutorial" && hintsOn) {
        const json* training = eng::getObject(s, "training");
        const bool trainComplete =
            training && eng::getBool(*training, "trainComplete").value_or(false);
        const auto blocker = s.find("blocker");
        // Null and false mean no blocker; any other value, even 0, counts as one.
        const bool blockerExists =
            blocker != s.end() && !blocker->is_null() && !(blocker->is_boolean() && !*blocker);
        if (timeout >= timewaiting ||
            (!trainComplete && blockerExists && timeout >= kBlockerWait)) {
            active = true;
            const bool started = catalogue && catalogue->startFirst(*this);
            if (!started) {
                // The catalogue had nothing to start, so the claim made just before is taken back
                // and the count restarts from 0.
                active = false;
                current_callback = nullptr;
                timeout = 0;
            }
        } else {
            timework += 0.2;
            timeout += 1;
            // Chosen anew on each idle tick, so the wait follows buddies as they come and go.
            timewaiting = buddiesOnMeadow() ? levelWait() : kNoBuddyWait;
        }
    }
    // The tick may have been stopped by a new init inside the hint; only one chain runs.
    if (tick_) timer_remove(tick_);
    std::weak_ptr<smart_finger> self = weak_from_this();
    if (self.expired()) {
        // Not owned by a shared pointer (a bare test object): the tick still runs, unguarded.
        tick_ = timer_add(kTickMs, [this] { time_check(); });
    } else {
        tick_ = timer_add(self, kTickMs, [this] { time_check(); });
    }
}

std::uint64_t smart_finger::begin(std::function<bool(const json& report)> step) {
    active = true;
    current_callback = std::move(step);
    return ++hint_id;
}

void smart_finger::controller(const std::optional<json>& report, int newTimeout) {
    bool taken = false;
    if (current_callback && report) {
        // The step method may replace itself; call a copy.
        auto step = current_callback;
        // Returning true keeps the hint going; false, a missing report or a missing step ends it.
        taken = step(*report);
    }
    if (!taken) endHint();
    timeout = newTimeout;
}

void smart_finger::endHint() {
    // A hand in the "tutorial" state is left moving, just as time_check starts no hint during it.
    if (handLabel() != "tutorial") handStop();
    current_callback = nullptr;
    active = false;
    // A new id, so the ended hint's pending steps find the hand no longer theirs.
    ++hint_id;
    auto frozen = std::move(freez_buddy);
    freez_buddy.clear();
    for (auto& b : frozen) {
        if (b && b->actions) (*b->actions)["ai"] = actionsbuddy::actionAI;
    }
}

// Clears the buddy's targets and removes its "ai" action before starting "stay". The entry in
// `freez_buddy` is what lets endHint give "ai" back.
void smart_finger::freezeBuddy(const std::shared_ptr<buddy>& b) {
    if (!b) return;
    b->move_to.reset();
    b->_normalMove.reset();
    b->item_target = nullptr;
    if (b->actions) b->actions->erase("ai");
    ActionParams p;
    p.buddy = b;
    b->useAction("stay", p);
    freez_buddy.push_back(b);
}

}  // namespace ql
