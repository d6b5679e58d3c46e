// What a player holds after some weeks, for the benchmarks of the main scene: a forest of 9 trees
// and 40 houses, 30 buddies on the meadow, a grown tree count of 58 with the zones and achievement
// marks the game writes on the way there, the tutorial long done. The same save as
// tools/window-cost.sh makes, so that the benchmarks show the scene the script measures.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/dailyrule.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/main.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/views/yasli.h"

namespace benchgame {

inline eng::Json dress(int i) {
    return {{"glasses", i % 5 == 0 ? eng::Json("cloth_1") : eng::Json(false)},
            {"hat_1", false},
            {"hat_2", false}};
}

// Edits a started game's settings into a late-game player's.
inline void lateGame(eng::Json& s) {
    using eng::Json;
    s["training"] = {{"numberTrain", 16}, {"trainComplete", true}};
    Json lasttree = Json::array();
    for (int i = 0; i < 9; ++i)
        lasttree.push_back(
            {{"tree", {{"xp", 3}, {"type", "s" + std::to_string(i + 2)}}},
             {"buddy",
              {{"type", "pok" + std::to_string(i + 1)}, {"level", 10}, {"dress", dress(i)}}},
             {"second", 60 + i}});
    s["layer"] = {{"tree_count", 58}, {"lasttree", lasttree}};
    Json buddys = Json::array();
    const auto& types = ql::R().constdata->pok_types;
    for (int i = 0; i < 30; ++i) {
        const auto t = types.find("pok" + std::to_string(i % 15 + 1));
        buddys.push_back({{"color", t != types.end() ? t->second.color : "orange"},
                          {"level", i % 10 + 1},
                          {"current_exp", (i * 7) % 20},
                          {"dress", dress(i)},
                          {"quest", {{"glasses", false}, {"hat", false}}}});
    }
    s["buddys"] = std::move(buddys);
    Json houses = Json::array();
    for (int i = 0; i < 40; ++i)
        houses.push_back({{"color", "colour" + std::to_string(i % 15 + 1)},
                          {"type", "pok" + std::to_string(i % 15 + 1)}});
    s["buddy_house"] = std::move(houses);
    for (int i = 1; i <= 15; ++i)
        s["buddy_to_tree"]["colour" + std::to_string(i)] = {
            {"used", 20 + i}, {"noused", i % 4}, {"second", i * 11}};
    // Six big blockers passed, a zone placed for each and five queued; the background effects
    // follow the last zone's kind.
    s["list_tpfones"] = Json::array({1, 8, 13, 17, 14, 23, 6});
    s["next_fones"] = Json::array({9, 10, 11, 13, 22});
    Json& ach = s["achievement"];
    if (!ach.is_object()) ach = Json::object();
    ach["distance"] = {{"value", 1160}, {"level", 3}};
    ach["pass_zones"] = {{"value", 6}, {"level", 3}};
    ach["game"] = {{"distance_1", {{"id", "distance"}, {"level", 1}, {"tree_number", 6}}},
                   {"pass_zones_1", {{"id", "pass_zones"}, {"level", 1}, {"tree_number", 7}}},
                   {"pass_zones_2", {{"id", "pass_zones"}, {"level", 2}, {"tree_number", 43}}},
                   {"distance_2", {{"id", "distance"}, {"level", 2}, {"tree_number", 51}}}};
}

// Writes that save into `docs` as a player's would stand: a first start of its own makes the files,
// its settings are edited and written back alone (no older backups beside them). With
// `vipCollected`, the day's VIP bonus was already claimed: the meadow shows without its window.
// Call it before the engine that is timed exists: every module of that engine's start then reads
// the save as a player's start does (the background effects pick their chain from it).
inline void writeLateGameSave(const std::filesystem::path& docs, int64_t unixStart,
                              bool vipCollected = false) {
    eng::Json s;
    {
        ql::RegistryScope reg;
        eng::ScopedLogCapture quiet;
        eng::Engine e(eng::EngineConfig{
            .resourceDir = QL_RES_DIR, .documentsDir = docs.string(), .unixStart = unixStart});
        ql::start(e);
        s = ql::R().GD->settings;
        lateGame(s);
        if (vipCollected) {
            const std::tm today = e.clock().localTime();
            s["subscribe"] = {{"reward_date", ql::dayrule::isoDate(today)},
                              {"reward_day", today.tm_yday + 1}};
        }
    }
    // Written once the first start has ended and its own saves have landed.
    eng::AsyncWriter::shared().waitIdle();
    std::ofstream(docs / "settings.json") << s.dump();
    std::filesystem::remove(docs / "settingscopy.json");
    std::filesystem::remove(docs / "backupgeneration.json");
}

// Starts the game on the save writeLateGameSave() left in its documents and plays on until the
// start has entered the main scene (its consent check and loading picture first, as a player's
// start does; at most 20 s of game time), the start's saves written.
inline void enterLateGame(eng::Engine& e) {
    ql::start(e);
    for (int i = 0; i < 1200 && !dynamic_cast<ql::yasli*>(e.scenes().current()); ++i)
        e.step(e.frameMs());
    eng::AsyncWriter::shared().waitIdle();
}

}  // namespace benchgame
