// Touching a buddy: a tap, the lift by a hold or by a move, and the release onto a drop target or
// back onto the grid.
#include <gtest/gtest.h>

#include "game/buddy/touchbuddy.h"
#include "game/drag_control.h"
#include "support/buddy_fixture.h"

using namespace ql;
using buddytest::json;

namespace {

class Target : public dropTarget {
public:
    bool checkShowDrag(buddy*) override { return true; }
    void showDrag() override {}
    void hideDrag() override {}
    bool dropObject(buddy*) override { return ++taken, true; }
    int taken = 0;
};

// Reads the release point on screen as the tree does, through the buddy's layer.
class ScreenTarget : public Target {
public:
    bool dropObject(buddy* b) override {
        at = {b->group->x, b->group->y};
        if (auto* parent = b->group->parent()) at = parent->localToContent(at.x, at.y);
        return Target::dropObject(b);
    }
    eng::Point at;
};

class TouchBuddy : public buddytest::Buddies {
protected:
    buddyPtr one() {
        load(json::array({{{"color", "orange"}, {"level", 4}}}));
        auto b = manager->listbuddys.front();
        b->dropTouch();
        reg.registry().dc = dcHeld;
        real = std::make_shared<touchbuddy>();
        real->append(b);
        return b;
    }
    void touch(buddy& b, eng::TouchPhase phase, double x, double y) {
        eng::TouchEvent e;
        e.phase = phase;
        e.x = x;
        e.y = y;
        b.buddy_gp->dispatchTouch(e);
    }
    std::shared_ptr<touchbuddy> real;
    std::shared_ptr<drag_control> dcHeld = std::make_shared<drag_control>();
    drag_control& dc = *dcHeld;
};

TEST_F(TouchBuddy, AShortTapIsATapAndAHoldLifts) {
    auto b = one();
    touch(*b, eng::TouchPhase::Began, 200, 300);
    waitMs(480);
    touch(*b, eng::TouchPhase::Ended, 200, 300);
    EXPECT_NE(b->state, "fly");
    EXPECT_EQ(eventCount("pip: taporange"), 1);
    touch(*b, eng::TouchPhase::Began, 200, 300);
    waitMs(520);
    EXPECT_EQ(b->state, "fly");
    EXPECT_EQ(eventCount("pip: drag orange"), 1);
    touch(*b, eng::TouchPhase::Ended, 200, 300);
    EXPECT_EQ(eventCount("pip: drop orange"), 1);
}

TEST_F(TouchBuddy, AMoveBeyond36UnitsLiftsAtTheNextMove) {
    auto b = one();
    touch(*b, eng::TouchPhase::Began, 200, 300);
    touch(*b, eng::TouchPhase::Moved, 236, 300);
    touch(*b, eng::TouchPhase::Moved, 237, 300);  // the stored point is exactly 36 away
    EXPECT_NE(b->state, "fly");
    touch(*b, eng::TouchPhase::Moved, 240, 300);  // now the stored point is 37 away
    EXPECT_EQ(b->state, "fly");
    frames(1);
    EXPECT_DOUBLE_EQ(b->group->x, 240);  // it follows the finger
    touch(*b, eng::TouchPhase::Ended, 240, 300);
}

TEST_F(TouchBuddy, ADropOnATargetThatWentLandsOnTheGrid) {
    auto b = one();
    auto gone = std::make_shared<Target>();
    dc.append_drag_obj(gone);
    touch(*b, eng::TouchPhase::Began, 200, 400);
    waitMs(520);
    ASSERT_EQ(b->state, "fly");
    gone.reset();
    touch(*b, eng::TouchPhase::Ended, 200, 400);
    EXPECT_TRUE(onFreeCell(b->group->x, b->group->y)) << b->group->x << " " << b->group->y;
    ASSERT_FALSE(tutorial.empty());
    EXPECT_EQ(tutorial.back()["type"], "putbuddy");
    // A live target takes it.
    auto live = std::make_shared<Target>();
    dc.append_drag_obj(live);
    touch(*b, eng::TouchPhase::Began, 200, 400);
    waitMs(520);
    touch(*b, eng::TouchPhase::Ended, 200, 400);
    EXPECT_EQ(live->taken, 1);
    EXPECT_EQ(vibrations.back(), "light");
}

// The meadow is scrolled; the target must see the point under the finger, not one off by the
// scroll.
TEST_F(TouchBuddy, ADropTargetSeesTheReleasePointOnScreen) {
    auto b = one();
    auto target = std::make_shared<ScreenTarget>();
    dc.append_drag_obj(target);
    touch(*b, eng::TouchPhase::Began, 200, 400);
    waitMs(520);
    ASSERT_EQ(b->state, "fly");
    touch(*b, eng::TouchPhase::Moved, 150, 700);
    frames(1);
    touch(*b, eng::TouchPhase::Ended, 150, 700);
    ASSERT_EQ(target->taken, 1);
    EXPECT_DOUBLE_EQ(target->at.x, 150);
    EXPECT_DOUBLE_EQ(target->at.y, 700);
    EXPECT_EQ(b->group->parent(), pok_group.get()) << "back in the meadow afterwards";
}

}  // namespace
