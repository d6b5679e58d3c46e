#pragma once
// A recording stand-in for the hint controller, for the registry's `smart_finger` slot.

#include <optional>
#include <string>

#include "game/smart_finger.h"
#include "support/call_log.h"

namespace testsupport {

// A report is logged "hint <record>" ("hint none" without one), with " timeout <n>" when the
// report sets one. The log is a virtual base, so one stand-in playing several modules keeps one
// log in order.
struct SmartFingerFake : ql::smart_fingerApi, virtual CallLog {
    using ql::smart_fingerApi::controller;
    void controller(const std::optional<nlohmann::json>& report, int timeout) override {
        calls.push_back("hint " + (report ? report->dump() : std::string("none")) +
                        (timeout ? " timeout " + std::to_string(timeout) : ""));
    }
    void setTimeout(int ticks) override {
        calls.push_back("hint timeout " + std::to_string(ticks));
    }
};

}  // namespace testsupport
