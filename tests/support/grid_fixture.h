#pragma once
// The meadow's grid of the first slot, built as the main scene builds it, in the registry.

#include <memory>

#include "engine/display/geometry.h"
#include "game/ql.h"
#include "game/stategrid.h"

namespace testsupport {

inline std::shared_ptr<ql::stategrid> installGrid() {
    auto grid = std::make_shared<ql::stategrid>();
    grid->init_size_grid();
    grid->createArrayField("standart");
    ql::R().stategrid = grid;
    return grid;
}

// The id of a cell, as `valid_cell` lists them.
inline int cellId(const ql::stategrid& grid, int column, int row) {
    return (column - 1) * grid.paramsZone.count_y + row;
}

// Whether a field point is the point of one of the grid's free cells.
inline bool onAFreeCell(const ql::stategrid& grid, eng::Point at) {
    const int rows = grid.paramsZone.count_y;
    for (const int id : grid.valid_cell) {
        const eng::Point p = grid.getPosition((id - 1) / rows + 1, (id - 1) % rows + 1);
        if (p.x == at.x && p.y == at.y) return true;
    }
    return false;
}

}  // namespace testsupport
