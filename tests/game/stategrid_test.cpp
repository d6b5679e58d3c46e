#include "game/stategrid.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "support/field_fixture.h"

using ql::GridCell;
using ql::stategrid;

namespace {

// A new game's grid: 30 columns, 20 rows from y 500, left margin 100, current slot 3.
class Grid : public fieldtest::Field {
protected:
    Grid() {
        grid.init_size_grid();
        grid.createArrayField("standart");
    }
    double slotX() const { return 3 * 257.0; }
    // A slot-relative point inside a cell.
    double px(int column) const { return grid.paramsZone.left_margin + 18 * column - 9; }
    double py(int row) const { return grid.paramsZone.top_margin + 18 * row - 9; }
    // Every cell blocked except the given ones.
    void onlyFree(const std::vector<std::pair<int, int>>& cells) {
        std::set<int> free;
        for (auto [c, r] : cells) free.insert(grid.cellId(c, r));
        grid.valid_cell.clear();
        for (size_t id = 1; id < grid.graph.size(); ++id) {
            grid.graph[id].player_id = free.count(static_cast<int>(id)) ? 1 : 2;
            if (free.count(static_cast<int>(id))) grid.valid_cell.push_back(static_cast<int>(id));
        }
    }
    // An object on the field whose rectangle spans the cells c1..c2 x r1..r2 by their points.
    std::shared_ptr<eng::DisplayObject> obstacle(int c1, int r1, int c2, int r2) {
        auto obj = eng::newRect(nullptr, 0, 0, 1, 1);
        const auto& z = grid.paramsZone;
        auto cornerX = [&](int c) { return slotX() + z.left_margin + 18.0 * c; };
        auto cornerY = [&](int r) { return z.top_margin + 18.0 * r; };
        grid.appendImp(
            obj, {eng::Point{cornerX(c1), cornerY(r1)}, eng::Point{cornerX(c2), cornerY(r2)}});
        held.push_back(obj);  // the grid holds obstacles weakly
        return obj;
    }
    std::set<std::pair<int, int>> blockedCells() const {
        std::set<std::pair<int, int>> out;
        for (size_t id = 1; id < grid.graph.size(); ++id)
            if (grid.graph[id].player_id == 2) out.insert({grid.graph[id].x, grid.graph[id].y});
        return out;
    }
    stategrid grid;
    std::vector<std::shared_ptr<eng::DisplayObject>> held;
};

::testing::AssertionResult at(const eng::Point& got, double x, double y) {
    if (got.x == x && got.y == y) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ") wanted (" << x << ", " << y << ")";
}

struct Case {
    const char* what;
    std::vector<std::pair<int, int>> free;
    bool onlyX, onlyY;
    GridCell want;
};

}  // namespace

TEST(StategridGeometry, FollowsTheVisibleWidthAndTheTutorial) {
    struct G {
        int pixelWidth, pixelHeight;
        bool trainComplete;
        int count_x, count_y;
        double left_margin, top_margin;
    };
    // Widths of exactly 700 and 600 take the narrower margin and the 30 columns.
    const G cases[] = {
        {768, 1136, false, 30, 20, 100, 500},       {768, 1136, true, 30, 32, 100, 280},
        {701, 1136, true, 30, 32, 100 + 33.5, 280}, {700, 1136, true, 30, 32, 40 + 34, 280},
        {600, 1136, false, 30, 20, 40 + 84, 500},   {599, 1220, false, 24, 20, 40 + 84.5, 500}};
    for (const G& g : cases) {
        eng::Engine e{fieldtest::resConfig(g.pixelWidth, g.pixelHeight)};
        ASSERT_EQ(e.screen().visibleWidth, g.pixelWidth);
        ql::RegistryScope reg;
        auto inv = std::make_shared<ql::inventory>(testsupport::freshDir("field"), "salt");
        reg.registry().GD = std::make_shared<ql::globdata>(testsupport::freshDir("field"), *inv);
        reg.registry().GD->settings["training"]["trainComplete"] = g.trainComplete;
        stategrid grid;
        grid.init_size_grid();
        SCOPED_TRACE(g.pixelWidth);
        EXPECT_EQ(grid.paramsZone.count_x, g.count_x);
        EXPECT_EQ(grid.paramsZone.count_y, g.count_y);
        EXPECT_DOUBLE_EQ(grid.paramsZone.left_margin, g.left_margin);
        EXPECT_DOUBLE_EQ(grid.paramsZone.top_margin, g.top_margin);
        EXPECT_EQ(grid.paramsZone.graph_px, 18);
        EXPECT_EQ(grid.paramsZone.constWidthPix, 257);
        EXPECT_FALSE(grid.built());  // the geometry alone builds no graph
    }
}

TEST_F(Grid, CellsRunColumnByColumnWithNeighboursInTheirFixedOrder) {
    ASSERT_EQ(grid.valid_cell.size(), 600u);
    EXPECT_EQ(grid.cellId(1, 1), 1);
    EXPECT_EQ(grid.cellId(2, 1), 21);
    EXPECT_EQ(grid.valid_cell.front(), 1);
    EXPECT_EQ(grid.valid_cell.back(), 600);
    const ql::GridNode* n = grid.node(grid.cellId(5, 7));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->x, 5);
    EXPECT_EQ(n->y, 7);
    auto id = [&](int c, int r) { return grid.cellId(c, r); };
    // Left, up-left, up, down-left, down, right, up-right, down-right.
    EXPECT_EQ(n->neighbors, (std::vector<int>{id(4, 7), id(4, 6), id(5, 6), id(4, 8), id(5, 8),
                                              id(6, 7), id(6, 6), id(6, 8)}));
    EXPECT_EQ(grid.node(id(1, 1))->neighbors, (std::vector<int>{id(1, 2), id(2, 1), id(2, 2)}));
    EXPECT_EQ(grid.node(id(30, 20))->neighbors,
              (std::vector<int>{id(29, 20), id(29, 19), id(30, 19)}));
    // Cell points: the bottom-right corner of the cell, in the current slot.
    EXPECT_TRUE(at(grid.getPosition(1, 1), slotX() + 100 + 18, 518));
    EXPECT_TRUE(at(grid.getPosition(0, 99), slotX() + 100 + 18, 500 + 18 * 20));
    EXPECT_TRUE(at(grid.getPosition(31, -3), slotX() + 100 + 18 * 30, 518));
}

TEST_F(Grid, PointsOutsideTheGridSnapToItsEdges) {
    EXPECT_EQ(grid.getNearestValidCellGrid(-500, -500)->x, 1);
    EXPECT_EQ(grid.getNearestValidCellGrid(-500, -500)->y, 1);
    auto far = grid.getNearestValidCellGrid(1e9, 1e9);
    EXPECT_EQ(far->x, 30);
    EXPECT_EQ(far->y, 20);
    // The boundary of a cell belongs to it: ceil of an exact multiple.
    EXPECT_EQ(grid.getNearestValidCellGrid(100 + 36, 500 + 18)->x, 2);
    EXPECT_EQ(grid.getNearestValidCellGrid(100 + 36, 500 + 18)->y, 1);
    EXPECT_EQ(grid.getNearestValidCellGrid(100 + 36.01, 500 + 18)->x, 3);
    // NaN stays on the grid too.
    EXPECT_TRUE(grid.getNearestValidCellGrid(std::nan(""), std::nan("")).has_value());
    auto p = grid.getPositionXYToGamefield(px(4), py(6));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->idcell, grid.cellId(4, 6));
    EXPECT_EQ(p->x, slotX() + 100 + 72);
    EXPECT_EQ(p->y, 500 + 108);
}

TEST_F(Grid, NearestFreeCellProbesStraightLinesInOrderThenTheWholeGrid) {
    const Case cases[] = {
        {"free start, restricted", {{10, 10}}, true, true, {10, 10}},
        {"left before up", {{9, 10}, {10, 9}}, false, false, {9, 10}},
        {"right before up", {{11, 10}, {10, 9}}, false, false, {11, 10}},
        {"up before down", {{10, 9}, {10, 11}}, false, false, {10, 9}},
        {"down", {{10, 11}}, false, false, {10, 11}},
        {"nearer distance first", {{7, 10}, {10, 8}}, false, false, {10, 8}},
        {"no diagonal probes", {{9, 9}, {10, 13}}, false, false, {10, 13}},
        {"onlyX keeps the row", {{10, 9}, {12, 10}}, true, false, {12, 10}},
        {"onlyY keeps the column", {{9, 10}, {10, 12}}, false, true, {10, 12}},
        // Every straight probe blocked: the nearest free cell of the whole grid.
        {"diagonal only", {{9, 9}, {3, 3}}, false, false, {9, 9}},
        {"restricted line blocked", {{11, 11}, {10, 15}}, true, false, {11, 11}},
        {"both restrictions", {{11, 11}}, true, true, {11, 11}},
        // Ties at equal distance: the straighter along the row, then left, then up.
        {"tie left before right", {{11, 11}, {9, 11}, {11, 9}, {9, 9}}, false, false, {9, 9}},
        {"tie flatter first", {{11, 12}, {12, 11}}, false, false, {12, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onlyFree(c.free);
        auto got = grid.getNearestValidCellGrid(px(10), py(10), c.onlyX, c.onlyY);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->x, c.want.x);
        EXPECT_EQ(got->y, c.want.y);
    }
}

TEST_F(Grid, StraightProbesStopAtTheRowCount) {
    // 30 columns, 20 rows: from column 1 the row probes reach column 20 at most, so column 21 is
    // never probed and the nearer free cell off the lines is taken.
    onlyFree({{21, 5}, {3, 8}});
    auto got = grid.getNearestValidCellGrid(px(1), py(5));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->x, 3);
    EXPECT_EQ(got->y, 8);
    onlyFree({{20, 5}, {3, 8}});
    got = grid.getNearestValidCellGrid(px(1), py(5));
    EXPECT_EQ(got->x, 20);
}

TEST_F(Grid, NoFreeCellOrNoGridGivesNone) {
    onlyFree({});
    EXPECT_FALSE(grid.getNearestValidCellGrid(px(10), py(10)));
    EXPECT_FALSE(grid.getPositionXYToGamefield(px(10), py(10)));
    stategrid fresh;  // never built
    EXPECT_FALSE(fresh.getNearestValidCellGrid(0, 0));
    fresh.init_size_grid();
    EXPECT_FALSE(fresh.getPositionXYToGamefield(px(3), py(3), true, false));
}

TEST_F(Grid, ObstacleCornersRoundHalfUpAndClipToTheGrid) {
    // A tree's rectangle (-200, -40)..(180, 20) around a point at the cell point (10, 10).
    auto tree = eng::newRect(nullptr, slotX() + 100 + 180, 500 + 180, 1, 1);
    grid.appendImp(tree, {eng::Point{-200, -40}, eng::Point{180, 20}});
    grid.createArrayField("standart");
    // Columns round(-1.1) = -1 .. 20 (clipped to 1), rows round(7.8) = 8 .. round(11.1) = 11.
    std::set<std::pair<int, int>> want;
    for (int c = 1; c <= 20; ++c)
        for (int r = 8; r <= 11; ++r) want.insert({c, r});
    EXPECT_EQ(blockedCells(), want);
    EXPECT_EQ(grid.valid_cell.size(), 600u - 80u);

    // Halves go up: 9.5 -> 10 and 10.5 -> 11 (not to the even one).
    grid.impassableObjects.clear();
    auto half = eng::newRect(nullptr, slotX() + 100 + 180, 500 + 180, 1, 1);
    grid.appendImp(half, {eng::Point{-9, -9}, eng::Point{9, 9}});
    grid.createArrayField("standart");
    EXPECT_EQ(blockedCells(),
              (std::set<std::pair<int, int>>{{10, 10}, {10, 11}, {11, 10}, {11, 11}}));
}

TEST_F(Grid, RectanglesThatBlockNothing) {
    obstacle(12, 12, 10, 14);  // inverted columns
    obstacle(3, 9, 5, 2);      // inverted rows
    obstacle(-9, 2, -2, 6);    // wholly left of the grid
    obstacle(5, 21, 8, 40);    // wholly below it
    grid.createArrayField("standart");
    EXPECT_TRUE(blockedCells().empty());
    obstacle(-9, 19, 2, 25);  // reaching past two edges: only the part inside
    grid.createArrayField("standart");
    EXPECT_EQ(blockedCells(), (std::set<std::pair<int, int>>{{1, 19}, {1, 20}, {2, 19}, {2, 20}}));
}

TEST_F(Grid, RegistrationsRemovalsAndRebuildKinds) {
    auto twice = obstacle(4, 4, 4, 4);
    grid.appendImp(twice, grid.impassableObjects.back().params);
    auto other = obstacle(6, 6, 6, 6);
    grid.createArrayField("standart");
    EXPECT_EQ(blockedCells(), (std::set<std::pair<int, int>>{{4, 4}, {6, 6}}));
    // One removal takes one entry: the doubly registered object still blocks.
    grid.removeImp(twice.get());
    grid.removeImp(other.get());
    grid.removeImp(other.get());  // no entry left: nothing happens
    EXPECT_EQ(grid.impassableObjects.size(), 1u);
    grid.createArrayField("standart");
    EXPECT_EQ(blockedCells(), (std::set<std::pair<int, int>>{{4, 4}}));
    // The big blocker's kind leaves every cell free whatever is registered.
    grid.createArrayField("blocker");
    EXPECT_TRUE(blockedCells().empty());
    EXPECT_EQ(grid.valid_cell.size(), 600u);
    // A rebuild takes the slot of its moment: one tree later the same object lies a slot left.
    setTreeCount(4);
    grid.createArrayField("standart");
    EXPECT_TRUE(blockedCells().empty());
    setTreeCount(3);
    // An object that is gone blocks nothing.
    held.clear();
    twice.reset();
    grid.createArrayField("standart");
    EXPECT_TRUE(blockedCells().empty());
    // A new geometry forgets the registrations.
    obstacle(2, 2, 2, 2);
    grid.init_size_grid();
    grid.createArrayField("standart");
    EXPECT_TRUE(grid.impassableObjects.empty());
    EXPECT_TRUE(blockedCells().empty());
}

TEST_F(Grid, BoxCellsAreTheFreeCellsRightOfColumnEight) {
    obstacle(12, 1, 12, 20);
    grid.createArrayField("standart");
    EXPECT_EQ(grid.box_cell.size(), (30u - 8u - 1u) * 20u);
    for (int id : grid.box_cell) EXPECT_GT(grid.node(id)->x, 8);
    EXPECT_TRUE(std::is_sorted(grid.box_cell.begin(), grid.box_cell.end()));
    obstacle(9, 1, 30, 20);
    grid.createArrayField("standart");
    EXPECT_TRUE(grid.box_cell.empty());
    EXPECT_EQ(grid.valid_cell.size(), 8u * 20u);
}

TEST_F(Grid, BigBlockerWidthRasterisesIntoTwentyColumns) {
    grid.paramsZone.count_x = 20;
    grid.createArrayField("blocker");
    EXPECT_EQ(grid.valid_cell.size(), 400u);
    obstacle(18, 1, 25, 1);
    grid.createArrayField("standart");
    EXPECT_EQ(blockedCells(), (std::set<std::pair<int, int>>{{18, 1}, {19, 1}, {20, 1}}));
    auto far = grid.getNearestValidCellGrid(1e6, py(2));
    EXPECT_EQ(far->x, 20);
}
