#pragma once
// What the tutorial's whole-game tests share: the documents folder of a player at a step, the
// script's touches, and the saves and the log read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "game/controlfiles.h"
#include "play.h"

namespace playtest {

using eng::Json;

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kTutorialClock = 1714640400;
inline const std::string kTutorialSalt =
    "tutorial-test-salt-0123456789abcdef0123456789abcdef0123456789abcd";

// What a run leaves: its save files and its log.
// The moves of nlohmann::json only assert their invariant; they throw nothing.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct Outcome {
    Json inventory, settings;
    std::string log;
};

// The window queue's entries at each heartbeat, with the heartbeat's game time in ms.
inline std::vector<std::pair<int, std::vector<std::string>>> queueHistory(const std::string& log) {
    std::vector<std::pair<int, std::vector<std::string>>> out;
    std::istringstream in(log);
    std::string line;
    int left = 0;
    while (std::getline(in, line)) {
        if (const auto length = heartbeatLength(line)) {
            out.push_back({static_cast<int>(out.size() + 1) * 2000, {}});
            left = *length;
        } else if (left > 0 && !out.empty()) {
            out.back().second.push_back(line);
            --left;
        }
    }
    return out;
}

// The window queue's entries at the run's last heartbeat.
inline std::vector<std::string> lastQueue(const std::string& log) {
    const auto all = queueHistory(log);
    return all.empty() ? std::vector<std::string>{} : all.back().second;
}

inline Json buddyRecord(const char* color, int level) {
    return {{"color", color}, {"level", level}, {"current_exp", 0}};
}

// The mini blocker that the strip of the fourth tree places, two spots past the tree, while the
// tutorial runs: one orange buddy asked for, its bubble hidden until step 7 shows it.
inline Json firstMiniBlocker() {
    return {{"quest", Json::array({{{"color", "orange"}}})},
            {"number", 1},
            {"pos", 7},
            {"additional", {"all_buddy_10", "no_bubble"}}};
}

// The documents folder of a player at `step`: the intro seen, some candies, one buddy, and
// whatever `prepare` changes (settings, inventory). Step 0 without `prepare` is a new game.
inline std::filesystem::path prepareTutorialDocs(const std::filesystem::path& dir, int step,
                                                 const std::function<void(Json&, Json&)>& prepare) {
    auto docs = dir / "documents";
    std::filesystem::create_directories(docs);
    EXPECT_TRUE(
        eng::writeFileAtomic(docs / "config.json", Json{{"digestSalt", kTutorialSalt}}.dump()));
    if (step == 0 && !prepare) return docs;
    Json inventory = {
        {"candys", {{"value", "5000"}}}, {"rubies", {{"value", 7}}}, {"egg_1a", {{"value", true}}}};
    Json settings = {
        {"start_count", 5},
        {"score", 0},
        {"training",
         {{"trainComplete", false}, {"numberTrain", step}, {"zeroTree", {true, true, true}}}},
        {"eggs", Json::array()},
        {"buddys", Json::array({buddyRecord("orange", 1)})}};
    if (prepare) prepare(settings, inventory);
    EXPECT_TRUE(eng::writeFileAtomic(docs / "dovevedid.json",
                                     ql::withDigest(inventory.dump(), kTutorialSalt)));
    EXPECT_TRUE(eng::writeFileAtomic(docs / "settings.json", settings.dump()));
    return docs;
}

inline Json decodeSave(const std::filesystem::path& p) {
    auto r = ql::readDigestedJson(eng::readText(p).value_or(""), kTutorialSalt);
    return r.value ? *r.value : Json();
}

inline int savedStep(const std::filesystem::path& docs) {
    const Json s = decodeSave(docs / "settings.json");
    const Json* t = eng::getObject(s, "training");
    const auto n = t ? eng::getNumber(*t, "numberTrain") : std::nullopt;
    return n ? static_cast<int>(*n) : -1;
}

}  // namespace playtest
