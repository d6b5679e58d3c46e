#include "game/a_star.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// A plain grid: ids column by column, neighbours in the meadow grid's order; it records the cells
// the search expands.
class Grid : public ql::PathGrid {
public:
    Grid(int cols, int rows, std::set<std::pair<int, int>> blocked = {})
        : cols_(cols),
          rows_(rows),
          blocked_(std::move(blocked)),
          nb_(static_cast<size_t>(cols * rows) + 1) {
        static const int dirs[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {-1, 1},
                                       {0, 1},  {1, 0},   {1, -1}, {1, 1}};
        for (int c = 1; c <= cols; ++c)
            for (int r = 1; r <= rows; ++r)
                for (const auto& d : dirs) {
                    const int nc = c + d[0], nr = r + d[1];
                    if (nc >= 1 && nc <= cols && nr >= 1 && nr <= rows)
                        nb_[static_cast<size_t>(id(c, r))].push_back(id(nc, nr));
                }
    }
    int id(int c, int r) const { return (c - 1) * rows_ + r; }
    int size() const override { return cols_ * rows_; }
    int column(int i) const override { return (i - 1) / rows_ + 1; }
    int row(int i) const override { return (i - 1) % rows_ + 1; }
    bool passable(int i) const override { return !blocked_.contains({column(i), row(i)}); }
    std::span<const int> neighbours(int i) const override {
        expanded.push_back({column(i), row(i)});
        return nb_[static_cast<size_t>(i)];
    }
    std::vector<std::pair<int, int>> cells(const std::vector<int>& ids) const {
        std::vector<std::pair<int, int>> out;
        for (const int i : ids) out.emplace_back(column(i), row(i));
        return out;
    }
    mutable std::vector<std::pair<int, int>> expanded;

private:
    int cols_, rows_;
    std::set<std::pair<int, int>> blocked_;
    std::vector<std::vector<int>> nb_;
};

using Cells = std::vector<std::pair<int, int>>;

TEST(AStar, EqualScoresExpandTheEarlierOpenNodeFirst) {
    // From (1,1) to (3,2): (2,1) and (2,2) tie on f; (2,1) was appended first and wins, and the
    // goal is then reached through it.
    Grid g(3, 3);
    const auto found = ql::a_star(g.id(1, 1), g.id(3, 2), g, [&](int i) { return g.passable(i); });
    EXPECT_EQ(g.cells(found), (Cells{{1, 1}, {2, 1}, {3, 2}}));
    EXPECT_EQ(g.expanded, (Cells{{1, 1}, {2, 1}, {2, 2}}));
    EXPECT_EQ(g.cells(ql::path(g.id(1, 1), g.id(3, 2), g)), (Cells{{2, 1}, {3, 2}}));
}

TEST(AStar, GoesAroundAWallAndKeepsTheTurns) {
    // Column 3 is blocked but for its bottom row: the only shortest way dips through (3,3).
    Grid g(5, 3, {{3, 1}, {3, 2}});
    const auto found = ql::a_star(g.id(1, 1), g.id(5, 1), g, [&](int i) { return g.passable(i); });
    EXPECT_EQ(g.cells(found), (Cells{{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 1}}));
    EXPECT_EQ(g.cells(ql::path(g.id(1, 1), g.id(5, 1), g)), (Cells{{2, 2}, {3, 3}, {5, 1}}));
}

TEST(AStar, WaypointsMergeStraightRuns) {
    Grid g(8, 4);
    // A straight run: the first step and the goal.
    EXPECT_EQ(g.cells(ql::path(g.id(1, 2), g.id(8, 2), g)), (Cells{{2, 2}, {8, 2}}));
    // One turn after the first step: first step, turning cell, goal.
    Grid ell(3, 3, {{1, 2}, {1, 3}, {2, 2}, {2, 3}});
    EXPECT_EQ(ell.cells(ql::path(ell.id(1, 1), ell.id(3, 3), ell)),
              (Cells{{2, 1}, {3, 2}, {3, 3}}));
    // A turn between the start and the first step adds none.
    Grid bend(4, 2, {{2, 1}, {3, 1}, {4, 1}, {1, 2}});
    EXPECT_EQ(bend.cells(ql::path(bend.id(1, 1), bend.id(4, 2), bend)), (Cells{{2, 2}, {4, 2}}));
    // A neighbouring goal stands twice; diagonal steps pass blocked corners.
    Grid corner(2, 2, {{2, 1}, {1, 2}});
    EXPECT_EQ(corner.cells(ql::path(corner.id(1, 1), corner.id(2, 2), corner)),
              (Cells{{2, 2}, {2, 2}}));
}

TEST(AStar, NoPathGivesAnEmptyList) {
    Grid g(4, 4, {{3, 1}, {3, 2}, {3, 3}, {3, 4}});
    EXPECT_TRUE(ql::path(g.id(1, 1), g.id(4, 4), g).empty());  // cut off
    EXPECT_TRUE(ql::path(g.id(1, 1), g.id(3, 2), g).empty());  // blocked goal
    EXPECT_TRUE(ql::path(g.id(2, 2), g.id(2, 2), g).empty());  // the start alone
    EXPECT_TRUE(ql::path(0, g.id(2, 2), g).empty());           // absent start: the goal
    EXPECT_TRUE(ql::path(g.id(1, 1), 99, g).empty());          // outside the grid
    // The start itself is never tested: a blocked start still finds its way out.
    Grid from(3, 1, {{1, 1}});
    EXPECT_EQ(from.cells(ql::path(from.id(1, 1), from.id(3, 1), from)), (Cells{{2, 1}, {3, 1}}));
}

TEST(AStar, FieldPointsJitterOnlyTheLast) {
    Grid g(5, 5);
    std::vector<std::pair<int, int>> asked;
    const auto pts =
        ql::xyArr_to_pix({g.id(2, 3), g.id(4, 3)}, g,
                         {.x = 18, .y = 18, .left_margin = 100, .top_margin = 280, .paddingX = 514},
                         [&](int lo, int hi) {
                             asked.emplace_back(lo, hi);
                             return lo == -16 ? 5 : 7;
                         });
    ASSERT_EQ(pts.size(), 2U);
    EXPECT_DOUBLE_EQ(pts[0].x, 2 * 18 + 100 + 514);
    EXPECT_DOUBLE_EQ(pts[0].y, 3 * 18 + 280);
    EXPECT_DOUBLE_EQ(pts[1].x, 4 * 18 + 100 + 514 + 5);
    EXPECT_DOUBLE_EQ(pts[1].y, 3 * 18 + 280 - 7);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{-16, 16}, {1, 16}}));
}

}  // namespace
