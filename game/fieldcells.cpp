/*
 * Turns the grid's cell ids, counted from 1, into column and row pairs, and those pairs into field
 * points, looking the grid up in the registry on each call.
 */
#include "game/fieldcells.h"

#include <algorithm>

#include "game/ql.h"
#include "game/reach.h"
#include "game/stategrid.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

std::optional<std::pair<int, int>> cellOfId(const stategrid& grid, int id) {
    if (id < 1) return std::nullopt;
    // At least one row, since the next line divides by this count.
    const int rows = std::max(1, grid.paramsZone.count_y);
    // Ids run through a column's rows first: with 5 rows, id 7 gives column 2, row 2.
    return std::pair<int, int>{(id - 1) / rows + 1, (id - 1) % rows + 1};
}

}  // namespace

eng::Point cellPoint(int column, int row) {
    auto* grid = reach(R().stategrid);
    return grid ? grid->getPosition(column, row) : eng::Point{column * 18.0, row * 18.0};
}

std::optional<std::pair<int, int>> nearestFreeCell(double x, double y) {
    auto* grid = reach(R().stategrid);
    if (!grid) return std::nullopt;
    auto cell = grid->getNearestValidCellGrid(x, y);
    if (!cell) return std::nullopt;
    return std::pair<int, int>{cell->x, cell->y};
}

std::optional<std::pair<int, int>> randomFreeCell() {
    auto* grid = reach(R().stategrid);
    if (!grid || grid->valid_cell.empty()) return std::nullopt;
    const auto& free = grid->valid_cell;
    return cellOfId(*grid, free[size_t(tk::random(1, int(free.size())) - 1)]);
}

}  // namespace ql
