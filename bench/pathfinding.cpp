// Path search across the meadow's 30 x 32 walkable grid with 30 % of its cells blocked (a fixed
// random layout): one search from corner to corner, 100 searches between random free cells, and
// one frame of 100 buddies walking such paths (the walker's step and run choice).
#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

#include "game/a_star.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/walkbuddy.h"
#include "game/stategrid.h"

namespace {

// The grid with 30 % of its cells blocked, the two far corners kept free, and a path between them.
ql::stategrid blockedGrid() {
    // Seeds are tried in order from 1 until the corners are connected, so each benchmark gets the
    // same layout. The loop has no other exit: blocking many more cells could keep it from ending.
    for (unsigned seed = 1;; ++seed) {
        ql::stategrid g;
        g.paramsZone = ql::ParamsZone{};
        g.createArrayField("standart");
        std::mt19937 rng(seed);
        std::vector<int> ids;
        // Slot 0 is not a cell, and ids 1 and size - 1 are the corners, so the shuffle leaves all
        // three out.
        for (size_t id = 2; id + 1 < g.graph.size(); ++id) ids.push_back(static_cast<int>(id));
        std::shuffle(ids.begin(), ids.end(), rng);
        // The share is taken of all cells, corners included: 960 * 3 / 10 = 288 blocked.
        const size_t blocked = (g.graph.size() - 1) * 3 / 10;
        for (size_t i = 0; i < blocked; ++i) g.graph[static_cast<size_t>(ids[i])].player_id = 2;
        ql::StateGridPaths paths(g);
        if (!ql::path(1, paths.size(), paths).empty()) return g;
    }
}

void BM_AStar_CornerToCorner(benchmark::State& state) {
    const auto g = blockedGrid();
    const ql::StateGridPaths paths(g);
    // blockedGrid has already proved that this route exists, so the figure is for a successful
    // search.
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
    // Nothing filters the pairs: a start may equal its goal or have no route to it, and such
    // searches count in the figure too.
    for (int i = 0; i < 100; ++i) pairs.emplace_back(free[pick(rng)], free[pick(rng)]);
    for (auto _ : state)
        for (const auto& [a, b] : pairs) benchmark::DoNotOptimize(ql::path(a, b, paths));
}
BENCHMARK(BM_AStar_100RandomWalks);

void BM_Walk_100BuddiesOneFrame(benchmark::State& state) {
    ql::RegistryScope reg;
    auto g = blockedGrid();
    const ql::StateGridPaths paths(g);
    // Shares g without owning it, so releasing the pointer never deletes this local grid. It must
    // not be used after the function returns.
    reg.registry().stategrid = std::shared_ptr<ql::stategrid>(std::shared_ptr<void>(), &g);
    // Always the lowest value, so the choices drawn through it repeat from run to run.
    reg.registry().randomDraw = [](int lo, int) { return lo; };
    ql::controlbuddy manager;
    ql::walkbuddy walker;
    std::vector<int> free;
    for (int id = 1; id <= paths.size(); ++id)
        if (paths.passable(id)) free.push_back(id);
    std::mt19937 rng(11);
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    std::vector<std::vector<ql::MoveTarget>> walks;
    const ql::PixParams pix{.left_margin = 100, .top_margin = 280};
    while (walks.size() < 100) {
        const int from = free[pick(rng)], to = free[pick(rng)];
        auto cells = ql::path(from, to, paths);
        // Drops empty and very short paths; drawing goes on until 100 walks are kept.
        if (cells.size() < 3) continue;
        // The start goes in front because restart places the buddy on the first point and makes
        // only the later ones its targets.
        cells.insert(cells.begin(), from);
        walks.push_back(ql::xyArr_to_pix(cells, paths, pix, [](int lo, int) { return lo; }));
    }
    // Puts buddy i back at the start of walk i and clears the movement state left from the
    // previous round. The index ties the two lists together, so listbuddys must keep the order of
    // walks.
    const auto restart = [&](ql::buddy& b, size_t i) {
        b.setPosition(walks[i].front().x, walks[i].front().y);
        b.move_to = std::vector<ql::MoveTarget>(walks[i].begin() + 1, walks[i].end());
        b.cur_p = 1;
        b._normalMove.reset();
    };
    for (size_t i = 0; i < walks.size(); ++i) {
        auto b = std::make_shared<ql::buddy>();
        restart(*b, i);
        manager.listbuddys.push_back(b);
    }
    // A buddy whose move_to is empty after the step starts its walk again at once, so all 100 have
    // a path in every frame. The restarts are part of the measured time.
    for (auto _ : state) {
        walker.walk(manager);
        for (size_t i = 0; i < manager.listbuddys.size(); ++i)
            if (!manager.listbuddys[i]->move_to) restart(*manager.listbuddys[i], i);
    }
}
BENCHMARK(BM_Walk_100BuddiesOneFrame);

}  // namespace
