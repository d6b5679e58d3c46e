// The tutorial played through the real game: each run starts headless from a save prepared at
// one step, plays that step by scripted touches, and the settings it leaves must hold the next
// step. Runs go side by side to keep the suite short.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "engine/io/json.h"
#include "game/controlfiles.h"
#include "play.h"

using namespace playtest;

namespace {

using eng::Json;

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;
const std::string kSalt = "tutorial-test-salt-0123456789abcdef0123456789abcdef0123456789abcd";

// One tap as the script writes it.
std::string tap(int at, int x, int y) {
    return std::to_string(at) + " touch began " + std::to_string(x) + " " + std::to_string(y) +
           "\n" + std::to_string(at + 50) + " touch ended " + std::to_string(x) + " " +
           std::to_string(y) + "\n";
}

struct Replay {
    const char* what;
    int step;                                   // the saved step
    std::function<void(Json&, Json&)> prepare;  // settings, inventory
    std::string script;
    int seconds;
    int expect;  // the step the settings must hold afterwards
    // Further checks of the inventory it leaves.
    std::function<void(const Json&)> after = nullptr;
};

Json buddyRecord(const char* color, int level) {
    return {{"color", color}, {"level", level}, {"current_exp", 0}};
}

// The documents folder of a player at `step`: the intro seen, some candies, one buddy.
std::filesystem::path prepare(const std::filesystem::path& dir, const Replay& r) {
    auto docs = dir / "documents";
    std::filesystem::create_directories(docs);
    EXPECT_TRUE(eng::writeFileAtomic(docs / "config.json", Json{{"digestSalt", kSalt}}.dump()));
    // Step 0 is a new game: no save at all.
    if (r.step == 0) return docs;
    Json inventory = {
        {"candys", {{"value", "5000"}}}, {"rubies", {{"value", 7}}}, {"egg_1a", {{"value", true}}}};
    Json settings = {
        {"start_count", 5},
        {"training",
         {{"trainComplete", false}, {"numberTrain", r.step}, {"zeroTree", {true, true, true}}}},
        {"eggs", Json::array()},
        {"buddys", Json::array({buddyRecord("orange", 1)})}};
    if (r.prepare) r.prepare(settings, inventory);
    EXPECT_TRUE(
        eng::writeFileAtomic(docs / "dovevedid.json", ql::withDigest(inventory.dump(), kSalt)));
    EXPECT_TRUE(eng::writeFileAtomic(docs / "settings.json", settings.dump()));
    return docs;
}

Json decode(const std::filesystem::path& p) {
    auto r = ql::readDigestedJson(eng::readText(p).value_or(""), kSalt);
    return r.value ? *r.value : Json();
}

int savedStep(const std::filesystem::path& docs) {
    const Json s = decode(docs / "settings.json");
    const Json* t = eng::getObject(s, "training");
    const auto n = t ? eng::getNumber(*t, "numberTrain") : std::nullopt;
    return n ? static_cast<int>(*n) : -1;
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
            std::vector<std::string>{"--clock", std::to_string(kClock), "--seconds",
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
        if (replays[i].after) replays[i].after(decode(runs[i].docs / "dovevedid.json"));
    }
}

}  // namespace

// Steps 0 to 3 played by touches (step 2 both ways), and step 6 entered with its goal already met:
// each reaches the next step and saves it.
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
        for (int i = 0; i < 6; ++i) r.script += tap(1500 + i * 400, 443, 717);
        replays.push_back(r);
    }
    // The first food unlocked already (with rubies, or before a restart): the step ends at once.
    replays.push_back({"step 2: the first food owned at entry", 2,
                       [owned](Json&, Json& inv) { inv["food_1"] = owned; }, "", 4, 3});
    // The shop opened from its button and the first food unlocked with rubies instead.
    {
        Replay r{"step 2: the first food bought with rubies", 2, nullptr, "", 8, 3};
        r.script = tap(4500, 139, 1040) + tap(6000, 537, 394);
        r.after = [](const Json& inv) {
            EXPECT_EQ(inv["rubies"]["value"], 2) << "5 of the 7 rubies paid";
            EXPECT_EQ(inv["food_1"]["value"], true);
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
    // Every buddy at level 10 and candies to spare: the step is done on entry.
    replays.push_back({"step 6: every buddy already grown", 6,
                       [](Json& s, Json&) {
                           s["buddys"] =
                               Json::array({buddyRecord("orange", 10), buddyRecord("orange", 10),
                                            buddyRecord("orange", 10)});
                       },
                       "", 8, 7});
    playAll(replays);
}

// The later steps wait for the game's own reports; started from their saves they enter stage 1
// and keep their step, and step 10 waits for the chest window without failing.
TEST(TutorialReplay, TheWaitingStepsKeepTheirStepAcrossAStart) {
    std::vector<Replay> replays;
    const Json owned = {{"value", true}};
    for (int step : {4, 5, 7, 8, 9, 10}) {
        replays.push_back({"a start at a waiting step", step,
                           [owned](Json& s, Json& inv) {
                               inv["food_1"] = owned;
                               s["buddys"] = Json::array({buddyRecord("orange", 10)});
                           },
                           "", 6, step});
    }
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
        for (int i = 0; i < 7; ++i) r.script += tap(11000 + i * 400, 586, 530);
        for (int i = 0; i < 7; ++i) r.script += tap(14000 + i * 400, 303, 870);
        replays.push_back(r);
    }
    playAll(replays);
}
