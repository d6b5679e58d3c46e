#pragma once
// A recording stand-in for the achievements, for the registry's `achievement` slot.

#include <optional>
#include <string>
#include <string_view>

#include "game/src/achievement.h"
#include "support/call_log.h"

namespace testsupport {

// The log is a virtual base, so one stand-in playing several modules keeps one log in order.
struct AchievementFake : ql::achievementApi, virtual CallLog {
    mutable eng::Json saved = eng::Json::object();  // what `global` hands out
    std::optional<ql::AchievementZone> zone;        // what `getDataFromNumberFone` answers

    void init() override { calls.push_back("achievement init"); }
    void checkActiveAchievement(const eng::Json& r) override {
        calls.push_back("achievement " + r.dump());
    }
    void checkActiveAchievement(const std::string& id, double value) override {
        checkActiveAchievement(eng::Json{{"id", id}, {"value", value}});
    }
    void checkCompleteAchievement() override { calls.push_back("achievement checkComplete"); }
    void complete(const std::string& id) override { calls.push_back("achievement complete " + id); }
    std::optional<ql::AchievementZone> getDataFromNumberFone(int) const override { return zone; }
    eng::Json* global() const override { return &saved; }
    double value(std::string_view) const override { return 0; }
    int level(std::string_view) const override { return 1; }
    bool claimable(std::string_view) const override { return false; }
};

}  // namespace testsupport
