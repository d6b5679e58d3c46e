// The tutorial played through the real game: each run starts headless from a save prepared at
// one step, plays that step by scripted touches, and the settings it leaves must hold the next
// step. Runs go side by side to keep the suite short.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tutorial_play.h"

using namespace playtest;

namespace {

using eng::Json;

struct Replay {
    const char* what;
    int step;                                   // the saved step
    std::function<void(Json&, Json&)> prepare;  // settings, inventory
    std::string script;
    int seconds;
    int expect;  // the step the settings must hold afterwards
    // Further checks of what it leaves.
    std::function<void(const Outcome&)> after = nullptr;
};

std::filesystem::path prepare(const std::filesystem::path& dir, const Replay& r) {
    return prepareTutorialDocs(dir, r.step, r.prepare);
}

// Plays every replay at once and checks each one's saved step.
void playAll(const std::vector<Replay>& replays) {
    struct Run {
        std::filesystem::path dir, docs;
        std::unique_ptr<Game> game;
    };
    std::vector<Run> runs;
    const auto base = freshDir();
    for (const auto& r : replays) {
        Run run;
        run.dir = base / ("run" + std::to_string(runs.size()));
        std::filesystem::create_directories(run.dir);
        run.docs = prepare(run.dir, r);
        const auto script = run.dir / "script.txt";
        std::ofstream(script) << r.script;
        run.game = std::make_unique<Game>(
            run.docs, run.dir / "log.txt",
            std::vector<std::string>{"--clock", std::to_string(kTutorialClock), "--seconds",
                                     std::to_string(r.seconds), "--script", script.string(),
                                     // The last frame, to look at when a replay fails.
                                     "--screenshot", (run.dir / "last.png").string()});
        ASSERT_TRUE(run.game->started()) << r.what;
        runs.push_back(std::move(run));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const int status = runs[i].game->wait();
        const std::string log = runs[i].game->log();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << replays[i].what << "\n"
                                                                   << log;
        EXPECT_EQ(savedStep(runs[i].docs), replays[i].expect) << replays[i].what << "\n" << log;
        // Every text the steps show is in the text table.
        EXPECT_EQ(log.find("constdata: no text"), std::string::npos) << replays[i].what;
        if (replays[i].after)
            replays[i].after({decodeSave(runs[i].docs / "dovevedid.json"),
                              decodeSave(runs[i].docs / "settings.json"), log});
    }
}

}  // namespace

// Steps 0 to 3 and 6 played by touches (step 2 both ways), and step 6 entered with its goal
// already met: each reaches the next step and saves it.
TEST(TutorialReplay, TheFirstStepsArePlayedToTheNextStep) {
    const Json owned = {{"value", true}};
    std::vector<Replay> replays;
    // A new game: past the intro, the three starter trees of the forest are tapped.
    {
        Replay r{"step 0: the starter trees' candies", 0, nullptr, "", 14, 1};
        // Out of order, and the middle tree low on its trunk, below the hint board.
        r.script = "3500 touch began 384 568\n3550 touch ended 384 568\n" + tap(6000, 140, 520) +
                   tap(7000, 654, 520) + tap(8000, 397, 460);
        replays.push_back(r);
    }
    // The first egg, tapped until it hatches.
    {
        Replay r{"step 1: the first egg hatches", 1, nullptr, "", 6, 2};
        r.prepare = [](Json& s, Json&) {
            s["buddys"] = Json::array();
            s["eggs"] = Json::array({{{"x", 16}, {"y", 12}, {"egg", "pok1"}}});
        };
        for (int i = 0; i < 6; ++i) r.script += tap(1500 + i * 400, 387, 651);
        replays.push_back(r);
    }
    // The first food unlocked already (with rubies, or before a restart): the step ends at once.
    replays.push_back({"step 2: the first food owned at entry", 2,
                       [owned](Json&, Json& inv) { inv["food_1"] = owned; }, "", 4, 3});
    // The shop opened from its button and the first food unlocked with rubies instead.
    {
        Replay r{"step 2: the first food bought with rubies", 2, nullptr, "", 8, 3};
        r.script = tap(4500, 139, 1040) + tap(6000, 537, 394);
        r.after = [](const Outcome& o) {
            EXPECT_EQ(o.inventory["rubies"]["value"], 2) << "5 of the 7 rubies paid";
            EXPECT_EQ(o.inventory["food_1"]["value"], true);
        };
        replays.push_back(r);
    }
    // Food from the bottom strip until the buddy reaches level 10.
    {
        Replay r{"step 3: the buddy fed to level 10",
                 3,
                 [owned](Json&, Json& inv) { inv["food_1"] = owned; },
                 "",
                 55,
                 4};
        for (int i = 0; i < 12; ++i)
            r.script += tap(2000 + i * 4000, 261, 1040) + tap(2800 + i * 4000, 409, 930);
        replays.push_back(r);
    }
    // The last buddy below level 10 fed from the food strip: the step ends at its level-up (and
    // waits without the food).
    for (const bool fed : {true, false}) {
        Replay r{fed ? "step 6: the last buddy fed to level 10" : "step 6: nobody fed",
                 6,
                 nullptr,
                 "",
                 20,
                 fed ? 7 : 6};
        r.prepare = [owned](Json& s, Json& inv) {
            inv["food_1"] = owned;
            s["buddys"] = Json::array(
                {buddyRecord("orange", 10), buddyRecord("orange", 10), buddyRecord("orange", 9)});
            s["layer"] = {{"tree_count", 4}};
            s["miniblock"] = Json::array({firstMiniBlocker()});
        };
        if (fed)
            for (int i = 0; i < 4; ++i)
                r.script += tap(2000 + i * 4000, 261, 1040) + tap(2800 + i * 4000, 409, 930);
        replays.push_back(r);
    }
    // Every buddy at level 10 and candies to spare: the step is done on entry, and step 7 waits
    // at the mini blocker the fourth tree's strip placed.
    replays.push_back({"step 6: every buddy already grown", 6,
                       [](Json& s, Json&) {
                           s["buddys"] =
                               Json::array({buddyRecord("orange", 10), buddyRecord("orange", 10),
                                            buddyRecord("orange", 10)});
                           s["layer"] = {{"tree_count", 4}};
                           s["miniblock"] = Json::array({firstMiniBlocker()});
                       },
                       "", 8, 7});
    playAll(replays);
}

// The later steps wait for the game's own reports; started from their saves they enter stage 1
// and keep their step (step 9 with no big blocker standing too), and step 10 waits for the chest
// window without failing. Step 3 waits so too while its buddy is below level 10.
TEST(TutorialReplay, TheWaitingStepsKeepTheirStepAcrossAStart) {
    std::vector<Replay> replays;
    const Json owned = {{"value", true}};
    for (int step : {4, 5, 8, 9, 10}) {
        replays.push_back({"a start at a waiting step", step,
                           [owned](Json& s, Json& inv) {
                               inv["food_1"] = owned;
                               s["buddys"] = Json::array({buddyRecord("orange", 10)});
                           },
                           "", 6, step});
    }
    // Step 3 waits for its buddy's level 10: one level short it keeps its step across a start.
    replays.push_back({"a start at step 3 one level short", 3,
                       [owned](Json& s, Json& inv) {
                           inv["food_1"] = owned;
                           s["buddys"] = Json::array({buddyRecord("orange", 9)});
                       },
                       "", 6, 3});
    playAll(replays);
}

// The later steps played by touches from their saves.
TEST(TutorialReplay, TheLaterStepsArePlayedToTheNextStep) {
    const Json owned = {{"value", true}};
    std::vector<Replay> replays;
    // The chest window a finished blocker left in the save: a chest picked, the window closed
    // (its close button, or the dimmer should the button sit elsewhere).
    {
        Replay r{"step 10: the chest window", 10, nullptr, "", 10, 11};
        r.prepare = [owned](Json& s, Json& inv) {
            inv["food_1"] = owned;
            s["buddys"] = Json::array({buddyRecord("orange", 10)});
            s["showboxreward"] = true;
        };
        r.script = tap(5500, 388, 615) + tap(8000, 584, 268) + tap(8600, 720, 150);
        replays.push_back(r);
    }
    // The grown buddy dragged, once it stands in the middle, onto the tree's foot, and the tree
    // left to grow (three trees grown before: 40 s).
    {
        Replay r{"step 4: the tree grown", 4, nullptr, "", 60, 5};
        r.script =
            "6500 touch began 420 560\n6600 touch moved 400 580\n6700 touch moved 300 650\n"
            "6800 touch moved 200 720\n6900 touch moved 140 760\n7000 touch ended 140 760\n" +
            tap(10000, 384, 828);
        r.prepare = [owned](Json& s, Json& inv) {
            inv["food_1"] = owned;
            s["buddys"] = Json::array({buddyRecord("orange", 10)});
            s["layer"] = {{"tree_count", 3}};
        };
        replays.push_back(r);
    }
    // Two eggs bought from the eggs strip (the VIP bonus that opens meanwhile collected), each
    // tapped until it hatches: three buddies.
    {
        Replay r{"step 5: two eggs hatched", 5, nullptr, "", 20, 6};
        r.prepare = [owned](Json& s, Json& inv) {
            inv["food_1"] = owned;
            s["buddys"] = Json::array({buddyRecord("orange", 10)});
        };
        r.script =
            tap(4500, 506, 1040) + tap(5500, 362, 920) + tap(6500, 362, 920) + tap(10000, 384, 828);
        for (int i = 0; i < 7; ++i) r.script += tap(11000 + i * 400, 530, 464);
        for (int i = 0; i < 7; ++i) r.script += tap(14000 + i * 400, 247, 804);
        replays.push_back(r);
    }
    playAll(replays);
}

// The blocker steps played by touches from their saves, as the game leaves them: step 7 with the
// mini blocker the fourth tree's strip placed, step 8 after it, step 9 with the big blocker that
// the sixth tree brought, still in its fog. Each run first collects the VIP bonus that opens some
// seconds in.
TEST(TutorialReplay, TheBlockerStepsArePlayedToTheNextStep) {
    const Json owned = {{"value", true}};
    const std::string vipCollect = tap(10000, 384, 828);
    auto grownCrew = [](Json& s) {
        s["buddys"] = Json::array(
            {buddyRecord("orange", 10), buddyRecord("orange", 10), buddyRecord("orange", 10)});
    };
    std::vector<Replay> replays;
    // The buddy dragged onto the mini blocker, the drum played while it works, the bonus claimed.
    {
        Replay r{"step 7: the first mini blocker dismantled", 7, nullptr, "", 32, 8};
        r.prepare = [owned](Json& s, Json& inv) {
            inv["food_1"] = owned;
            s["buddys"] = Json::array({buddyRecord("orange", 10)});
            s["layer"] = {{"tree_count", 4}};
            s["miniblock"] = Json::array({firstMiniBlocker()});
        };
        r.script = vipCollect + drag(11500, {297, 570}, {610, 735});
        for (int i = 0; i < 20; ++i) r.script += tap(13000 + i * 300, 640, 960);
        r.script += tap(24000, 384, 807);
        r.after = [](const Outcome& o) {
            EXPECT_EQ(o.inventory["skip_time"]["value"], 3) << "three skip-time boosters";
            EXPECT_TRUE(o.settings["miniblock"].empty()) << "the blocker is gone";
            EXPECT_TRUE(lastQueue(o.log).empty()) << "the bonus window was claimed";
        };
        replays.push_back(r);
    }
    // No mini blocker standing (its record lost): the step ends rather than waiting at the drum.
    replays.push_back({"step 7: no mini blocker stands", 7,
                       [owned](Json& s, Json& inv) {
                           inv["food_1"] = owned;
                           s["buddys"] = Json::array({buddyRecord("orange", 10)});
                           s["layer"] = {{"tree_count", 4}};
                       },
                       vipCollect, 14, 8});
    // A grown buddy held and dragged onto the tree's foot, then the booster under the tree's timer
    // tapped: the tree finishes at once and one of the three boosters is spent. With no booster
    // left the same tap opens the shop instead, and the tree grows on.
    for (const int boosters : {3, 0}) {
        Replay r{boosters ? "step 8: the second tree grown with the skip-time booster"
                          : "step 8: no booster left",
                 8,
                 nullptr,
                 "",
                 boosters ? 30 : 24,
                 boosters ? 9 : 8};
        r.prepare = [owned, grownCrew, boosters](Json& s, Json& inv) {
            inv["food_1"] = owned;
            if (boosters) inv["skip_time"] = {{"value", boosters}};
            grownCrew(s);
            s["layer"] = {{"tree_count", 4}};
        };
        r.script = vipCollect + drag(12500, {190, 815}, {140, 680}, 600) + tap(19500, 140, 690);
        r.after = [boosters](const Outcome& o) {
            if (boosters) {
                EXPECT_EQ(o.inventory["skip_time"]["value"], 2) << "the booster is spent";
                EXPECT_EQ(o.settings["layer"]["tree_count"], 5);
            } else {
                EXPECT_EQ(lastQueue(o.log), std::vector<std::string>{"shop"});
            }
        };
        replays.push_back(r);
    }
    // The sun tree paid for in candies to lift the fog, then the drum played and every runner that
    // got stuck in the bush pulled off until both lines are down.
    {
        Replay r{"step 9: the first big blocker cleared", 9, nullptr, "", 130, 10};
        r.prepare = [owned, grownCrew](Json& s, Json& inv) {
            inv["food_1"] = owned;
            grownCrew(s);
            s["layer"] = {{"tree_count", 6}};
            s["blocker"] = {{"current_phase", 1}, {"healpoints", {3, 3}}};
        };
        r.script = vipCollect + tap(11000, 295, 497);
        for (int i = 0; i < 170; ++i) {
            const int t = 20000 + i * 600;
            r.script += tap(t, 640, 960) + tap(t + 200, 700, 420) + tap(t + 400, 700, 620);
        }
        r.after = [](const Outcome& o) {
            EXPECT_FALSE(o.settings.contains("blocker")) << "the blocker is cleared";
            EXPECT_EQ(o.settings["showboxreward"], true) << "its chest waits for step 10";
        };
        replays.push_back(r);
    }
    playAll(replays);
}
