#pragma once
// A recording stand-in for the reminders, for the registry's `pushcontrol` slot.

#include "game/pushcontrol.h"
#include "support/call_log.h"

namespace testsupport {

// Logs "push settings" and "push after daily reward".
struct PushcontrolFake : ql::pushcontrolApi, virtual CallLog {
    void settings() override { calls.push_back("push settings"); }
    void show_alert_after_daylireward() override { calls.push_back("push after daily reward"); }
};

}  // namespace testsupport
