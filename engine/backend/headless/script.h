#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/events.h"

namespace eng {

class Engine;

// Timed input for headless play, one event a line, times in ms of game time:
//   1500 touch began 384 900      (also moved / ended / cancelled; optional touch id at the end)
//   3000 key back
//   4000 suspend | resume | exit
//   4000 clock +3600              (moves the device clock by seconds)
// Blank lines and lines starting with '#' are ignored.
struct ScriptEvent {
    enum Kind { Touch, Key, Suspend, Resume, Exit, Clock } kind = Touch;
    double at = 0;
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;
    int touchId = 1;
    std::string key;
    int64_t clockShift = 0;
};

class Script {
public:
    // Parses the text; bad lines are logged with their number and skipped.
    static Script parse(const std::string& text);
    static std::optional<Script> load(const std::string& path);
    const std::vector<ScriptEvent>& events() const { return events_; }
    // Queues every event due by the engine's current game time into it.
    void feed(Engine& e);
    bool finished() const { return next_ >= events_.size(); }

private:
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
};

}  // namespace eng
