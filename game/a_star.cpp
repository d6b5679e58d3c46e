/*
 * Finds the shortest chain of cells between two cells and boils it down to the points a walker
 * heads for. path() runs a_star() over a PathGrid and keeps the first step, the turns and the
 * goal; xyArr_to_pix() turns such cells into field points. StateGridPaths reads the game's own
 * graph. Cell ids start at 1, which leaves 0 free to mean no cell.
 */
#include "game/a_star.h"

#include <cmath>

#include "game/stategrid.h"

namespace ql {

// Entry 0 of the graph is no cell, so 101 entries give ids 1 to 100; an empty graph gives 0
// instead of -1.
int StateGridPaths::size() const {
    return grid_.graph.empty() ? 0 : static_cast<int>(grid_.graph.size()) - 1;
}
int StateGridPaths::column(int id) const { return grid_.graph[static_cast<size_t>(id)].x; }
int StateGridPaths::row(int id) const { return grid_.graph[static_cast<size_t>(id)].y; }
bool StateGridPaths::passable(int id) const {
    return grid_.graph[static_cast<size_t>(id)].player_id == 1;
}
std::span<const int> StateGridPaths::neighbours(int id) const {
    return grid_.graph[static_cast<size_t>(id)].neighbors;
}

namespace {

bool valid(const PathGrid& grid, int id) { return id >= 1 && id <= grid.size(); }

double distance(const PathGrid& grid, int a, int b) {
    const double dx = grid.column(a) - grid.column(b);
    const double dy = grid.row(a) - grid.row(b);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

std::vector<int> a_star(int start, int goal, const PathGrid& grid, const WalkableTest& walkable) {
    if (!valid(grid, goal)) return {};
    if (!valid(grid, start)) start = goal;
    const auto n = static_cast<size_t>(grid.size()) + 1;
    std::vector<double> g(n, 0), f(n, 0);
    std::vector<int> from(n, 0);
    std::vector<char> open(n, 0), closed(n, 0);
    std::vector<int> openList{start};
    open[static_cast<size_t>(start)] = 1;
    f[static_cast<size_t>(start)] = distance(grid, start, goal);

    while (!openList.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < openList.size(); ++i)
            if (f[static_cast<size_t>(openList[i])] < f[static_cast<size_t>(openList[best])])
                best = i;
        const int current = openList[best];
        if (current == goal) {
            std::vector<int> chain;
            for (int c = goal; c != 0; c = from[static_cast<size_t>(c)]) {
                chain.push_back(c);
                if (c == start) break;
            }
            return {chain.rbegin(), chain.rend()};
        }
        openList[best] = openList.back();
        openList.pop_back();
        open[static_cast<size_t>(current)] = 0;
        // A closed cell is final: steps cost their straight-line length and the estimate to the
        // goal is straight-line too, so no later route to it can be shorter.
        closed[static_cast<size_t>(current)] = 1;

        const double gCurrent = g[static_cast<size_t>(current)];
        for (const int next : grid.neighbours(current)) {
            if (!valid(grid, next)) continue;
            const auto k = static_cast<size_t>(next);
            // The test is asked about the cell being entered, so a blocked start can still be
            // left, while a blocked goal is not reached from another cell.
            if (closed[k] || !walkable(next)) continue;
            const double tentative = gCurrent + distance(grid, current, next);
            // A cheaper route to an open cell updates it in place; the list is scanned afresh each
            // round, so it needs no re-sorting.
            if (!open[k] || tentative < g[k]) {
                from[k] = current;
                g[k] = tentative;
                f[k] = tentative + distance(grid, next, goal);
                if (!open[k]) {
                    open[k] = 1;
                    openList.push_back(next);
                }
            }
        }
    }
    return {};
}

// From (5, 5) to (2, 9) the signs are -1 and 1, which gives 0 * 3 + 2 = 2.
int getRoute(int fromColumn, int fromRow, int toColumn, int toRow) {
    const int dx = (toColumn > fromColumn) - (toColumn < fromColumn);
    const int dy = (toRow > fromRow) - (toRow < fromRow);
    // 3 × 3 directions numbered by their signs; (0, 0) never occurs between two cells of a path.
    return (dx + 1) * 3 + (dy + 1);
}

std::vector<int> path(int start, int goal, const PathGrid& grid, const WalkableTest& walkable) {
    const WalkableTest test =
        walkable ? walkable : WalkableTest([&grid](int id) { return grid.passable(id); });
    const std::vector<int> found = a_star(start, goal, grid, test);
    if (found.size() < 2) return {};
    std::vector<int> out{found[1]};
    int before = 0;
    for (size_t i = 2; i < found.size(); ++i) {
        const int a = found[i - 1], b = found[i];
        const int dir = getRoute(grid.column(a), grid.row(a), grid.column(b), grid.row(b));
        // found[1] is already in the list, so the first direction has nothing to be compared with.
        // For (1,1), (2,1), (3,1), (3,2), (3,3) the directions are 7, 5, 5: the change adds (3,1),
        // and the result is (2,1), (3,1), (3,3).
        if (i > 2 && dir != before) out.push_back(a);
        before = dir;
    }
    out.push_back(found.back());
    return out;
}

std::vector<MoveTarget> xyArr_to_pix(const std::vector<int>& cells, const PathGrid& grid,
                                     const PixParams& params,
                                     const std::function<int(int, int)>& random) {
    std::vector<MoveTarget> out;
    out.reserve(cells.size());
    for (const int id : cells)
        out.emplace_back(grid.column(id) * params.x + params.left_margin + params.paddingX,
                         grid.row(id) * params.y + params.top_margin);
    if (!out.empty()) {
        // x is drawn before y and an empty list draws nothing, so a seeded `random` gives
        // repeatable points.
        out.back().x += random(-16, 16);
        out.back().y -= random(1, 16);
    }
    return out;
}

}  // namespace ql
