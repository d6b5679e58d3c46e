// The forest's catch-up at a session start, on a late-game record: 9 grown trees with buddies
// (candy and other kinds) and 40 forest houses, for 8 hours and for one year away. The catch-up
// is a closed form over the records, so its cost does not depend on how long the player was
// away. Goal: under 50 us.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>

#include "game/constdata.h"
#include "game/ql.h"
#include "game/src/fruits_trees.h"

using nlohmann::json;

namespace {

struct LateForest {
    ql::RegistryScope reg;
    json settings = json::object();
    ql::constdata cd;
    std::shared_ptr<ql::fruits_trees> ft;

    LateForest() {
        settings["levels_egg"] = json::object();
        settings["buddy_to_tree"] = json::object();
        int houses = 0;
        for (const auto& [type, row] : cd.pok_types) {
            settings["levels_egg"][type] = 37;
            settings["buddy_to_tree"][row.color] = {{"used", 3}, {"noused", 180}, {"second", 17}};
            ++houses;
        }
        // Further colours (from older saves) count as the first type.
        for (int i = 0; houses < 40; ++i, ++houses)
            settings["buddy_to_tree"]["old_colour_" + std::to_string(i)] = {
                {"used", 1}, {"noused", 40}, {"second", 90}};
        const char* growers[] = {"pok15", "pok14",     "pok13", "pokvip2", "pok12",
                                 "pok11", "realegg_3", "pok10", "pok9"};
        json lasttree = json::array();
        for (int i = 0; i < 9; ++i)
            lasttree.push_back({{"tree", {{"xp", 3}, {"type", "s23"}}},
                                {"buddy", {{"type", growers[i]}, {"level", 10}}},
                                {"second", 100 + i}});
        settings["layer"] = {{"tree_count", 480}, {"lasttree", lasttree}};
        settings["candy_for_lack_of"] = "0";
        // The accrual reads the registry's settings and catalogue: these (not owned).
        reg.registry().unsavedSettings = std::shared_ptr<json>(std::shared_ptr<void>(), &settings);
        reg.registry().constdata = std::shared_ptr<ql::constdata>(std::shared_ptr<void>(), &cd);
        cd.set_difficulty_level();
        ft = std::make_shared<ql::fruits_trees>();
    }
};

void BM_Timespec(benchmark::State& state) {
    LateForest f;
    for (auto _ : state) {
        f.settings["candy_for_lack_of"] = "0";
        f.ft->timespec(state.range(0));
        benchmark::DoNotOptimize(f.settings["candy_for_lack_of"]);
    }
    state.counters["trees"] = 9;
    state.counters["houses"] = double(f.settings["buddy_to_tree"].size());
}

}  // namespace

BENCHMARK(BM_Timespec)
    ->Arg(8 * 3600)
    ->Arg(365 * 86400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
