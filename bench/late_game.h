// What a player holds after some weeks, for the benchmarks of the main scene: a forest of 9 trees
// and 40 houses, 30 buddies on the meadow, a grown tree count of 60, the tutorial long done.
#pragma once
#include <string>
#include <utility>

#include "engine/io/async_write.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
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

// Edits the settings of a started game (ql::R().GD->settings) into a late-game player's.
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
    s["layer"] = {{"tree_count", 60}, {"lasttree", lasttree}};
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
}

// Starts the game on that save and enters the main scene, its saves written.
inline void enterLateGame(eng::Engine& e) {
    ql::start(e);
    lateGame(ql::R().GD->settings);
    ql::clean_scene();
    ql::R().modules->time_off_game();
    e.scenes().gotoScene(ql::yasli::kName);
    eng::AsyncWriter::shared().waitIdle();
}

}  // namespace benchgame
