#pragma once
// A recording stand-in for the tutorial, for the registry's `controltutorial` slot.

#include <string>

#include "game/controltutorial.h"
#include "support/call_log.h"

namespace testsupport {

// An event is logged "tutorial <type>" and answered false. The log is a virtual base, so one
// stand-in playing several modules keeps one log in order.
struct ControltutorialFake : ql::controltutorialApi, virtual CallLog {
    void bind(ql::TutorialLinks) override { calls.push_back("tutorial bind"); }
    void init() override { calls.push_back("tutorial init"); }
    void start() override { calls.push_back("tutorial start"); }
    bool event(const eng::Json& e) override {
        calls.push_back("tutorial " + e.value("type", std::string()));
        return false;
    }
    void reWrite() override { calls.push_back("tutorial reWrite"); }
};

}  // namespace testsupport
