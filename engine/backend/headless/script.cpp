/*
 * Turns the text of an input script into a list of events sorted by time and plays them into the
 * engine as its game time reaches them. load() reads the file and hands its text to parse(), which
 * keeps just the lines that pass its checks. feed() then walks the sorted list with next_, which
 * only moves forward, so each event is delivered once. Input, system and clock events go to the
 * engine directly, while planned replies for the device services pass through answer().
 */
#include "engine/backend/headless/script.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"

namespace eng {

// Each line gets its own stream, so a bad line cannot disturb the next one. The verb's branch
// fills one event and clears ok on a missing or unknown word; the event is stored only if ok
// survives to the end.
Script Script::parse(const std::string& text) {
    Script s;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        auto first = line.find_first_not_of(" \t\r");
        // Counting '\r' as blank lets empty lines of a file with CRLF endings be skipped without a
        // warning.
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        ScriptEvent ev;
        std::string verb;
        if (!(ls >> ev.at >> verb) || ev.at < 0) {
            log("WARNING: script line " + std::to_string(lineNo) + " ignored: " + printable(line));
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
                // Read through a local because a failed extraction can write 0 to its target;
                // touchId then keeps its default of 1 when the line gives no id.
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
                    // stoll stops quietly at the first character that is not part of the number,
                    // so the whole word must have been used: "+3600" uses 5 of 5 and passes, "36x"
                    // uses 2 of 3 and is rejected. It throws when there are no digits or the value
                    // overflows, which also rejects the line.
                    size_t used = 0;
                    ev.clockShift = std::stoll(amount, &used);
                    ok = used == amount.size();
                } catch (...) {
                    ok = false;
                }
            }
        } else if (verb == "alert") {
            ev.kind = ScriptEvent::Alert;
            ok = static_cast<bool>(ls >> ev.button) && ev.button >= 0;
        } else if (verb == "advert") {
            ev.kind = ScriptEvent::Advert;
            std::string a, b;
            // "fail" stands alone, the other outcomes are two words joined by a space, and just
            // the two "late" ones need a delay. "load late 15000" gives outcome "load late" and ms
            // 15000; "load fail" leaves ms at 0.
            ls >> a;
            if (a == "fail") {
                ev.outcome = "fail";
            } else if (ls >> b) {
                ev.outcome = a + " " + b;
                ok = ev.outcome == "load late" || ev.outcome == "load fail" ||
                     ev.outcome == "play late" || ev.outcome == "close early";
                if (ok && (ev.outcome == "load late" || ev.outcome == "play late"))
                    ok = static_cast<bool>(ls >> ev.ms) && ev.ms >= 0;
            } else {
                ok = false;
            }
        } else if (verb == "login") {
            ev.kind = ScriptEvent::Login;
            ok = static_cast<bool>(ls >> ev.outcome) &&
                 (ev.outcome == "succeed" || ev.outcome == "fail" || ev.outcome == "cancel");
        } else if (verb == "games") {
            ev.kind = ScriptEvent::GamesSignIn;
            std::string what;
            ok = static_cast<bool>(ls >> what >> ev.outcome) && what == "signin" &&
                 (ev.outcome == "succeed" || ev.outcome == "fail");
        } else if (verb == "push") {
            ev.kind = ScriptEvent::PushToken;
            std::string what;
            ok = static_cast<bool>(ls >> what >> ev.key) && what == "token";
        } else {
            ok = false;
        }
        if (ok) {
            std::string extra;
            // Nothing but a comment may follow an event.
            if (ls >> extra && extra[0] != '#') ok = false;
        }
        if (!ok) {
            log("WARNING: script line " + std::to_string(lineNo) + " ignored: " + printable(line));
            continue;
        }
        s.events_.push_back(ev);
    }
    // feed() stops at the first event that is not yet due, so the list must be in time order. The
    // stable sort keeps lines with equal times in file order, for example a touch "began" and
    // "ended" both at 1500.
    std::stable_sort(s.events_.begin(), s.events_.end(),
                     [](auto& a, auto& b) { return a.at < b.at; });
    return s;
}

// Returns nullopt, after logging the reason, when the file cannot be read. A readable file without
// one valid line still gives a Script, empty and finished from the start.
std::optional<Script> Script::load(const std::string& path) {
    const std::string shown = "\"" + printable(path) + "\"";
    std::error_code ec;
    // The error_code overload does not throw; a path that does not exist gives false here and is
    // reported by the Missing check below.
    if (std::filesystem::is_directory(path, ec)) {
        log("ERROR: the script " + shown + " is a folder, not a file");
        return std::nullopt;
    }
    FileRead r = readFile(path);
    if (r.status == FileRead::Missing) {
        log("ERROR: there is no script " + shown);
        return std::nullopt;
    }
    if (!r.ok()) {
        log("ERROR: cannot read the script " + shown + ": " + r.error);
        return std::nullopt;
    }
    return parse(r.text);
}

// Call it before the frame it feeds. With millis() at 1000 and frameMs() at 16, the horizon is
// 1016: an event at 1016 goes in now, one at 1017 waits. Overdue events all go in during one call.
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
                // One script line stands for a whole key press, so both calls are made in the same
                // feed, true before false.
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
                if (e.clock().shiftDevice(ev.clockShift)) {
                    log("WARNING: script clock shift of " + std::to_string(ev.clockShift) +
                        " s stops at the end of the clock's range (" +
                        std::to_string(e.clock().now()) + ")");
                }
                break;
            default:
                answer(e, ev);
                break;
        }
    }
}

// A null service pointer means it takes no scripted replies here; the event is then used up with a
// warning, not kept for later.
void Script::answer(Engine& e, const ScriptEvent& ev) {
    Device& d = e.device();
    auto missing = [](const char* what) {
        log(std::string("WARNING: script: the ") + what + " cannot be scripted here; line ignored");
    };
    switch (ev.kind) {
        case ScriptEvent::Alert:
            if (auto* a = d.scriptedAlerts())
                a->answerNext(ev.button);
            else
                missing("alerts");
            break;
        case ScriptEvent::Advert: {
            auto* a = d.scriptedAdverts();
            if (!a) {
                missing("adverts");
                break;
            }
            using P = ScriptedAdverts::Plan;
            // The last branch takes whatever is left, which is "fail" because parse() lets no
            // other outcome through. A new outcome must be added in both places.
            P plan = ev.outcome == "load late"     ? P::LoadLate
                     : ev.outcome == "load fail"   ? P::LoadFail
                     : ev.outcome == "play late"   ? P::PlayLate
                     : ev.outcome == "close early" ? P::CloseEarly
                                                   : P::Fail;
            a->plan(plan, ev.ms);
            break;
        }
        case ScriptEvent::Login:
            if (auto* s = d.scriptedSocial()) {
                using O = ScriptedSocial::Outcome;
                s->answerLogin(ev.outcome == "succeed" ? O::Succeed
                               : ev.outcome == "fail"  ? O::Fail
                                                       : O::Cancel);
            } else {
                missing("social network");
            }
            break;
        case ScriptEvent::GamesSignIn:
            if (auto* g = d.scriptedGames())
                g->answerSignIn(ev.outcome == "succeed");
            else
                missing("games service");
            break;
        case ScriptEvent::PushToken:
            if (auto* n = d.scriptedNotifications())
                n->pushToken(ev.key);
            else
                missing("notifications");
            break;
        // Reached by no kind that feed() passes on today; a new kind left out of both switches
        // would be dropped here silently.
        default:
            break;
    }
}

}  // namespace eng
