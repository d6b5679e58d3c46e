#include "engine/services/alerts.h"

#include <algorithm>

#include "engine/core/log.h"

namespace eng {

void ScriptedAlerts::show(PendingAlert alert) {
    log("ALERT: " + alert.title + " | " + alert.text);
    open_.push_back(std::move(alert));
}

bool ScriptedAlerts::answer(int button) {
    if (open_.empty()) return false;
    auto a = std::move(open_.front());
    open_.erase(open_.begin());
    std::string label = button >= 1 && static_cast<size_t>(button) <= a.buttons.size()
                            ? " (" + a.buttons[static_cast<size_t>(button) - 1] + ")"
                            : "";
    log("alert \"" + a.title + "\" answered: " + std::to_string(button) + label);
    if (a.listener) a.listener(button);
    return true;
}

void ScriptedAlerts::update() {
    // Only the alerts open now: one that an answer opens waits for the next frame.
    size_t ready = open_.size();
    while (!planned_.empty() && ready > 0) {
        int button = planned_.front();
        planned_.pop_front();
        --ready;
        answer(button);
    }
    if (ready > 0) present(std::min(ready, open_.size()));
}

}  // namespace eng
