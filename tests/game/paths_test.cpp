/*
 * Checks two ways of moving an object: a curve sampled in advance into one point per frame, and a
 * straight step worked out while walking. The curve tests look at the number of points, their
 * spacing and the end of the list. The step tests call normalMove on a small mover that stores its
 * position. That call keeps its step on the mover between calls and ties it to the target record,
 * so whether a test copies a target or builds a new one matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/globals.h"
#include "game/imghelper_paths.h"

using namespace ql;

TEST(Bezier, PointCountAndEndPoints) {
    // Paths have 60 points per second of duration: 0.8 s gives 48 and 1.8 s gives 108.
    for (auto [duration, n] : {std::pair{0.8, 48}, {1.8, 108}, {0.5, 30}}) {
        auto t = graphBezie({.points = {{10, 20}, {300, -50}, {500, 900}}, .duration = duration});
        ASSERT_EQ(static_cast<int>(t.size()), n) << duration;
        EXPECT_EQ(t.back().x, 500);
        EXPECT_EQ(t.back().y, 900);
        EXPECT_FALSE(t.front().x == 10 && t.front().y == 20);  // one frame into the flight already
    }
}

TEST(Bezier, TwoPointsAreAnEvenStraightLine) {
    auto t = graphBezie({.points = {{0, 0}, {480, 240}}, .duration = 0.8});
    ASSERT_EQ(t.size(), 48u);
    for (size_t i = 0; i < t.size(); ++i) {
        // 480 / 48 is 10 and 240 / 48 is 5. Index 0 is already one step along, hence i + 1.
        EXPECT_NEAR(t[i].x, 10.0 * (i + 1), 1e-9);
        EXPECT_NEAR(t[i].y, 5.0 * (i + 1), 1e-9);
    }
}

TEST(Bezier, ABendIsPulledTowardsNotPassed) {
    auto t = graphBezie({.points = {{0, 0}, {100, 400}, {200, 0}}, .duration = 1});
    // One second gives 60 points, and the 30th falls at t = 0.5, where y is 2 * 0.5 * 0.5 * 400 =
    // 200, so the sampled maximum meets the true top.
    double maxY = 0;
    for (auto& p : t) maxY = std::max(maxY, p.y);
    EXPECT_NEAR(maxY, 200, 1e-9);  // a quadratic curve reaches half way to its bend
    EXPECT_EQ(t.back().x, 200);
}

TEST(Bezier, EasingThatOvershootsGoesBeyondTheEnd) {
    auto t =
        graphBezie({.points = {{0, 0}, {100, 0}}, .duration = 1, .easing = eng::easing::outBack});
    double maxX = 0;
    for (auto& p : t) maxX = std::max(maxX, p.x);
    EXPECT_GT(maxX, 100);
    // The easing passes 1 on the way but returns to it, so the flight still ends on its target.
    EXPECT_NEAR(t.back().x, 100, 1e-9);
}

TEST(Bezier, NothingToFlyGivesAnEmptyPath) {
    EXPECT_TRUE(graphBezie({.points = {}, .duration = 1}).empty());
    EXPECT_TRUE(graphBezie({.points = {{0, 0}, {1, 1}}, .duration = 0}).empty());
}

TEST(Bezier, FactorialRoundsItsArgument) {
    // Zero and negative arguments give 1. Halves round up, so 4.5 counts as 5 and gives 120, while
    // 4.4 counts as 4 and gives 24.
    EXPECT_EQ(factorial(0), 1);
    EXPECT_EQ(factorial(-3), 1);
    EXPECT_EQ(factorial(5), 120);
    EXPECT_EQ(factorial(4.5), 120);
    EXPECT_EQ(factorial(4.4), 24);
}

TEST(Bezier, TrajectoryToACounterStartsSlowAndEndsOnTheCounter) {
    // The fixed seed keeps the shared generator's draws repeatable across the twelve paths.
    ql::rng().seed(7);
    for (int i = 0; i < 12; ++i) {
        auto t = getTrajectory({.s_x = 400, .s_y = 900, .e_x = 60, .e_y = 40});
        ASSERT_EQ(t.size(), 48u);
        EXPECT_NEAR(t.back().x, 60, 1e-9);
        EXPECT_NEAR(t.back().y, 40, 1e-9);
        // Cubic ease-in: the first frame has hardly left the start, the last one covers ground.
        double first = std::hypot(t[0].x - 400, t[0].y - 900);
        double last = std::hypot(t[47].x - t[46].x, t[47].y - t[46].y);
        // After one frame of 48 the eased fraction is (1/48)^3, about 0.000009; the last frame
        // covers about 6 percent.
        EXPECT_LT(first, 1);
        EXPECT_GT(last, 20);
    }
}

namespace {
struct Walker : NormalMover {
    eng::Point at;
    // Counts writes, which tells a mover left alone from one set to the place it already had.
    int moves = 0;
    eng::Point position() const override { return at; }
    void setPosition(double x, double y) override {
        at = {x, y};
        ++moves;
    }
};
}  // namespace

TEST(StraightStep, StepLengthsAndArrival) {
    Walker w;
    MoveTarget below(0, 100);
    EXPECT_FALSE(normalMove(w, below, 2));
    // The distance covered is the step times the square root of 2 in either direction: 2 gives
    // about 2.83 straight down, and 3 gives about 4.24 on the diagonal, or 3 per axis.
    EXPECT_NEAR(w.at.y, 2 * std::sqrt(2.0), 1e-12);
    EXPECT_EQ(w.at.x, 0);

    Walker d;
    MoveTarget diag(100, 100);
    EXPECT_FALSE(normalMove(d, diag, 3));
    EXPECT_NEAR(std::hypot(d.at.x, d.at.y), 3 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(d.at.x, d.at.y, 1e-9);

    // Walks in and stops on the target without passing it.
    int steps = 0;
    while (!normalMove(d, diag, 3) && steps < 1000) ++steps;
    // Compared exactly, because arrival puts the mover on the target itself. The walk needs some
    // 34 steps; the limit of 1000 ends the loop if it never arrives.
    EXPECT_EQ(d.at.x, 100);
    EXPECT_EQ(d.at.y, 100);
    // Arrival drops the stored step, so a later walk cannot reuse it.
    EXPECT_FALSE(d._normalMove.has_value());

    Walker level;
    MoveTarget right(50, 0);
    EXPECT_FALSE(normalMove(level, right, 1));
    // The vertical distance is zero, and a ratio formed with it could turn the position into NaN.
    EXPECT_FALSE(std::isnan(level.at.y));
    EXPECT_EQ(level.at.y, 0);
}

TEST(StraightStep, WithinAUnitCountsAsArrivedAndIsNotMoved) {
    Walker w;
    w.at = {10, 10};
    // The offset is 0.8 on each axis, about 1.13 in a straight line, and still counts as arrived.
    MoveTarget t(10.8, 10.8);
    EXPECT_TRUE(normalMove(w, t, 3));
    EXPECT_EQ(w.moves, 0);
    EXPECT_EQ(w.at.x, 10);
}

TEST(StraightStep, TheStepIsKeptPerTargetRecord) {
    Walker w;
    MoveTarget t(100, 0);
    normalMove(w, t, 1);
    ASSERT_TRUE(w._normalMove);
    double cx = w._normalMove->magic_coef_x;
    // Moved by other means: the same record keeps its old step ...
    w.at = {0, 100};
    // A copy counts as the same record. The kept step was worked out from (0, 0) and is purely
    // horizontal, so y stays at 100.
    MoveTarget same = t;
    normalMove(w, same, 1);
    EXPECT_EQ(w._normalMove->magic_coef_x, cx);
    // ... a new record for the same point works the step out from where the object now stands.
    EXPECT_EQ(w.at.y, 100);
    w.at = {0, 100};
    MoveTarget fresh(100, 0);
    normalMove(w, fresh, 1);
    // From (0, 100) to (100, 0) both distances are 100, so the new coefficients are equal.
    EXPECT_NEAR(w._normalMove->magic_coef_x, w._normalMove->magic_coef_y, 1e-9);
}
