#pragma once
// The walkable grid `stategrid`: the cells of the meadow in front of the current tree slot, which
// buddies walk on and every item put on the meadow snaps to. Obstacles are registered as
// rectangles around display objects and rasterised into blocked cells at each rebuild.
//
// Cells are numbered column by column, each column from the top row down:
// id = (column - 1) * count_y + row, both counted from 1. A cell's point (where an object standing
// on it is placed) is the bottom-right corner of its 18 x 18 square.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/object.h"

namespace ql {

// The geometry of the grid of the current slot, replaced as a whole by `init_size_grid`.
struct ParamsZone {
    double graph_px = 18;        // cell width
    double graph_py = 18;        // cell height
    double constWidthPix = 257;  // width of one tree slot
    int count_x = 30;            // columns (20 while a big blocker stands)
    int count_y = 32;            // rows
    double left_margin = 100;    // x of the grid's origin inside the current slot
    double top_margin = 280;     // y of the grid's origin
};

struct GridNode {
    int id = 0;
    int x = 0;          // column, from 1
    int y = 0;          // row, from 1, growing downwards
    int player_id = 1;  // 1 free, 2 blocked
    // Adjacent cells inside the grid, in the order left, up-left, up, down-left, down, right,
    // up-right, down-right. Blocked cells stay in the lists.
    std::vector<int> neighbors;
};

// A cell by column (`x`) and row (`y`).
struct GridCell {
    int x = 0;
    int y = 0;
};

// A found cell with its id and its field point.
struct GridPoint {
    int idcell = 0;
    double x = 0;
    double y = 0;
};

class stategrid {
public:
    struct Obstacle {
        std::weak_ptr<eng::DisplayObject> obj;  // its x, y are read at every rebuild
        // Offsets from the object's position: the top-left and the bottom-right corner.
        std::array<eng::Point, 2> params;
    };

    ParamsZone paramsZone;
    std::vector<Obstacle> impassableObjects;
    // Indexed by cell id; entry 0 is unused. Empty until the first `createArrayField`.
    std::vector<GridNode> graph;
    std::vector<int> valid_cell;  // ids of the free cells, ascending
    std::vector<int> box_cell;    // the free cells whose column is above 8
    std::vector<char> blocks;     // by cell id, of the last rebuild

    // New geometry from the screen and the tutorial state; forgets every registered obstacle.
    // The graph is not rebuilt.
    void init_size_grid();
    // Rebuilds the cells of the current slot: "standart" blocks the cells under every registered
    // obstacle; any other kind ("blocker") leaves every cell free.
    void createArrayField(const std::string& type);
    // Registers an obstacle (no check for an earlier entry of the same object); it takes effect at
    // the next "standart" rebuild.
    void appendImp(const std::shared_ptr<eng::DisplayObject>& obj,
                   const std::array<eng::Point, 2>& corners);
    // Removes the first entry of that object; nothing when there is none.
    void removeImp(const eng::DisplayObject* obj);

    // The field point of a cell, column and row clamped to the grid.
    eng::Point getPosition(int column, int row) const;
    // The nearest free cell to a point (x relative to the current slot, y the field y); onlyX keeps
    // the straight search in the point's row, onlyY in its column. When the straight search finds
    // nothing, the nearest free cell of the whole grid. Absent ("none", logged) when no cell is
    // free or the grid was never built.
    std::optional<GridCell> getNearestValidCellGrid(double x, double y, bool onlyX = false,
                                                    bool onlyY = false) const;
    // The same search, with the cell's id and field point.
    std::optional<GridPoint> getPositionXYToGamefield(double x, double y, bool onlyX = false,
                                                      bool onlyY = false) const;

    bool built() const { return !graph.empty(); }
    // The number of grown trees, which is the index of the current slot (`layer.tree_count` of
    // the settings; 0 without settings).
    static int tree_count();
    int cellId(int column, int row) const { return (column - 1) * paramsZone.count_y + row; }
    // The node of a cell id, null outside the built grid.
    const GridNode* node(int id) const;
    bool isFree(int column, int row) const;

private:
    // The cell under a slot-relative point, clamped to the grid.
    GridCell clampedCell(double x, double y) const;
    std::optional<GridCell> nearestAnywhere(const GridCell& from) const;
    int builtColumns_ = 0, builtRows_ = 0;
};

}  // namespace ql
