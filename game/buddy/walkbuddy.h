#pragma once
// The buddies' walks: a walk to a grid cell starts from the cell under the buddy and follows the
// merged waypoints of the path search (straight to the target when there is no path); every frame
// each walking buddy takes one step at its drum-driven speed, and at the last waypoint the walk's
// state says what comes next.

#include <string>
#include <vector>

#include "game/buddy/buddylinks.h"
#include "game/stategrid.h"

namespace ql {

class walkbuddy : public BuddyWalks {
public:
    void generatePath(buddy& b, int target, const std::string& state) override;
    void walk(controlbuddy& manager) override;
    std::vector<eng::Point> route(int fromCell, int toCell) override;

    // One frame of one walking buddy.
    static void move_buddy(buddy& b);
    // Every free buddy in the buddy layer walks into the new zone and loses its behaviour.
    static void moveAllRight(controlbuddy& manager);
    // The cell under a field point, clamped to the grid.
    static GridCell generatePoint(const stategrid& grid, int treeCount, eng::Point at);

    // Set by `walk` for `route`, which has no buddy to reach the manager through.
    controlbuddy* manager = nullptr;

private:
    static void arrive(buddy& b);
    bool saidOutside_ = false;
};

}  // namespace ql
