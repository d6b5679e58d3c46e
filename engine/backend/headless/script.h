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
// and answers of the device services (each decides the open request, or the next one when none
// is open):
//   5000 alert 2                  (the oldest open alert: its button 2, 1-based; 0 closes it)
//   5000 advert load late 15000   (the next rewarded video loads 15 s after it is due)
//   5000 advert load fail         (the next load fails; the one after comes as usual)
//   5000 advert play late 12000   (the next advert shown starts playing 12 s after it is asked for)
//   5000 advert close early       (the next advert shown is closed before its end: no reward)
//   5000 advert fail              (the next advert shown puts nothing on screen, reports a failure)
//   6000 login succeed            (the social-network login: succeed, fail or cancel)
//   6000 games signin succeed     (the games-service sign-in: succeed or fail)
//   7000 push token 9f86d081      (the push registration reports this token)
// Blank lines and lines starting with '#' are ignored.
struct ScriptEvent {
    enum Kind {
        Touch,
        Key,
        Suspend,
        Resume,
        Exit,
        Clock,
        Alert,
        Advert,
        Login,
        GamesSignIn,
        PushToken
    } kind = Touch;
    double at = 0;
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;
    int touchId = 1;
    std::string key;  // Key: the key; PushToken: the token
    int64_t clockShift = 0;
    int button = 0;  // Alert
    // Advert: what the next load or show does; Login: "succeed", "fail" or "cancel";
    // GamesSignIn: "succeed" or "fail".
    std::string outcome;
    double ms = 0;  // Advert: how late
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
    static void answer(Engine& e, const ScriptEvent& ev);
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
};

}  // namespace eng
