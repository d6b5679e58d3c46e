#pragma once
// The free cells of the meadow's grid as the eggs and the food piles find them: the registry's
// grid of the current slot, cells by column and row (both from 1).

#include <optional>
#include <utility>

#include "engine/display/geometry.h"

namespace ql {

// The field point of a cell; without a grid, 18 units a cell.
eng::Point cellPoint(int column, int row);
// The free cell nearest to a field point; none without a grid or a free cell.
std::optional<std::pair<int, int>> nearestFreeCell(double x, double y);
// A free cell drawn at random; none without a grid or a free cell.
std::optional<std::pair<int, int>> randomFreeCell();

}  // namespace ql
