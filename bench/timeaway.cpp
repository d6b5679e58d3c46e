// The time away and what it earned, on a late-game record: 9 grown trees, 40
// forest houses of every colour, the candy types at high levels, 8 hours and
// one year away. Both are closed forms over the record, so the cost does not
// depend on how long the player was away. Goal: well under 50 us.
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/ql.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <ctime>

using nlohmann::json;

namespace {

struct LateGame {
    ql::RegistryScope reg;
    json inventory = json::object();
    json settings = json::object();
    ql::constdata cd;
    ql::modules md;
    std::unique_ptr<eng::Engine> e;  // its device clock is now

    explicit LateGame(long secondsAway) {
        for (const auto& row : cd.eggs) inventory[row.name] = true;
        for (const auto& row : cd.food) inventory[row.name] = true;
        inventory["day"] = {{"day", 2025 * 365 + 152}, {"sec", 43200}};  // 1 June 2025, 12:00

        settings["levels_egg"] = json::object();
        settings["buddy_to_tree"] = json::object();
        settings["buddy_house"] = json::array();
        int house = 0;
        for (const auto& [type, row] : cd.pok_types) {
            settings["levels_egg"][type] = 37;
            settings["buddy_to_tree"][row.color] = {{"used", 1}, {"noused", 40}, {"second", 17}};
        }
        for (const auto& [type, row] : cd.pok_types)
            for (int i = 0; i < 2 && house < 40; ++i, ++house)
                settings["buddy_house"].push_back({{"color", row.color}, {"type", type}});
        json lasttree = json::array();
        for (int i = 0; i < 9; ++i)
            lasttree.push_back({{"tree", {{"xp", 3}, {"type", "s23"}}},
                                {"buddy", {{"type", "pok15"}, {"level", 10}}},
                                {"second", 100 + i}});
        settings["layer"] = {{"tree_count", 480}, {"lasttree", lasttree}};
        settings["candy_for_lack_of"] = "0";

        // The economy reads the registry's stores, catalogue and device clock: these (not owned).
        const std::int64_t stored = 1748779200;  // 2025-06-01 12:00 UTC
        e = std::make_unique<eng::Engine>(eng::EngineConfig{.unixStart = stored + secondsAway});
        auto store = std::make_shared<ql::inventory>(".", "salt");  // never saved
        for (const auto& [k, v] : inventory.items()) store->setItemValue(k, v);
        reg.registry().inventory = store;
        reg.registry().unsavedSettings = std::shared_ptr<json>(std::shared_ptr<void>(), &settings);
        reg.registry().constdata = std::shared_ptr<ql::constdata>(std::shared_ptr<void>(), &cd);
        cd.set_difficulty_level();
    }
};

void BM_TimeAwayAndOfflineCandies(benchmark::State& state) {
    LateGame game(long(state.range(0)));
    for (auto _ : state) {
        game.settings["candy_for_lack_of"] = "0";
        game.md.time_off_game();
        game.md.getSunGenerate();
        benchmark::DoNotOptimize(game.settings["candy_for_lack_of"]);
    }
    state.counters["away_s"] = double(game.md.getSecond());
}

void BM_TimeAwayOnly(benchmark::State& state) {
    LateGame game(long(state.range(0)));
    for (auto _ : state) {
        game.md.time_off_game();
        benchmark::DoNotOptimize(game.md.sec_off);
    }
}

}  // namespace

BENCHMARK(BM_TimeAwayAndOfflineCandies)
    ->Arg(8 * 3600)
    ->Arg(365 * 86400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimeAwayOnly)->Arg(8 * 3600)->Arg(365 * 86400)->Unit(benchmark::kMicrosecond);
