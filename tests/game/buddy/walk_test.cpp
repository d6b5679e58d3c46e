// Buddies walking the grid: the walk from the buddy's cell along the merged waypoints, the
// straight walk when there is no path, the step at the drum's speed, and what the end of a walk
// does.
#include <gtest/gtest.h>

#include <cmath>

#include "game/buddy/walkbuddy.h"
#include "support/buddy_fixture.h"

using namespace ql;
using buddytest::json;

namespace {

class Walk : public buddytest::Buddies {
protected:
    buddyPtr standing(int column, int row) {
        load(json::array({{{"color", "orange"}, {"level", 4}}}));
        manager->walks = walker;
        buddyPtr b = manager->listbuddys.front();
        const eng::Point at = manager->cellPoint(column, row);
        b->setPosition(at.x, at.y);
        b->actions->erase("ai");  // no behaviour tick sends it elsewhere
        return b;
    }
    void block(int column, int row) { grid.graph[grid.cellId(column, row)].player_id = 2; }
    // The field point of a cell and the end jitter the script gives (x + 4, y - 6).
    std::pair<double, double> at(int column, int row) {
        const eng::Point p = manager->cellPoint(column, row);
        return {p.x, p.y};
    }
    std::pair<double, double> last(int column, int row) {
        const eng::Point p = manager->cellPoint(column, row);
        return {p.x + 4, p.y - 6};
    }
    std::shared_ptr<walkbuddy> walker = std::make_shared<walkbuddy>();
};

using Points = std::vector<std::pair<double, double>>;

Points points(const buddy& b) {
    Points out;
    for (const auto& t : *b.move_to) out.emplace_back(t.x, t.y);
    return out;
}

TEST_F(Walk, AWalkFollowsTheMergedWaypointsOfThePath) {
    auto b = standing(5, 10);
    script = {4, 6};
    manager->generatePath(*b, grid.cellId(12, 10), "move");
    ASSERT_TRUE(b->move_to);
    EXPECT_EQ(points(*b), (Points{at(6, 10), last(12, 10)}));
    EXPECT_EQ(b->cur_p, 1);
    EXPECT_EQ(b->state, "move");
}

TEST_F(Walk, WithoutAPathTheBuddyWalksStraightToTheTarget) {
    auto b = standing(5, 10);
    block(12, 10);
    script = {4, 6};
    manager->generatePath(*b, grid.cellId(12, 10), "move");
    ASSERT_TRUE(b->move_to);
    EXPECT_EQ(points(*b), (Points{at(5, 10), last(12, 10)}));
    // Its own cell: to the cell's point, then the same point with the jitter.
    script = {4, 6};
    manager->generatePath(*b, grid.cellId(5, 10), "move");
    EXPECT_EQ(points(*b), (Points{at(5, 10), last(5, 10)}));
    // A target outside the grid starts no walk.
    b->move_to.reset();
    manager->generatePath(*b, 30 * 32 + 1, "move");
    EXPECT_FALSE(b->move_to);
}

TEST_F(Walk, EachFrameTakesOneStepAtTheDrumsSpeed) {
    auto b = standing(5, 10);
    script = {0, 1};
    manager->generatePath(*b, grid.cellId(20, 10), "move");
    for (const double divisor : {1.0, 0.7}) {
        b->anim->params.speed = divisor;
        const double x0 = b->group->x;
        walkbuddy::move_buddy(*b);
        EXPECT_NEAR(b->group->x - x0, (3 - 2 * divisor) * std::sqrt(2.0), 1e-9) << divisor;
        b->_normalMove.reset();  // the step is worked out afresh at the new speed
    }
    EXPECT_EQ(b->animName(), "run_right");
}

TEST_F(Walk, TheEndOfAWalkActsOnItsState) {
    auto b = standing(5, 10);
    std::vector<std::string> done;
    for (const char* name : {"eat", "stay"})
        (*b->actions)[name] = [&done, name](const ActionParams&) { done.emplace_back(name); };
    for (const char* state : {"moveeat", "move", "tutorial"}) {
        manager->generatePath(*b, grid.cellId(7, 10), state);
        for (int i = 0; i < 200 && b->move_to; ++i) walkbuddy::move_buddy(*b);
        EXPECT_FALSE(b->move_to) << state;
    }
    EXPECT_EQ(done, (std::vector<std::string>{"eat", "stay", "stay"}));
    EXPECT_EQ(b->state, "tutorial");
    ASSERT_EQ(tutorial.size(), 1U);
    EXPECT_EQ(tutorial[0]["type"], "buddyInCenter");
}

TEST_F(Walk, AWalkUpARiseRunsUp) {
    auto b = standing(5, 20);
    script = {0, 1};
    manager->generatePath(*b, grid.cellId(5, 10), "move");
    walkbuddy::move_buddy(*b);
    EXPECT_EQ(b->animName(), "run_up");
}

}  // namespace
