#pragma once
// A recording stand-in for the ether, for the registry's `controlquest` slot.

#include <optional>
#include <string>

#include "game/controlquest.h"
#include "support/call_log.h"

namespace testsupport {

// An action is logged "ether <action>" ("ether none" without one), with " <amount>" when given.
// The log is a virtual base, so one stand-in playing several modules keeps one log in order.
struct ControlquestFake : ql::controlquestApi, virtual CallLog {
    double procent = 0;  // what `getProcent` answers
    std::string text = "0/80", icon = "last_egg_small";

    void init() override { calls.push_back("ether init"); }
    using ql::controlquestApi::appendEther;
    void appendEther(const std::optional<std::string>& action,
                     std::optional<double> amount) override {
        calls.push_back("ether " + action.value_or("none") +
                        (amount ? " " + ql::controlquest::plain(*amount) : ""));
    }
    void appendEtherDailyReward() override { calls.push_back("ether daily reward"); }
    void holdEther(long long amount) override {
        calls.push_back("ether hold " + std::to_string(amount));
    }
    void landEther(long long part) override {
        calls.push_back("ether land " + std::to_string(part));
    }
    std::string getString() const override { return text; }
    double getProcent() const override { return procent; }
    std::string getIconName() const override { return icon; }
};

}  // namespace testsupport
