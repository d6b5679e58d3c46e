#pragma once
// A player that follows the pointing hand. The game logs each gesture of the hand ("hand <ms>:
// <label> point X Y", "... drag X0 Y0 X1 Y1", "... hidden"), and the window queue's heartbeat
// names the open window. The player cannot see the game while it runs, so it plays in rounds:
// each round runs the game again from the same save with every touch so far, reads what the hand
// asked for after the last touch, and adds the touches that do it. The game is deterministic for
// one save, clock and script, so each round replays the rounds before it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tutorial_play.h"

namespace playtest {

struct Gesture {
    enum Kind { Point, Drag, Hidden } kind = Point;
    int at = 0;  // game ms
    std::string label;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool same(const Gesture& o) const {
        return kind == o.kind && x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

inline std::vector<Gesture> handGestures(const std::string& log) {
    std::vector<Gesture> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("hand ", 0) != 0) continue;
        std::istringstream w(line.substr(5));
        Gesture g;
        std::string colon, kind;
        if (!(w >> g.at >> colon >> g.label >> kind)) continue;
        if (kind == "point" && (w >> g.x0 >> g.y0)) {
            g.kind = Gesture::Point;
        } else if (kind == "drag" && (w >> g.x0 >> g.y0 >> g.x1 >> g.y1)) {
            g.kind = Gesture::Drag;
        } else if (kind == "hidden") {
            g.kind = Gesture::Hidden;
        } else {
            continue;
        }
        out.push_back(g);
    }
    return out;
}

// The windows the player closes or claims when they open: their touches, ms after it shows.
inline const std::map<std::string, std::vector<std::pair<int, std::pair<int, int>>>>&
windowTouches() {
    static const std::map<std::string, std::vector<std::pair<int, std::pair<int, int>>>> t{
        {"tutorialbonus", {{0, {384, 807}}}},
        // The gift box's reward, taken for a ticket where the hand shows none.
        {"boxrew", {{0, {384, 938}}}},
        {"subscribe_reward", {{0, {384, 828}}}},
        // The share post of a buddy kind's first hatch: its close button.
        {"newPok", {{0, {609, 216}}}},
        // A chest, then the close button, or the dimmer should the button sit elsewhere.
        {"rewardquest", {{0, {388, 615}}, {2500, {584, 268}}, {3100, {720, 150}}}},
    };
    return t;
}

struct FollowPlan {
    std::string what;
    int step = 0;
    std::function<void(Json&, Json&)> prepare;
    int target = 0;         // the step to reach
    std::string opening;    // touches before the player starts following
    int openingEnds = 0;    // ms
    int rounds = 80;        // at most this many runs
    int horizonMs = 12000;  // how long a round waits for the hand after the last touch
};

// The moves of nlohmann::json only assert their invariant; they throw nothing.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct FollowResult {
    bool reached = false;
    int step = -1;
    int rounds = 0;
    std::string why;  // why the player stopped short
    std::string script, log;
    Outcome outcome;
    std::filesystem::path dir;
};

inline std::string gestureTouches(const Gesture& g, int at) {
    if (g.kind == Gesture::Point) return tap(at, g.x0, g.y0);
    // A path from a bottom strip item: the item is tapped, as a player does.
    if (g.y0 >= 880) return tap(at, g.x0, g.y0);
    return drag(at, {g.x0, g.y0}, {g.x1, g.y1}, 600);
}

// Plays the plan in rounds until the saved step reaches the target, the hand asks for nothing
// more within the horizon, or the rounds run out.
inline FollowResult followHand(const FollowPlan& plan, const std::filesystem::path& dir) {
    FollowResult r;
    r.dir = dir;
    std::string script = plan.opening;
    int last = plan.openingEnds;  // ms of the last touch
    int repeats = 0;
    std::optional<Gesture> repeated;
    std::map<std::string, int> windowsSeen;  // heartbeat time of the window last handled
    for (r.rounds = 1; r.rounds <= plan.rounds; ++r.rounds) {
        const auto round = dir / ("round" + std::to_string(r.rounds));
        std::filesystem::remove_all(round);
        std::filesystem::create_directories(round);
        const auto docs = prepareTutorialDocs(round, plan.step, plan.prepare);
        std::ofstream(round / "script.txt") << script;
        const int seconds = (last + plan.horizonMs) / 1000 + 1;
        Game game(docs, round / "log.txt",
                  {"--clock", std::to_string(kTutorialClock), "--seconds", std::to_string(seconds),
                   "--script", (round / "script.txt").string(), "--screenshot",
                   (round / "last.png").string()});
        if (!game.started()) {
            r.why = "the game did not start";
            return r;
        }
        game.wait();
        r.log = game.log();
        r.script = script;
        r.step = savedStep(docs);
        r.outcome = {decodeSave(docs / "dovevedid.json"), decodeSave(docs / "settings.json"),
                     r.log};
        if (r.step >= plan.target) {
            r.reached = true;
            return r;
        }
        // What to do next: a window that opened, a new gesture, or the gesture still shown again.
        std::optional<int> windowAt;
        std::string window;
        // A heartbeat up to 2 s before the last touch tells what is open at it.
        for (const auto& [at, entries] : queueHistory(r.log)) {
            if (at <= last - 2000 || entries.empty() || !windowTouches().count(entries.front()))
                continue;
            windowAt = at;
            window = entries.front();
            break;
        }
        const auto all = handGestures(r.log);
        std::optional<Gesture> next, current;
        for (const auto& g : all) {
            if (g.at <= last + 300) {
                current = g;
            } else if (g.kind != Gesture::Hidden) {
                next = g;
                break;
            }
        }
        if (current && current->kind == Gesture::Hidden) current.reset();
        const int gestureAt = next ? next->at + 700 : last + 900;
        if (windowAt && (!(next || current) || *windowAt <= gestureAt)) {
            const int at = std::max(*windowAt, last + 300) + 600;
            int end = at;
            for (const auto& [after, p] : windowTouches().at(window)) {
                script += tap(at + after, p.first, p.second);
                end = at + after + 100;
            }
            last = end;
            repeated.reset();
            continue;
        }
        if (next) {
            script += gestureTouches(*next, gestureAt);
            last = gestureAt + (next->kind == Gesture::Drag ? 1300 : 100);
            repeated = next;
            repeats = 0;
            continue;
        }
        if (current) {
            if (repeated && repeated->same(*current) && ++repeats > 40) {
                r.why = "the hand asks again and again for the same gesture";
                return r;
            }
            repeated = current;
            // Once per round: a second tap could close what the first one opened.
            script += gestureTouches(*current, gestureAt);
            last = gestureAt + (current->kind == Gesture::Drag ? 1300 : 100);
            continue;
        }
        r.why = "the hand asks for nothing within " + std::to_string(plan.horizonMs / 1000) + " s";
        return r;
    }
    r.why = "the rounds ran out";
    return r;
}

}  // namespace playtest
