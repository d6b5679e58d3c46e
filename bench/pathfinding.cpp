// Path search across the meadow's 30 x 32 walkable grid with 30 % of its cells blocked (a fixed
// random layout): one search from corner to corner, and 100 searches between random free cells.
#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

#include "game/a_star.h"
#include "game/stategrid.h"

namespace {

// The grid with 30 % of its cells blocked, the two far corners kept free, and a path between them.
ql::stategrid blockedGrid() {
    for (unsigned seed = 1;; ++seed) {
        ql::stategrid g;
        g.paramsZone = ql::ParamsZone{};
        g.createArrayField("standart");
        std::mt19937 rng(seed);
        std::vector<int> ids;
        for (size_t id = 2; id + 1 < g.graph.size(); ++id) ids.push_back(static_cast<int>(id));
        std::shuffle(ids.begin(), ids.end(), rng);
        const size_t blocked = (g.graph.size() - 1) * 3 / 10;
        for (size_t i = 0; i < blocked; ++i) g.graph[static_cast<size_t>(ids[i])].player_id = 2;
        ql::StateGridPaths paths(g);
        if (!ql::path(1, paths.size(), paths).empty()) return g;
    }
}

void BM_AStar_CornerToCorner(benchmark::State& state) {
    const auto g = blockedGrid();
    const ql::StateGridPaths paths(g);
    for (auto _ : state) benchmark::DoNotOptimize(ql::path(1, paths.size(), paths));
}
BENCHMARK(BM_AStar_CornerToCorner);

void BM_AStar_100RandomWalks(benchmark::State& state) {
    const auto g = blockedGrid();
    const ql::StateGridPaths paths(g);
    std::vector<int> free;
    for (int id = 1; id <= paths.size(); ++id)
        if (paths.passable(id)) free.push_back(id);
    std::mt19937 rng(7);
    std::vector<std::pair<int, int>> pairs;
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    for (int i = 0; i < 100; ++i) pairs.emplace_back(free[pick(rng)], free[pick(rng)]);
    for (auto _ : state)
        for (const auto& [a, b] : pairs) benchmark::DoNotOptimize(ql::path(a, b, paths));
}
BENCHMARK(BM_AStar_100RandomWalks);

}  // namespace
