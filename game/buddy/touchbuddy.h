#pragma once
// Touching a buddy: it stops and the field comes back to the meadow; a short tap makes it idle and
// toggles its wish bubble; holding it for 500 ms or moving the finger more than 36 units lifts it
// above the field, where it follows the finger and the drop targets that accept it show
// themselves. Releasing it gives it to the first target that takes it, or puts it down on the
// nearest free cell.

#include <memory>
#include <string>

#include "game/buddy/buddylinks.h"
#include "game/globals.h"
#include "game/timercontrol.h"

namespace ql {

class touchbuddy : public BuddyTouch {
public:
    static constexpr double kHoldMs = 500;
    static constexpr double kMoveUnits = 36;

    void append(const std::shared_ptr<buddy>& b) override;

    // The state of the current touch of one buddy.
    struct Touch {
        bool focus = false;
        groupTimerPtr keepTimer;
        double xStart = 0, yStart = 0, ddX = 0, ddY = 0;
        EnterFramePtr dropDragBuddy;
    };

    // The touch phases of a buddy (always handled).
    bool dragdrop(buddy& b, const std::shared_ptr<Touch>& touch, eng::TouchEvent& e);

private:
    void tap(buddy& b, Touch& t, double x, double y);
    void tapstay(buddy& b, Touch& t);
    void tapfly(buddy& b, const std::shared_ptr<Touch>& touch);
    void taplower(buddy& b, Touch& t);
    static bool holdPending(const Touch& t);
};

}  // namespace ql
