#pragma once
// The hint controller: it counts the time the player does nothing that any module reports, and
// after a wait starts the first applicable hint of the hint catalogue, which the pointing hand
// demonstrates. Modules report what the player did through `controller`; a report either moves
// the running hint on (when the hint's step method takes it) or ends it, and every report
// restarts the idle count. The controller is silent while the tutorial holds the hand, while a
// hint runs and while the player has switched hints off.
//
// The hand belongs to one hint at a time: each started hint gets a new `hint_id`, and a hint's
// own delayed steps check `owns(id)` before they touch the hand, so a hint that was ended (and
// perhaps followed by another) never moves the hand again.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "game/ql.h"

namespace ql {

class buddy;
class smart_finger;

// The hint catalogue: the fixed priority list of hints. The controller only asks it to start the
// first hint that applies; the hints themselves are the catalogue's.
class HintCatalogue {
public:
    virtual ~HintCatalogue() = default;
    // Starts the first applicable hint with its first step and stores its step method in
    // `current_callback` (through `controller.begin`); false when no hint applies.
    virtual bool startFirst(smart_finger& controller) = 0;
};

// What the rest of the game asks of the hint controller (the registry's slot holds this, so a
// test can record the reports).
class smart_fingerApi {
public:
    virtual ~smart_fingerApi() = default;
    // A report: the player did something; the idle counter becomes `timeout`.
    virtual void controller(const std::optional<nlohmann::json>& report, int timeout) = 0;
    void controller() { controller(std::nullopt, 0); }
    void controller(const nlohmann::json& report) { controller(std::optional(report), 0); }
    // Sets the idle counter without a report.
    virtual void setTimeout(int ticks) = 0;
};

class smart_finger : public smart_fingerApi, public std::enable_shared_from_this<smart_finger> {
public:
    static constexpr double kTickMs = 200;
    static constexpr int kNoBuddyWait = 25;      // 5 s while no buddy lives on the meadow
    static constexpr int kBlockerWait = 5;       // 1 s in the tutorial's big-blocker stage
    static constexpr int kAfterTree = -20;       // 4 s longer after a tree grew
    static constexpr int kNoTableTimeout = -20;  // start counter of levels without an entry
    // Wait in ticks by difficulty level 1 to 6; start counter by level (levels past it: -20).
    static const std::vector<int> list_level_time;
    static const std::vector<int> list_timeout;

    // The references the hints use, set by `init`.
    struct InitParams {
        std::shared_ptr<::ql::interface> interface;
        std::shared_ptr<::ql::controlbuddy> controlbuddy;
        std::shared_ptr<::ql::helphand> finger;
        std::shared_ptr<::ql::controlmoney> controlmoney;
        std::shared_ptr<::ql::controlegg> controlegg;
        std::shared_ptr<::ql::artifacts> artifacts;
        std::shared_ptr<::ql::controlblocker> controlblocker;
        std::shared_ptr<::ql::controlminiblocker> controlminiblocker;
        std::shared_ptr<::ql::treebeets> treebeets;
        std::shared_ptr<::ql::controlfood> controlfood;
        // The gift-box module; no class of its own in the registry.
        std::shared_ptr<void> box_field;
    };

    smart_finger() = default;
    ~smart_finger() override;
    smart_finger(const smart_finger&) = delete;
    smart_finger& operator=(const smart_finger&) = delete;

    // The priority list; without one no hint ever applies.
    std::shared_ptr<HintCatalogue> catalogue;

    // Stores the references, sets the counters from the difficulty level and runs the first tick
    // at once (the tick then runs itself every 200 ms on a tracked timer).
    void init(InitParams params);
    void init() { init(InitParams{}); }

    // A report: the player did something. With a record ({step, name}) the running hint's step
    // method may take it and the hint goes on; otherwise the hint ends. Either way the idle
    // counter becomes `timeout`.
    void controller(const std::optional<nlohmann::json>& report, int timeout) override;
    using smart_fingerApi::controller;
    void setTimeout(int ticks) override { timeout = ticks; }

    // The tick: counts an idle tick or starts a hint, then schedules the next one.
    void time_check();

    // Called by the catalogue when it starts a hint: stores its step method (may be empty for a
    // hint that takes no reports) and answers the hint's id.
    std::uint64_t begin(std::function<bool(const nlohmann::json& report)> step);
    // True while the hint with that id is the running one.
    bool owns(std::uint64_t id) const { return active && id == hint_id; }
    // Stops a buddy for a drag demonstration until the hint ends.
    void freezeBuddy(const std::shared_ptr<buddy>& b);

    // State (other modules may write `timeout`).
    int timeout = 0;
    int timewaiting = 0;
    double timework = 0;
    bool active = false;
    std::function<bool(const nlohmann::json& report)> current_callback;
    std::vector<std::shared_ptr<buddy>> freez_buddy;
    std::uint64_t hint_id = 0;
    InitParams refs;

private:
    int level() const;
    int levelWait() const;
    bool buddiesOnMeadow() const;
    std::optional<std::string> handLabel() const;
    void handStop() const;
    void endHint();
    eng::TimerPtr tick_;
};

}  // namespace ql
