#pragma once
// A recording stand-in for the missions, for the registry's `missions` slot.

#include <optional>
#include <string>
#include <vector>

#include "game/src/missions.h"
#include "support/call_log.h"

namespace testsupport {

// The log is a virtual base, so one stand-in playing several modules keeps one log in order.
struct MissionsFake : ql::missionsApi, virtual CallLog {
    // What `global` hands out for change, as the module's own record is.
    mutable eng::Json saved = eng::Json::object();
    std::string dailyReward = "0";  // what `getDailyReward` answers

    void init() override { calls.push_back("missions init"); }
    void checkActive(const eng::Json& r) override { calls.push_back("mission " + r.dump()); }
    void checkActualQuest() override { calls.push_back("missions checkActualQuest"); }
    std::string getDailyReward(const std::string&) const override { return dailyReward; }
    using ql::missionsApi::giveRewardDaily;
    void giveRewardDaily(const std::string& kind, std::optional<int> count) const override {
        given.push_back(kind + (count ? " " + std::to_string(*count) : ""));
    }
    eng::Json* global() const override { return &saved; }
    mutable std::vector<std::string> given;  // "kind" or "kind count", in order
};

}  // namespace testsupport
