// The tutorial's dead ends, played through the real game by a player that follows the pointing
// hand: whatever state a step is saved in, the hand leads on to the next step.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "tutorial_follower.h"

using namespace playtest;

namespace {

const Json kOwned = {{"value", true}};

// Plays every plan side by side; each its own folder.
std::vector<FollowResult> followAll(const std::vector<FollowPlan>& plans) {
    const auto base = freshDir();
    std::vector<std::future<FollowResult>> runs;
    for (size_t i = 0; i < plans.size(); ++i)
        runs.push_back(std::async(std::launch::async, [&plans, base, i] {
            return followHand(plans[i], base / ("plan" + std::to_string(i)));
        }));
    std::vector<FollowResult> out;
    for (auto& r : runs) out.push_back(r.get());
    return out;
}

// The game time of a script's last touch.
int lastTouchMs(const std::string& script) {
    int last = 0;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        int at = 0;
        if (w >> at) last = std::max(last, at);
    }
    return last;
}

std::string report(const FollowPlan& p, const FollowResult& r) {
    return p.what + ": reached step " + std::to_string(r.step) + " after " +
           std::to_string(r.rounds) + " rounds; " + r.why + "\n(" + r.dir.string() + ")";
}

}  // namespace

// Step 7 asks for a grown orange buddy; a player who hatched the VIP eggs of the day's bonus
// instead of the orange egg at step 5 has pink ones only. The hand leads to an orange egg in the
// strip, to its hatching and its feeding, and then to the blocker.
TEST(TutorialUnstuck, VipBuddiesOnlyAreLedToAnOrangeOne) {
    FollowPlan p;
    p.what = "step 5 with the VIP eggs";
    p.step = 5;
    p.target = 8;
    p.rounds = 150;
    p.prepare = [](Json& s, Json& inv) {
        inv["food_1"] = kOwned;
        s["buddys"] = Json::array();
        s["eggs"] = Json::array({{{"x", 14}, {"y", 12}, {"egg", "pokvip1"}},
                                 {{"x", 18}, {"y", 14}, {"egg", "pokvip1"}},
                                 {{"x", 22}, {"y", 12}, {"egg", "pokvip2"}}});
        s["layer"] = {{"tree_count", 4}};
        s["miniblock"] = Json::array({firstMiniBlocker()});
    };
    const auto r = followAll({p}).front();
    EXPECT_TRUE(r.reached) << report(p, r);
    EXPECT_NE(r.log.find("tutorial: step 7 leads to the egg strip's egg_1a"), std::string::npos);
}

// The step-7 bonus, whose claim opens the rest of the HUD, arrives under 3000 candies with no
// ticket while the player keeps lifting and dropping buddies: the low-candy check must not take
// its place in the queue. Played on until the missions window opens from its button.
TEST(TutorialUnstuck, TheStepSevenBonusSurvivesABurstOfReports) {
    FollowPlan p;
    p.what = "step 7's bonus after a burst";
    p.step = 7;
    p.prepare = [](Json& s, Json& inv) {
        inv["food_1"] = kOwned;
        inv["candys"] = {{"value", "500"}};
        s["buddys"] = Json::array(
            {buddyRecord("orange", 10), buddyRecord("orange", 10), buddyRecord("orange", 10)});
        s["layer"] = {{"tree_count", 4}};
        // Being dismantled, a few seconds left; no VIP bonus today, so no tickets come.
        Json mini = firstMiniBlocker();
        mini["timeparse"] = 3;
        s["miniblock"] = Json::array({mini});
        s["subscribe"] = {{"reward_date", "2024-05-02"}};
    };
    // Three buddies lifted just before the blocker's finish (about 5.8 s in) and dropped one
    // by one right after it, inside the second before the bonus is queued.
    const std::vector<std::pair<int, int>> buddies = {{297, 560}, {575, 540}, {190, 665}};
    for (int i = 0; i < 3; ++i) {
        const int x = buddies[static_cast<size_t>(i)].first;
        const int y = buddies[static_cast<size_t>(i)].second;
        const std::string id = " " + std::to_string(i + 1) + "\n";
        auto at = [&](int ms, const char* what, int dx) {
            return std::to_string(ms) + " touch " + what + " " + std::to_string(x + dx) + " " +
                   std::to_string(y + dx) + id;
        };
        p.opening += at(5300, "began", 0) + at(5900, "moved", 20) +
                     at(6000 + 100 * i, "moved", 40) + at(6100 + 100 * i, "ended", 40);
    }
    p.openingEnds = 7000;
    // On through step 8, whose tree the player grows, so that every window was claimed.
    p.target = 9;
    const auto r = followAll({p}).front();
    ASSERT_TRUE(r.reached) << report(p, r);
    EXPECT_EQ(r.outcome.inventory["skip_time"]["value"], 2)
        << "three granted, one used on the tree";

    // The same play, then the low-candy ticket that step 9 may offer claimed, the side list
    // opened and its missions button tapped.
    const int end = lastTouchMs(r.script) + 1000;
    const auto dir = r.dir / "missions";
    std::filesystem::create_directories(dir);
    const auto docs = prepareTutorialDocs(dir, p.step, p.prepare);
    std::ofstream(dir / "script.txt")
        << r.script << tap(end, 384, 807) << tap(end + 1500, 144, 144) << tap(end + 2500, 144, 250);
    Game game(docs, dir / "log.txt",
              {"--clock", std::to_string(kTutorialClock), "--seconds",
               std::to_string(end / 1000 + 8), "--script", (dir / "script.txt").string()});
    ASSERT_TRUE(game.started());
    game.wait();
    bool missions = false;
    for (const auto& [at, entries] : queueHistory(game.log()))
        missions = missions || (!entries.empty() && entries.front() == "missions");
    EXPECT_TRUE(missions) << "the missions window opens from its button\n" << game.log();
}

// Stopped after the big blocker's clearing with step 10 saved but not its chest: the chest is
// offered once from the start, and its close ends the tutorial.
TEST(TutorialUnstuck, StepTenWithoutItsChestOffersItOnceAndEnds) {
    FollowPlan p;
    p.what = "step 10 without the chest";
    p.step = 10;
    p.target = 11;
    p.prepare = [](Json& s, Json& inv) {
        inv["food_1"] = kOwned;
        s["buddys"] = Json::array({buddyRecord("orange", 10)});
        s["layer"] = {{"tree_count", 6}};
    };
    const auto r = followAll({p}).front();
    ASSERT_TRUE(r.reached) << report(p, r);
    int offered = 0;
    for (const auto& [at, entries] : queueHistory(r.log))
        offered = std::max<int>(offered, std::count(entries.begin(), entries.end(), "rewardquest"));
    EXPECT_EQ(offered, 1) << "one chest window";
    EXPECT_EQ(r.outcome.settings["showboxreward"], false) << "its chest was opened";
    EXPECT_EQ(r.outcome.settings["tutorialchest"], true);
}

// From every saved step, with no candies or too few for an egg, with the skip-ads tickets that
// the earlier steps granted or with none (a start drops a bonus window still queued, and its
// grant with it), and the shop closed (as every start leaves it), following the hand reaches the
// next step. A state it cannot leave is named in `stuck`, and the run must show it still is.
TEST(TutorialUnstuck, FromEverySavedStepTheHandLeadsToTheNext) {
    struct Row {
        int step;
        std::function<void(Json&, Json&)> prepare;
        const char* stuck = nullptr;  // why following the hand cannot reach the next step
    };
    // No candies, and the day's VIP bonus already collected so that none come.
    const auto poor = [](Json& s, Json& inv) {
        inv["candys"] = {{"value", "0"}};
        s["subscribe"] = {{"reward_date", "2024-05-02"}};
    };
    const auto fed = [poor](Json& s, Json& inv) {
        poor(s, inv);
        inv["food_1"] = kOwned;
    };
    const auto crew = [](std::initializer_list<int> levels) {
        Json all = Json::array();
        for (int l : levels) all.push_back(buddyRecord("orange", l));
        return all;
    };
    const std::vector<Row> rows = {
        {0,
         [poor](Json& s, Json& inv) {
             poor(s, inv);
             s["training"]["zeroTree"] = {false, false, false};
             s["buddys"] = Json::array();
         }},
        {1,
         [poor](Json& s, Json& inv) {
             poor(s, inv);
             s["buddys"] = Json::array();
             s["eggs"] = Json::array({{{"x", 16}, {"y", 12}, {"egg", "pok1"}}});
         }},
        {2, [poor](Json& s, Json& inv) { poor(s, inv); }},
        {3, [fed](Json& s, Json& inv) { fed(s, inv); }},
        {4,
         [fed, crew](Json& s, Json& inv) {
             fed(s, inv);
             s["buddys"] = crew({10});
             s["layer"] = {{"tree_count", 3}};
         }},
        {5,
         [fed, crew](Json& s, Json& inv) {
             fed(s, inv);
             s["buddys"] = crew({10});
             s["layer"] = {{"tree_count", 4}};
             s["miniblock"] = Json::array({firstMiniBlocker()});
         }},
        {6,
         [fed, crew](Json& s, Json& inv) {
             fed(s, inv);
             s["buddys"] = crew({10, 10, 9});
             s["layer"] = {{"tree_count", 4}};
             s["miniblock"] = Json::array({firstMiniBlocker()});
         }},
        {7,
         [fed, crew](Json& s, Json& inv) {
             fed(s, inv);
             s["buddys"] = crew({10, 10, 10});
             s["layer"] = {{"tree_count", 4}};
             s["miniblock"] = Json::array({firstMiniBlocker()});
         }},
        {8,
         [fed, crew](Json& s, Json& inv) {
             fed(s, inv);
             s["buddys"] = crew({10, 10, 10});
             s["layer"] = {{"tree_count", 4}};
         }},
        {9,
         [fed, crew](Json& s, Json& inv) {
             fed(s, inv);
             s["buddys"] = crew({10, 10, 10});
             s["layer"] = {{"tree_count", 6}};
             s["blocker"] = {{"current_phase", 1}, {"healpoints", {3, 3}}};
         },
         "step 9's first phase without candies: the gift box brings them, but then the text "
         "asks for the sun tree's price to be paid and no hand points at its button"},
        {10,
         [fed, crew](Json& s, Json& inv) {
             fed(s, inv);
             s["buddys"] = crew({10});
             s["layer"] = {{"tree_count", 6}};
             s["showboxreward"] = true;
         }},
    };
    // The purses: candies, and the skip-ads tickets held from step 5 on.
    struct Purse {
        const char* candies;
        int tickets;
    };
    // An egg costs 1100.
    const std::vector<Purse> purses = {{"0", 3}, {"0", 0}, {"1000", 0}};
    std::vector<FollowPlan> plans;
    std::vector<const Row*> planRows;
    for (const auto& row : rows) {
        for (const Purse& purse : purses) {
            // Before step 5 no ticket was granted: the ticket purses are the same there.
            if (row.step < 5 && purse.tickets > 0) continue;
            FollowPlan p;
            p.what = "step " + std::to_string(row.step) + " with " + purse.candies +
                     " candies and " + std::to_string(purse.tickets) + " tickets";
            p.step = row.step;
            p.target = row.step + 1;
            // What the earlier steps granted stays in the save: the tickets of step 4's end
            // (unless their window was lost), the three skip-time boosters of step 7's.
            p.prepare = [row, purse](Json& s, Json& inv) {
                if (row.step >= 5) inv["skipads"] = {{"value", purse.tickets}};
                if (row.step >= 8) inv["skip_time"] = {{"value", 3}};
                row.prepare(s, inv);
                inv["candys"] = {{"value", purse.candies}};
            };
            // A buddy led to a gift box that stands over the mini blocker may be taken by the
            // blocker instead, and comes back 23 s later.
            p.horizonMs = 30000;
            plans.push_back(p);
            planRows.push_back(&row);
        }
    }
    const auto results = followAll(plans);
    for (size_t i = 0; i < plans.size(); ++i) {
        if (planRows[i]->stuck)
            EXPECT_FALSE(results[i].reached)
                << planRows[i]->stuck << ": " << report(plans[i], results[i]);
        else
            EXPECT_TRUE(results[i].reached) << report(plans[i], results[i]);
    }
}
