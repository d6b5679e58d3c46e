// The walkable grid of a finished tutorial, 30 x 32 cells: the nearest-free-cell search (a free
// start, a start found by the straight probes, and the whole-grid fallback when every probe is
// blocked) and 1,000 obstacle registrations rasterised by one rebuild.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/display/object.h"
#include "game/stategrid.h"

namespace {

ql::stategrid grid30x32() {
    ql::stategrid g;
    g.paramsZone = ql::ParamsZone{};  // 30 columns, 32 rows from y 280, left margin 100
    g.createArrayField("standart");
    return g;
}

// Every cell of a row and a column through (column, row) blocked, but the cells around it free.
void blockCross(ql::stategrid& g, int column, int row) {
    g.valid_cell.clear();
    for (size_t id = 1; id < g.graph.size(); ++id) {
        auto& n = g.graph[id];
        const bool blocked = n.x == column || n.y == row;
        n.player_id = blocked ? 2 : 1;
        if (!blocked) g.valid_cell.push_back(n.id);
    }
}

double px(int column) { return 100 + 18.0 * column - 9; }
double py(int row) { return 280 + 18.0 * row - 9; }

void BM_NearestFree_StartFree(benchmark::State& state) {
    auto g = grid30x32();
    for (auto _ : state) benchmark::DoNotOptimize(g.getNearestValidCellGrid(px(15), py(16)));
}
BENCHMARK(BM_NearestFree_StartFree);

void BM_NearestFree_Probes(benchmark::State& state) {
    // A block of 9 x 9 cells around the start: the probes find a cell at distance 5.
    auto g = grid30x32();
    auto obj = std::make_shared<eng::Rect>(1, 1);
    g.appendImp(
        obj, {eng::Point{100 + 18 * 11, 280 + 18 * 12}, eng::Point{100 + 18 * 19, 280 + 18 * 20}});
    g.createArrayField("standart");
    for (auto _ : state) benchmark::DoNotOptimize(g.getNearestValidCellGrid(px(15), py(16)));
}
BENCHMARK(BM_NearestFree_Probes);

void BM_NearestFree_WholeGridFallback(benchmark::State& state) {
    auto g = grid30x32();
    blockCross(g, 15, 16);
    for (auto _ : state) benchmark::DoNotOptimize(g.getNearestValidCellGrid(px(15), py(16)));
}
BENCHMARK(BM_NearestFree_WholeGridFallback);

// 1,000 obstacles of 3 x 2 cells scattered over the grid, registered and rasterised.
void BM_Register1000AndRebuild(benchmark::State& state) {
    std::vector<std::shared_ptr<eng::DisplayObject>> objects;
    for (int i = 0; i < 1000; ++i) {
        auto o = std::make_shared<eng::Rect>(1, 1);
        o->x = 100 + 18.0 * (1 + (i * 7) % 28);
        o->y = 280 + 18.0 * (1 + (i * 13) % 30);
        objects.push_back(o);
    }
    auto g = grid30x32();
    for (auto _ : state) {
        g.impassableObjects.clear();
        for (const auto& o : objects) g.appendImp(o, {eng::Point{-18, -9}, eng::Point{18, 9}});
        g.createArrayField("standart");
        benchmark::DoNotOptimize(g.valid_cell.data());
    }
}
BENCHMARK(BM_Register1000AndRebuild)->Unit(benchmark::kMicrosecond);

void BM_Rebuild_NoObstacles(benchmark::State& state) {
    auto g = grid30x32();
    for (auto _ : state) {
        g.createArrayField("standart");
        benchmark::DoNotOptimize(g.valid_cell.data());
    }
}
BENCHMARK(BM_Rebuild_NoObstacles)->Unit(benchmark::kMicrosecond);

}  // namespace
