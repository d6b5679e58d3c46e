#include "game/gamecenterapi.h"

#include <gtest/gtest.h>

#include "engine/runtime/engine.h"
#include "engine/services/games.h"

namespace {

TEST(GamesBridge, AScoreIsOnlyRecordedUntilTheServiceIsSignedIn) {
    eng::Engine e;
    auto* games = e.device().scriptedGames();
    ASSERT_TRUE(games);
    ql::gamecenterapi bridge(games, "board-1", 60);
    EXPECT_EQ(bridge.score, 60);
    bridge.submitScore(80);
    EXPECT_EQ(bridge.score, 80);
    EXPECT_TRUE(games->submitted.empty()) << "no sign-in, no platform call";
    EXPECT_EQ(games->signIns, 0) << "the bridge starts no sign-in";

    // Should the service ever be signed in, the score goes to the leaderboard.
    games->signIn([](bool) {});
    games->answerSignIn(true);
    e.step(16);
    ASSERT_TRUE(games->signedIn());
    bridge.submitScore(100);
    ASSERT_EQ(games->submitted.size(), 1u);
    EXPECT_EQ(games->submitted[0].leaderboard, "board-1");
    EXPECT_EQ(games->submitted[0].score, 100);

    // A platform without a games service only records.
    ql::gamecenterapi none(nullptr, "board-1");
    none.submitScore(120);
    EXPECT_EQ(none.score, 120);
}

}  // namespace
