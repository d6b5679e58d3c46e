#pragma once
// Path search over a walkable grid of numbered cells, and the turning of a found path into the
// few waypoints a walker needs. The search knows nothing of the display: it reads the grid through
// `PathGrid`, so it can be run and measured over any grid.
//
// The open list keeps a fixed order on purpose: the lowest f is found by scanning it front to
// back (the earliest wins a tie) and a closed node's slot is filled by the list's last entry.
// Walks that callers and tests compare step by step depend on that order.

#include <functional>
#include <span>
#include <vector>

#include "engine/display/geometry.h"
#include "game/imghelper_paths.h"

namespace ql {

class stategrid;

// A grid as the search sees it. Cell ids run from 1 to `size()`.
class PathGrid {
public:
    virtual ~PathGrid() = default;
    virtual int size() const = 0;
    // Column and row of a cell, from 1.
    virtual int column(int id) const = 0;
    virtual int row(int id) const = 0;
    virtual bool passable(int id) const = 0;
    // Adjacent cells in the order left, up-left, up, down-left, down, right, up-right, down-right,
    // those beyond the edge left out.
    virtual std::span<const int> neighbours(int id) const = 0;
};

// The walkable grid of the meadow as a search grid (free cells are passable).
class StateGridPaths : public PathGrid {
public:
    explicit StateGridPaths(const stategrid& grid) : grid_(grid) {}
    int size() const override;
    int column(int id) const override;
    int row(int id) const override;
    bool passable(int id) const override;
    std::span<const int> neighbours(int id) const override;

private:
    const stategrid& grid_;
};

using WalkableTest = std::function<bool(int id)>;

// The found chain of cells from start to goal (both included); empty when there is none. A start
// of 0 (absent) is taken to be the goal.
std::vector<int> a_star(int start, int goal, const PathGrid& grid, const WalkableTest& walkable);

// The waypoint cells from the start (left out) to the goal: the first step, every cell where the
// direction turns and the goal. A path of one step holds that cell twice; no path gives an empty
// list. The walkable test defaults to the grid's own.
std::vector<int> path(int start, int goal, const PathGrid& grid, const WalkableTest& walkable = {});

// One of eight directions from one cell to another (only the signs of the differences count).
int getRoute(int fromColumn, int fromRow, int toColumn, int toRow);

struct PixParams {
    double x = 18, y = 18;  // cell width and height
    double left_margin = 0, top_margin = 0;
    double paddingX = 0;  // width of the slots left of the meadow
};

// The field points of waypoint cells; the last gets a random x offset of -16..16 and is raised by
// 1..16, so walkers stop slightly off and above the cell point. `random(lo, hi)` includes both.
std::vector<MoveTarget> xyArr_to_pix(const std::vector<int>& cells, const PathGrid& grid,
                                     const PixParams& params,
                                     const std::function<int(int, int)>& random);

}  // namespace ql
