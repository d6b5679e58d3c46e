// The scroll view: dragging, flings, edges, scroll-to and touches handed over by buttons.

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "engine/runtime/engine.h"
#include "engine/widget/scrollview.h"

namespace eng {
namespace {

constexpr double kFrame = 1000.0 / 60;

// A 300 x 100 window over a row 1000 wide (or a column 1000 high): offsets from 0 to -700.
class Scroll : public ::testing::Test {
protected:
    void make(bool horizontal, bool bounce = true) {
        ScrollViewParams p;
        p.left = 20;
        p.top = 40;
        p.width = horizontal ? 300 : 100;
        p.height = horizontal ? 100 : 300;
        p.horizontalScrollDisabled = !horizontal;
        p.verticalScrollDisabled = horizontal;
        p.isBounceEnabled = bounce;
        view = newScrollView(&engine.stage(), p);
        view->insert(newRect(nullptr, 0, 0, horizontal ? 1000 : 100, horizontal ? 100 : 1000));
        horizontal_ = horizontal;
    }
    // Touches in view coordinates along the scrolling axis (`across` on the other axis).
    bool touch(TouchPhase phase, double along, double across = 50) {
        const double vx = horizontal_ ? along : across, vy = horizontal_ ? across : along;
        return engine.injectTouch(phase, 1, 20 + vx, 40 + vy);
    }
    double pos() const {
        return horizontal_ ? view->getContentPosition().x : view->getContentPosition().y;
    }
    double across() const {
        return horizontal_ ? view->getContentPosition().y : view->getContentPosition().x;
    }
    void wait(double ms) { engine.runFor(ms); }

    Engine engine;
    std::shared_ptr<ScrollView> view;
    bool horizontal_ = true;
};

TEST_F(Scroll, DragMovesTheContentAlongItsAxisOnly) {
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        make(horizontal);
        EXPECT_TRUE(touch(TouchPhase::Began, 200));
        wait(kFrame);
        touch(TouchPhase::Moved, 150, 80);
        EXPECT_DOUBLE_EQ(pos(), -50);
        EXPECT_DOUBLE_EQ(across(), 0);
        wait(kFrame);
        touch(TouchPhase::Moved, 120, 20);
        EXPECT_DOUBLE_EQ(pos(), -80);
        wait(200);  // held still before lifting: no fling
        touch(TouchPhase::Ended, 120);
        wait(1000);
        EXPECT_DOUBLE_EQ(pos(), -80);
        EXPECT_FALSE(view->isMoving());
        view->removeSelf();
    }
}

TEST_F(Scroll, ContentPulledPastAnEdgeSpringsBack) {
    make(true);
    touch(TouchPhase::Began, 100);
    wait(kFrame);
    touch(TouchPhase::Moved, 200);
    EXPECT_DOUBLE_EQ(pos(), 50);  // half the pull beyond the edge
    wait(200);
    touch(TouchPhase::Ended, 200);
    wait(1000);
    EXPECT_DOUBLE_EQ(pos(), 0);

    // Without bounce the edge is a wall.
    make(true, false);
    touch(TouchPhase::Began, 100);
    wait(kFrame);
    touch(TouchPhase::Moved, 200);
    EXPECT_DOUBLE_EQ(pos(), 0);
    touch(TouchPhase::Ended, 200);
}

TEST_F(Scroll, MomentumCarriesAFlingAndStopsAtTheEdge) {
    for (bool bounce : {true, false}) {
        SCOPED_TRACE(bounce ? "bounce" : "no bounce");
        make(true, bounce);
        // 250 units to the left in 48 ms.
        touch(TouchPhase::Began, 280);
        wait(16);
        touch(TouchPhase::Moved, 230);
        wait(16);
        touch(TouchPhase::Moved, 130);
        wait(16);
        touch(TouchPhase::Ended, 30);
        ASSERT_DOUBLE_EQ(pos(), -250);
        ASSERT_TRUE(view->isMoving());

        double furthest = 0;
        wait(kFrame);
        EXPECT_LT(pos(), -250);  // it carries on after the finger left
        for (int frame = 0; frame < 240; ++frame) {
            wait(kFrame);
            furthest = std::min(furthest, pos());
        }
        EXPECT_DOUBLE_EQ(pos(), -700);
        EXPECT_FALSE(view->isMoving());
        if (bounce) {
            EXPECT_LT(furthest, -700);  // overshot a little and came back
            EXPECT_GT(furthest, -800);
        } else {
            EXPECT_DOUBLE_EQ(furthest, -700);
        }
        view->removeSelf();
    }
}

TEST_F(Scroll, PressButtonHandsAMovingTouchToTheView) {
    make(true);
    int began = 0, moved = 0, ended = 0;
    auto button = newRect(nullptr, 100, 10, 80, 80);
    button->addTouchListener([&](TouchEvent& e) {
        switch (e.phase) {
            case TouchPhase::Began:
                ++began;
                engine.setFocus(button.get(), e.id);
                break;
            case TouchPhase::Moved:
                ++moved;
                if (std::abs(e.x - e.xStart) > 5) view->takeFocus(e);
                break;
            default:
                ++ended;
                break;
        }
        return true;
    });
    view->insert(button);

    // A tap stays with the button.
    touch(TouchPhase::Began, 140);
    touch(TouchPhase::Ended, 140);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_DOUBLE_EQ(pos(), 0);

    touch(TouchPhase::Began, 140);
    wait(kFrame);
    touch(TouchPhase::Moved, 143);  // not far enough: still the button's
    EXPECT_EQ(moved, 1);
    touch(TouchPhase::Moved, 150);  // handed over here, without a jump
    EXPECT_EQ(moved, 2);
    EXPECT_DOUBLE_EQ(pos(), 0);
    wait(kFrame);
    touch(TouchPhase::Moved, 100);
    EXPECT_DOUBLE_EQ(pos(), -50);
    wait(200);
    touch(TouchPhase::Ended, 100);
    EXPECT_EQ(moved, 2);  // the button heard nothing after the hand-over
    EXPECT_EQ(ended, 1);
    wait(500);
    EXPECT_DOUBLE_EQ(pos(), -50);
}

TEST_F(Scroll, ScrollToPositionTakesItsTimeAndYieldsToTheFinger) {
    make(true);
    int completed = 0;
    view->scrollToPosition({-300, std::nullopt, 800, [&] { ++completed; }});
    wait(400);
    EXPECT_NEAR(pos(), -225, 1e-6);  // out-quad: three quarters of the way at half time
    wait(400);
    EXPECT_DOUBLE_EQ(pos(), -300);
    EXPECT_EQ(completed, 1);
    wait(500);
    EXPECT_EQ(completed, 1);

    view->scrollToPosition({-100, std::nullopt, 0, [&] { ++completed; }});  // a jump
    EXPECT_DOUBLE_EQ(pos(), -100);
    EXPECT_EQ(completed, 2);

    view->scrollToPosition({-600, std::nullopt, 800, [&] { ++completed; }});
    wait(200);
    touch(TouchPhase::Began, 150);  // caught by the finger: it stops there
    const double caught = pos();
    wait(1000);
    EXPECT_DOUBLE_EQ(pos(), caught);
    EXPECT_EQ(completed, 2);
    touch(TouchPhase::Ended, 150);

    // Locked: the finger does nothing, code still scrolls.
    view->setIsLocked(true);
    EXPECT_FALSE(touch(TouchPhase::Began, 200));
    touch(TouchPhase::Moved, 100);
    EXPECT_DOUBLE_EQ(pos(), caught);
    touch(TouchPhase::Ended, 100);
    view->scrollToPosition({0, std::nullopt, 300, nullptr});
    wait(400);
    EXPECT_DOUBLE_EQ(pos(), 0);
}

TEST_F(Scroll, ContentIsClippedToTheView) {
    make(true);
    const DrawList& list = engine.render();
    const auto clip = std::find_if(list.cmds.begin(), list.cmds.end(), [](const DrawCmd& c) {
        return c.kind == DrawCmd::Kind::PushClip;
    });
    ASSERT_NE(clip, list.cmds.end());
    EXPECT_DOUBLE_EQ(clip->clip.xMin, 20);
    EXPECT_DOUBLE_EQ(clip->clip.yMin, 40);
    EXPECT_DOUBLE_EQ(clip->clip.xMax, 320);
    EXPECT_DOUBLE_EQ(clip->clip.yMax, 140);
}

}  // namespace
}  // namespace eng
