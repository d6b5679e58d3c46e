#include "game/watchdog.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/pushevent.h"

namespace ql {

std::shared_ptr<watchdog> watchdog::load() {
    auto w = std::make_shared<watchdog>();
    std::weak_ptr<watchdog> weak = w;
    // Untracked on purpose: it runs until exit, across scene changes.
    w->logTimer_ = eng::Engine::current().timers().performWithDelay(
        2000,
        [weak](eng::TimerEvent&) {
            if (auto self = weak.lock()) {
                for (const auto& line : self->logLines()) eng::log(line);
            }
        },
        0);
    return w;
}

watchdog::~watchdog() {
    if (eng::Engine::exists() && logTimer_) eng::Engine::current().timers().cancel(logTimer_);
}

std::vector<std::string> watchdog::logLines() const {
    if (data.empty()) return {"0"};
    std::vector<std::string> lines{std::to_string(data.size()) + ":"};
    for (const auto& e : data) lines.push_back(e.id);
    return lines;
}

// A scene change cancels the tracked gap timer behind the queue's back; a cancelled timer is not
// pending, or appendEnd would wait for it forever.
bool watchdog::gapPending() const { return timer && !timer->finished(); }

void watchdog::cancelGap() {
    if (timer) timer_remove(timer);
    timer.reset();
}

void watchdog::startGap() {
    cancelGap();
    timer = timer_add(weak_from_this(), kGapMs, [this] {
        timer.reset();
        show();
    });
}

bool watchdog::checkWgtToList(const std::string& id) const {
    return std::any_of(data.begin(), data.end(), [&](const widgetEntry& e) { return e.id == id; });
}

void watchdog::appendEnd(widgetEntry entry) {
    if (checkWgtToList(entry.id)) return;
    entry.type = "END";
    data.push_back(std::move(entry));
    if (flag && !gapPending()) show();
}

void watchdog::appendStart(widgetEntry entry) {
    cancelGap();
    if (!flag && !data.empty()) data.erase(data.begin());
    entry.type = "START";
    data.insert(data.begin(), std::move(entry));
    flag = true;
    show();
}

void watchdog::delete_(const std::optional<std::string>& id) {
    if (!id) {
        if (!data.empty()) {
            const std::string head = data.front().id;
            std::erase_if(data, [&](const widgetEntry& e) { return e.id == head; });
        }
        flag = true;
        startGap();
        pushEventPlayer("window: close all");
        return;
    }
    for (size_t i = data.size(); i-- > 0;) {
        if (data[i].id != *id) continue;
        data.erase(data.begin() + static_cast<std::ptrdiff_t>(i));
        if (i == 0) {
            flag = true;
            startGap();
        }
    }
    pushEventPlayer("window: close " + *id);
}

void watchdog::show() {
    if (data.empty() || !flag) return;
    pushEventPlayer("window: open " + data.front().id);
    flag = false;
    // A copy: the drawing function may queue or delete entries while it runs.
    auto draw = data.front().void_;
    if (draw) draw();
}

void watchdog::pause() {
    if (state_pause) return;
    state_pause = true;
    if (flag) {
        cancelGap();
        flag = false;
        savewgt = false;
    } else {
        savewgt = true;
    }
}

void watchdog::play() {
    // Scripted scenes call play() whether or not they paused the queue; without a pause, marking
    // the queue free would open the open window a second time after the gap.
    if (!state_pause) return;
    if (!savewgt) flag = true;
    state_pause = false;
    savewgt = false;
    startGap();
}

void watchdog::check_last(bool all) {
    if (flag) return;
    if (data.empty()) {
        flag = true;
    } else if (all) {
        delete_(data.front().id);
    }
}

}  // namespace ql
