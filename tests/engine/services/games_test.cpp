// The games service and the rate pop-up.
#include <gtest/gtest.h>

#include "engine/backend/headless/script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "support/testdir.h"

using namespace eng;

namespace {

// Checks the games service in its scripted and desktop forms, and the pop-up that asks for a
// rating. Scores and views count only once a sign-in has succeeded, and sign-in outcomes arrive
// through a callback on a later frame, so the tests step the engine before they look. The desktop
// form keeps best scores in the documents folder, which a second engine on the same folder reads
// back.
TEST(ScriptedGames, ScoresReachTheServiceOnlyAfterAScriptedSignIn) {
    Engine e;
    auto& games = e.device().gamesService();
    auto* s = e.device().scriptedGames();
    // Dropped, not queued: after the sign-in below, submitted holds the 40 alone and this 20 never
    // turns up.
    games.submitScore("board", 20);
    e.runFor(10000);
    EXPECT_FALSE(games.signedIn());  // never by itself
    EXPECT_TRUE(s->submitted.empty());
    games.showLeaderboard("board");
    EXPECT_TRUE(s->views.empty());

    std::vector<bool> outcomes;
    games.signIn([&](bool ok) { outcomes.push_back(ok); });
    games.signIn([&](bool ok) { outcomes.push_back(ok); });  // joins the sign-in under way
    // Two calls but one sign-in: the second adds its callback to the pending one, so a single
    // scripted failure later reports false to both.
    EXPECT_EQ(s->signIns, 1);
    auto fail = Script::parse("0 games signin fail");
    fail.feed(e);
    e.step(16);
    EXPECT_EQ(outcomes, (std::vector<bool>{false, false}));
    EXPECT_FALSE(games.signedIn());

    auto ok = Script::parse("0 games signin succeed");
    ok.feed(e);  // planned: decides the next sign-in
    games.signIn([&](bool r) { outcomes.push_back(r); });
    // Still the two earlier outcomes: even with a planned answer the callback does not run inside
    // signIn, only in the next step.
    EXPECT_EQ(outcomes.size(), 2u);
    e.step(16);
    EXPECT_EQ(outcomes.back(), true);
    EXPECT_TRUE(games.signedIn());
    games.submitScore("board", 40);
    games.showLeaderboard("board");
    games.showAchievements();
    ASSERT_EQ(s->submitted.size(), 1u);
    EXPECT_EQ(s->submitted[0].score, 40);
    EXPECT_EQ(s->views, (std::vector<std::string>{"leaderboard board", "achievements"}));
}

TEST(DesktopGames, TheLocalLeaderboardKeepsTheBestScore) {
    auto docs = testsupport::freshDir("services");
    {
        // The inner block destroys the first engine before the second opens the same folder, so
        // the 80 read later must come from what was stored.
        Engine e(EngineConfig{.documentsDir = docs.string()});
        e.device().installDesktop();
        auto& games = e.device().gamesService();
        games.submitScore("com.quellorn.game.leaderboard", 100);  // not signed in: dropped
        bool ok = false;
        games.signIn([&](bool r) { ok = r; });
        e.step(16);
        ASSERT_TRUE(ok);
        // The best score sits in the middle, so keeping the last (70) or the first (60) would
        // fail, and so would counting the 100 sent before the sign-in.
        games.submitScore("com.quellorn.game.leaderboard", 60);
        games.submitScore("com.quellorn.game.leaderboard", 80);
        games.submitScore("com.quellorn.game.leaderboard", 70);
    }
    Engine e(EngineConfig{.documentsDir = docs.string()});
    e.device().installDesktop();
    auto& games = static_cast<DesktopGames&>(e.device().gamesService());
    EXPECT_FALSE(games.signedIn());  // a new run signs in again when asked
    EXPECT_EQ(games.best("com.quellorn.game.leaderboard"), 80);
    // A null callback is allowed; the step after it still completes the sign-in that
    // showLeaderboard needs.
    games.signIn(nullptr);
    e.step(16);
    games.showLeaderboard("com.quellorn.game.leaderboard");
    // The desktop has no leaderboard screen here, so the stored best is shown as a native alert.
    ASSERT_EQ(e.device().alerts().size(), 1u);
    EXPECT_EQ(e.device().alerts().front().text, "Your best score: 80");
}

TEST(RatePopup, ScriptedRequestsAreRecordedAndTheDesktopSaysThanks) {
    Engine e(EngineConfig{.documentsDir = testsupport::freshDir("services").string()});
    e.device().ratePopup().show("com.quellorn.game.desktop", {"google", "amazon", "apple"});
    auto& r = static_cast<ScriptedRate&>(e.device().ratePopup());
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].storeId, "com.quellorn.game.desktop");
    EXPECT_EQ(r.requests[0].stores.size(), 3u);
    EXPECT_TRUE(e.device().alerts().empty());

    e.device().installDesktop();
    e.device().ratePopup().show("com.quellorn.game.desktop", {"google", "amazon", "apple"});
    ASSERT_EQ(e.device().alerts().size(), 1u);
    EXPECT_EQ(e.device().alerts().front().title, "Thanks!");
}

}  // namespace
