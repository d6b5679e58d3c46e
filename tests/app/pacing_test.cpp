// The frame loop's pace: a slow frame is caught up on, a stretch the game did not run is a
// suspension, once, and the pace goes on from the wall clock after it.

#include "app/pacing.h"

#include <gtest/gtest.h>

namespace {

TEST(Pacing, ADelayIsCaughtUpOnAndAStallIsTakenOnceAsTimeAway) {
    struct Case {
        double behindMs;
        bool stall;
    } cases[] = {{0, false},    {16.7, false}, {900, false},
                 {1000, false}, {1001, true},  {8.64e7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behindMs);
        app::Pacer pacer(5000, 0);  // the game at 0 ms when the wall shows 5 s
        const double game = 2000, wall = pacer.due(game) + c.behindMs;
        const auto gap = pacer.stall(wall, game);
        ASSERT_EQ(gap.has_value(), c.stall);
        if (!c.stall) {
            EXPECT_EQ(pacer.due(game), 7000) << "the frames are run back to back until caught up";
            continue;
        }
        EXPECT_DOUBLE_EQ(*gap, c.behindMs);
        EXPECT_DOUBLE_EQ(pacer.due(game), wall) << "the next frame is due now";
        EXPECT_DOUBLE_EQ(pacer.due(game + 16.7), wall + 16.7);
        EXPECT_FALSE(pacer.stall(wall + 5, game)) << "one stall is reported once";
    }
}

}  // namespace
