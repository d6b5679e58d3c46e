/*
 * Turns rectangles around display objects into free and blocked cells and finds the free cell
 * nearest to a point. The calls have an order: `init_size_grid` picks the geometry and drops the
 * obstacles, `appendImp` registers them anew, and `createArrayField` derives the cell states that
 * the searches read. The searches take the geometry from `paramsZone` but the states from `graph`,
 * so after a change of geometry their answers fit only once the grid is rebuilt.
 */
#include "game/stategrid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/ql.h"
#include "game/saveread.h"

namespace ql {

namespace {

const eng::Json* settingsRecord() {
    if (!hasRegistry() || !R().GD) return nullptr;
    return &R().GD->settings;
}

// Without settings or without the flag the training counts as unfinished.
bool trainComplete() {
    const eng::Json* s = settingsRecord();
    if (!s) return false;
    const eng::Json* training = eng::getObject(*s, "training");
    return training && eng::getBool(*training, "trainComplete").value_or(false);
}

// Halves go upwards.
int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// A ceil that cannot overflow on far-away or NaN points: the result is clamped afterwards.
int ceilClamped(double v, int count) {
    if (std::isnan(v)) return 1;
    v = std::ceil(v);
    if (v < 1) return 1;
    if (v > count) return count;
    return static_cast<int>(v);
}

}  // namespace

int stategrid::tree_count() {
    const eng::Json* s = settingsRecord();
    if (!s) return 0;
    const eng::Json* layer = eng::getObject(*s, "layer");
    if (!layer) return 0;
    // Far beyond any field; keeps slot arithmetic inside an int.
    constexpr int kMost = 4'000'000;
    // 4,000,000 slots of 257 pixels make 1,028,000,000, which is still below the largest 32-bit
    // int.
    return std::min(
        kMost, savedInt(*layer, "tree_count", "settings.layer.tree_count", 0, kSavedCountMax, 0));
}

void stategrid::init_size_grid() {
    ParamsZone z;
    const double visible =
        eng::Engine::exists() ? eng::Engine::current().screen().visibleWidth : 768;
    const double xOffset = eng::Engine::exists() ? getXOffset() : 0;
    // Both layouts end at nearly the same height: 280 + 32 * 18 = 856 with the training complete,
    // 500 + 20 * 18 = 860 before.
    if (trainComplete()) {
        z.count_y = 32;
        z.top_margin = 280;
    } else {
        z.count_y = 20;
        z.top_margin = 500;
    }
    // The two width limits differ: a screen 650 wide gets 30 columns but still the margin of 40.
    z.count_x = visible < 600 ? 24 : 30;
    z.left_margin = (visible > 700 ? 100 : 40) + xOffset;
    paramsZone = z;
    impassableObjects.clear();
}

void stategrid::createArrayField(const std::string& type) {
    const ParamsZone& z = paramsZone;
    const int cx = std::max(0, z.count_x), cy = std::max(0, z.count_y);
    const int cells = cx * cy;
    blocks.assign(static_cast<size_t>(cells) + 1, 0);

    if (type == "standart") {
        // Objects stand in field coordinates, so the slot's offset is taken off first. With 2
        // trees (514), the margin 100 and an object at x 700 with offsets -20 and 20, the corners
        // give 66 / 18 = 3.67 and 106 / 18 = 5.89, which blocks columns 4 to 6.
        const double slotX = tree_count() * z.constWidthPix;
        for (const auto& o : impassableObjects) {
            auto obj = o.obj.lock();
            if (!obj) continue;  // gone without removeImp: it stands nowhere any more
            const double c1 = (obj->x + o.params[0].x - slotX - z.left_margin) / z.graph_px;
            const double r1 = (obj->y + o.params[0].y - z.top_margin) / z.graph_py;
            const double c2 = (obj->x + o.params[1].x - slotX - z.left_margin) / z.graph_px;
            const double r2 = (obj->y + o.params[1].y - z.top_margin) / z.graph_py;
            // A NaN would pass through `std::clamp`, and its cast to int is undefined.
            if (!std::isfinite(c1) || !std::isfinite(r1) || !std::isfinite(c2) ||
                !std::isfinite(r2))
                continue;
            // Corners are not clamped first: only the part inside the grid is blocked. Limiting
            // the loops to the grid keeps a huge rectangle cheap.
            const double lo = -1.0, hiC = cx + 1.0, hiR = cy + 1.0;
            // The limits lie outside the grid on purpose: a rectangle wholly to the right gets
            // col1 = cx + 1, one wholly to the left col2 = -1, and the loop below stays empty for
            // both.
            const int col1 = roundHalfUp(std::clamp(c1, lo, hiC));
            const int row1 = roundHalfUp(std::clamp(r1, lo, hiR));
            const int col2 = roundHalfUp(std::clamp(c2, lo, hiC));
            const int row2 = roundHalfUp(std::clamp(r2, lo, hiR));
            for (int c = std::max(col1, 1); c <= std::min(col2, cx); ++c)
                for (int r = std::max(row1, 1); r <= std::min(row2, cy); ++r)
                    blocks[static_cast<size_t>(cellId(c, r))] = 1;
        }
    }

    // The nodes and their neighbour lists depend on the geometry alone: a rebuild of the same
    // geometry only sets the cells' states again.
    const bool sameShape =
        graph.size() == static_cast<size_t>(cells) + 1 && builtColumns_ == cx && builtRows_ == cy;
    // The size alone would not do: 30 x 20 and 20 x 30 have equally many cells but different ids
    // and neighbours.
    if (!sameShape) {
        graph.assign(static_cast<size_t>(cells) + 1, GridNode{});
        static constexpr int kSteps[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {-1, 1},
                                             {0, 1},  {1, 0},   {1, -1}, {1, 1}};
        for (int c = 1; c <= cx; ++c) {
            for (int r = 1; r <= cy; ++r) {
                GridNode& n = graph[static_cast<size_t>(cellId(c, r))];
                n.id = cellId(c, r);
                n.x = c;
                n.y = r;
                // In a grid of 32 rows the corner cell (1, 1) gets the neighbours 2 (down), 33
                // (right) and 34 (down-right).
                for (const auto& d : kSteps) {
                    const int nc = c + d[0], nr = r + d[1];
                    if (nc >= 1 && nc <= cx && nr >= 1 && nr <= cy)
                        n.neighbors.push_back(cellId(nc, nr));
                }
            }
        }
        builtColumns_ = cx;
        builtRows_ = cy;
    }
    valid_cell.clear();
    valid_cell.reserve(static_cast<size_t>(cells));
    box_cell.clear();
    for (int id = 1; id <= cells; ++id) {
        GridNode& n = graph[static_cast<size_t>(id)];
        if (blocks[static_cast<size_t>(id)]) {
            n.player_id = 2;
        } else {
            n.player_id = 1;
            valid_cell.push_back(id);
            if (n.x > 8) box_cell.push_back(id);
        }
    }
    // The unused entry 0 alone would make `built()` true for a grid without cells.
    if (cells == 0) {
        graph.clear();
        builtColumns_ = builtRows_ = 0;
    }
}

void stategrid::appendImp(const std::shared_ptr<eng::DisplayObject>& obj,
                          const std::array<eng::Point, 2>& corners) {
    if (!obj) return;
    impassableObjects.push_back({obj, corners});
}

// A null `obj` matches the first entry whose object is gone, because its `lock()` gives null too.
void stategrid::removeImp(const eng::DisplayObject* obj) {
    auto it = std::find_if(impassableObjects.begin(), impassableObjects.end(),
                           [obj](const Obstacle& o) { return o.obj.lock().get() == obj; });
    if (it != impassableObjects.end()) impassableObjects.erase(it);
}

eng::Point stategrid::getPosition(int column, int row) const {
    const ParamsZone& z = paramsZone;
    // The inner max keeps the upper bound from falling below the lower one, which `std::clamp`
    // forbids, when a count is 0.
    column = std::clamp(column, 1, std::max(1, z.count_x));
    row = std::clamp(row, 1, std::max(1, z.count_y));
    return {column * z.graph_px + z.left_margin + tree_count() * z.constWidthPix,
            row * z.graph_py + z.top_margin};
}

const GridNode* stategrid::node(int id) const {
    if (id < 1 || static_cast<size_t>(id) >= graph.size()) return nullptr;
    return &graph[static_cast<size_t>(id)];
}

bool stategrid::isFree(int column, int row) const {
    // The range is checked before the id is formed: with 32 rows, (1, 33) would give id 33, which
    // belongs to (2, 1).
    if (column < 1 || row < 1 || column > paramsZone.count_x || row > paramsZone.count_y)
        return false;
    const GridNode* n = node(cellId(column, row));
    return n && n->player_id == 1;
}

GridCell stategrid::clampedCell(double x, double y) const {
    const ParamsZone& z = paramsZone;
    // A cell owns its right and bottom edge, which is where `getPosition` puts its point: with the
    // margin 100, x 118 gives column 1 and x 119 gives column 2.
    return {ceilClamped((x - z.left_margin) / z.graph_px, z.count_x),
            ceilClamped((y - z.top_margin) / z.graph_py, z.count_y)};
}

// The free cell nearest to `from` in the whole grid; at equal distance the one the straight
// probes would meet first: along the row before along the column, left before right, up before
// down.
std::optional<GridCell> stategrid::nearestAnywhere(const GridCell& from) const {
    std::optional<GridCell> best;
    long bestDist = 0;
    int bestDr = 0, bestDc = 0;
    auto better = [&](long dist, int dc, int dr) {
        if (dist != bestDist) return dist < bestDist;
        if (std::abs(dr) != std::abs(bestDr)) return std::abs(dr) < std::abs(bestDr);
        if (dc != bestDc) return dc < bestDc;
        return dr < bestDr;
    };
    // Squared distances order the cells as true ones would and stay whole, so ties are exact. One
    // cell left and one cell up both give 1; the left one wins, having the smaller row distance.
    for (int id : valid_cell) {
        const GridNode& n = graph[static_cast<size_t>(id)];
        const int dc = n.x - from.x, dr = n.y - from.y;
        const long dist = static_cast<long>(dc) * dc + static_cast<long>(dr) * dr;
        if (!best || better(dist, dc, dr)) {
            best = GridCell{n.x, n.y};
            bestDist = dist;
            bestDc = dc;
            bestDr = dr;
        }
    }
    return best;
}

std::optional<GridCell> stategrid::getNearestValidCellGrid(double x, double y, bool onlyX,
                                                           bool onlyY) const {
    if (!built()) {
        eng::log("stategrid: a free cell was asked for before the grid was built");
        return std::nullopt;
    }
    const GridCell cell = clampedCell(x, y);
    if (isFree(cell.x, cell.y)) return cell;
    const ParamsZone& z = paramsZone;
    // The bound is the row count in both directions.
    for (int r = 1; r < z.count_y; ++r) {
        if (!onlyY) {
            if (cell.x - r >= 1 && isFree(cell.x - r, cell.y)) return GridCell{cell.x - r, cell.y};
            if (cell.x + r <= z.count_x && isFree(cell.x + r, cell.y))
                return GridCell{cell.x + r, cell.y};
        }
        if (!onlyX) {
            if (cell.y - r >= 1 && isFree(cell.x, cell.y - r)) return GridCell{cell.x, cell.y - r};
            if (cell.y + r <= z.count_y && isFree(cell.x, cell.y + r))
                return GridCell{cell.x, cell.y + r};
        }
    }
    // Nothing free straight along the row or column: a blocked cell would put the object on an
    // obstacle, so the nearest free cell anywhere is taken instead.
    if (auto any = nearestAnywhere(cell)) return any;
    eng::log("stategrid: no free cell on the whole grid");
    return std::nullopt;
}

std::optional<GridPoint> stategrid::getPositionXYToGamefield(double x, double y, bool onlyX,
                                                             bool onlyY) const {
    auto cell = getNearestValidCellGrid(x, y, onlyX, onlyY);
    if (!cell) return std::nullopt;
    // The x passed in is relative to the slot, while the x returned includes the slot's offset,
    // added by `getPosition`.
    const eng::Point p = getPosition(cell->x, cell->y);
    return GridPoint{cellId(cell->x, cell->y), p.x, p.y};
}

}  // namespace ql
