#include "engine/backend/headless/script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace eng {

Script Script::parse(const std::string& text) {
    Script s;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        ScriptEvent ev;
        std::string verb;
        if (!(ls >> ev.at >> verb) || ev.at < 0) {
            log("WARNING: script line " + std::to_string(lineNo) + " ignored: " + line);
            continue;
        }
        bool ok = true;
        if (verb == "touch") {
            std::string phase;
            ok = static_cast<bool>(ls >> phase >> ev.x >> ev.y);
            if (ok) {
                if (phase == "began")
                    ev.phase = TouchPhase::Began;
                else if (phase == "moved")
                    ev.phase = TouchPhase::Moved;
                else if (phase == "ended")
                    ev.phase = TouchPhase::Ended;
                else if (phase == "cancelled")
                    ev.phase = TouchPhase::Cancelled;
                else
                    ok = false;
                int id;
                if (ls >> id) ev.touchId = id;
            }
            ev.kind = ScriptEvent::Touch;
        } else if (verb == "key") {
            ev.kind = ScriptEvent::Key;
            ok = static_cast<bool>(ls >> ev.key);
        } else if (verb == "suspend") {
            ev.kind = ScriptEvent::Suspend;
        } else if (verb == "resume") {
            ev.kind = ScriptEvent::Resume;
        } else if (verb == "exit") {
            ev.kind = ScriptEvent::Exit;
        } else if (verb == "clock") {
            ev.kind = ScriptEvent::Clock;
            std::string amount;
            ok = static_cast<bool>(ls >> amount);
            if (ok) {
                try {
                    size_t used = 0;
                    ev.clockShift = std::stoll(amount, &used);
                    ok = used == amount.size();
                } catch (...) {
                    ok = false;
                }
            }
        } else {
            ok = false;
        }
        if (!ok) {
            log("WARNING: script line " + std::to_string(lineNo) + " ignored: " + line);
            continue;
        }
        s.events_.push_back(ev);
    }
    std::stable_sort(s.events_.begin(), s.events_.end(),
                     [](auto& a, auto& b) { return a.at < b.at; });
    return s;
}

std::optional<Script> Script::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        log("ERROR: cannot read script \"" + path + "\"");
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str());
}

void Script::feed(Engine& e) {
    // Events due by the end of the coming frame go in now, so they arrive in that frame.
    double horizon = e.millis() + e.frameMs();
    while (next_ < events_.size() && events_[next_].at <= horizon) {
        const auto& ev = events_[next_++];
        switch (ev.kind) {
            case ScriptEvent::Touch:
                e.queueTouch(ev.phase, ev.touchId, ev.x, ev.y);
                break;
            case ScriptEvent::Key:
                e.queueKey(ev.key, true);
                e.queueKey(ev.key, false);
                break;
            case ScriptEvent::Suspend:
                e.queueSystem(SystemEventType::ApplicationSuspend);
                break;
            case ScriptEvent::Resume:
                e.queueSystem(SystemEventType::ApplicationResume);
                break;
            case ScriptEvent::Exit:
                e.requestExit();
                break;
            case ScriptEvent::Clock:
                e.clock().shiftDevice(ev.clockShift);
                break;
        }
    }
}

}  // namespace eng
