#pragma once
// The pop-up window queue. No window opens by itself: an opener hands the queue an entry with
// the window's id and a function that draws it, and the queue decides when that runs. At most one
// window is open; a window the player asked for (appendStart) opens at once in place of the open
// one; a window the game raises (appendEnd) waits, and each next window opens 2000 ms after the
// previous one closed. The window removes its entry under the same id when it closes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/timers.h"

namespace ql {

struct widgetEntry {
    std::string id;               // the window's widgetId
    std::function<void()> void_;  // draws and shows the window
    std::string type;             // set by the queue: "END" or "START"
};

class watchdog : public std::enable_shared_from_this<watchdog> {
public:
    static constexpr double kGapMs = 2000;

    // Starts the log of the queue every 2000 ms for as long as the module lives.
    static std::shared_ptr<watchdog> load();
    ~watchdog();

    void appendEnd(widgetEntry entry);
    void appendStart(widgetEntry entry);
    // Removes every entry with the id; absent: every entry with the head's id ("window: close
    // all").
    void delete_(const std::optional<std::string>& id);
    void show();
    void pause();
    // Ends a pause; does nothing without one.
    void play();
    void check_last(bool all = false);
    bool checkWgtToList(const std::string& id) const;

    // The head is the open window, or the next one to open. Empty: no window is open or waiting.
    std::vector<widgetEntry> data;
    bool flag = true;     // no window open and the head may open
    eng::TimerPtr timer;  // the pending gap timer (tracked)
    bool state_pause = false;
    bool savewgt = false;

    // The queue as the log aid writes it: the count and ":" then each id, or "0".
    std::vector<std::string> logLines() const;

private:
    bool gapPending() const;
    void startGap();
    void cancelGap();
    eng::TimerPtr logTimer_;
};

}  // namespace ql
