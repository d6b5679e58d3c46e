// The joins between the game's modules, played through the real game: each run starts headless
// from a save prepared for one effect, plays it by time or by scripted touches, and the saves and
// the log it leaves must show the effect of the module on the other side of the join.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "game/controlfiles.h"
#include "play.h"
#include "support/png_reader.h"

using namespace playtest;

namespace {

using eng::Json;

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;
const std::string kSalt = "seams-test-salt-0123456789abcdef0123456789abcdef0123456789abcdef0";

// The field dragged `times` times to the right: towards the old forest.
std::string towardsTheForest(int at, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += drag(at + i * 700, {100, 300}, {700, 300}, 0, 60);
    return out;
}

// What a run leaves: its save files, its log and its last frame.
struct Outcome {
    Json inventory, settings;
    std::string log;
    std::filesystem::path shot;
};

struct Case {
    const char* what;
    std::function<void(Json& settings, Json& inventory)> prepare;
    std::string script;
    int seconds;
    std::function<void(const Outcome&)> check = nullptr;
};

// Every id the window queue listed at any heartbeat of the run.
std::vector<std::string> everQueued(const std::string& log) {
    std::vector<std::string> ids;
    std::istringstream in(log);
    std::string line;
    int left = 0;
    while (std::getline(in, line)) {
        if (const auto length = heartbeatLength(line)) {
            left = *length;
        } else if (left > 0) {
            ids.push_back(line);
            --left;
        }
    }
    return ids;
}

bool queued(const Outcome& o, const std::string& id) {
    const auto ids = everQueued(o.log);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

Json decode(const std::filesystem::path& p) {
    auto r = ql::readDigestedJson(eng::readText(p).value_or(""), kSalt);
    return r.value ? *r.value : Json();
}

double number(const Json& j, std::initializer_list<const char*> path, double fallback = 0) {
    const Json* at = &j;
    for (const char* key : path) {
        if (!at->is_object() || !at->contains(key)) return fallback;
        at = &(*at)[key];
    }
    if (at->is_number()) return at->get<double>();
    if (at->is_string()) return std::atof(at->get<std::string>().c_str());
    return fallback;
}

// An inventory count, whether saved bare or as {value}.
double owned(const Json& inventory, const char* key) {
    if (!inventory.is_object() || !inventory.contains(key)) return 0;
    const Json& item = inventory[key];
    const Json v = item.is_object() ? item.value("value", Json()) : item;
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return std::atof(v.get<std::string>().c_str());
    return 0;
}

// A player past the tutorial with candies, the first food and egg owned, and nobody on the
// meadow; each case adds what its effect needs. The main scene is up about 4 s into a run.
std::filesystem::path prepare(const std::filesystem::path& dir, const Case& c) {
    auto docs = dir / "documents";
    std::filesystem::create_directories(docs);
    EXPECT_TRUE(eng::writeFileAtomic(docs / "config.json", Json{{"digestSalt", kSalt}}.dump()));
    Json inventory = {{"candys", {{"value", "1000"}}},
                      {"rubies", {{"value", 7}}},
                      {"egg_1a", {{"value", true}}},
                      {"food_1", {{"value", true}}}};
    Json settings = {
        {"start_count", 5},
        {"score", 0},
        {"training",
         {{"trainComplete", true}, {"numberTrain", 20}, {"zeroTree", {true, true, true}}}},
        {"eggs", Json::array()},
        {"buddys", Json::array()},
        {"layer", {{"tree_count", 3}}},
        // Today's VIP bonus taken: no window covers the field.
        {"subscribe", {{"reward_day", 123}, {"reward_date", "2024-05-02"}}}};
    if (c.prepare) c.prepare(settings, inventory);
    EXPECT_TRUE(
        eng::writeFileAtomic(docs / "dovevedid.json", ql::withDigest(inventory.dump(), kSalt)));
    EXPECT_TRUE(eng::writeFileAtomic(docs / "settings.json", settings.dump()));
    return docs;
}

// Plays every case at once; each one's check reads what it left.
std::vector<Outcome> playAll(const std::vector<Case>& cases) {
    struct Run {
        std::filesystem::path dir, docs;
        std::unique_ptr<Game> game;
    };
    std::vector<Run> runs;
    std::vector<Outcome> outcomes;
    const auto base = freshDir();
    for (const auto& c : cases) {
        Run run;
        run.dir = base / ("run" + std::to_string(runs.size()));
        std::filesystem::create_directories(run.dir);
        run.docs = prepare(run.dir, c);
        const auto script = run.dir / "script.txt";
        std::ofstream(script) << c.script;
        run.game = std::make_unique<Game>(
            run.docs, run.dir / "log.txt",
            std::vector<std::string>{"--clock", std::to_string(kClock), "--seconds",
                                     std::to_string(c.seconds), "--script", script.string(),
                                     "--screenshot", (run.dir / "last.png").string()});
        EXPECT_TRUE(run.game->started()) << c.what;
        runs.push_back(std::move(run));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const int status = runs[i].game->wait();
        Outcome o{decode(runs[i].docs / "dovevedid.json"), decode(runs[i].docs / "settings.json"),
                  runs[i].game->log(), runs[i].dir / "last.png"};
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cases[i].what << "\n"
                                                                   << o.log;
        if (cases[i].check) {
            SCOPED_TRACE(cases[i].what);
            cases[i].check(o);
        }
        outcomes.push_back(std::move(o));
    }
    return outcomes;
}

Json grower(const char* color, double x) {
    return {{"color", color},
            {"level", 10},
            {"current_exp", 0},
            {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
            {"growtree", {{"x", x}, {"y", 400}}}};
}

// The tree of the current spot grows two ticks of 20 s with a level-10 grower of `color` (of
// buddy type `type`) beside it, so it finishes 40 s into the run.
void growingTree(Json& s, const char* color, const char* type) {
    const int trees = s["layer"]["tree_count"].get<int>();
    const double spotX = 140 + trees * 257;
    s["buddys"] = Json::array({grower(color, spotX + 120)});
    s["layer"]["tree_cur"] = {
        {"xp", 0},
        {"type", "s1"},
        {"mainers", Json::array({{{"name", type}, {"level", 10}}})},
        {"growtree", {{"curtime", 0}, {"tick", 2}, {"time", 20}, {"exp", 1}}}};
}

// Today's missions: the distance walked, an orange tree grown, and a pink or orange one.
Json todaysMissions() {
    return {{"last_update_quest_day", "123"},
            {"last_update_quest_date", "2024-05-02"},
            {"daily", Json::array({{{"id", "distance"}, {"current", 0}, {"reward", "rubys"}},
                                   {{"id", "quell_orns"}, {"current", 0}, {"reward", "candys"}},
                                   {{"id", "quell_orns_pair"},
                                    {"current", 0},
                                    {"reward", "skip_time"},
                                    {"condition", {"pok2", "pok1"}}}})}};
}

double dailyCurrent(const Json& settings, const std::string& id) {
    const Json* m = eng::getObject(settings, "missions");
    if (m && m->contains("daily") && (*m)["daily"].is_array())
        for (const auto& rec : (*m)["daily"])
            if (rec.value("id", "") == id) return rec.value("current", 0.0);
    return -1;
}

Json running(int64_t until) { return {{"value", {{"active", true}, {"sec", until}}}}; }

}  // namespace

// A grown tree reaches the goals, the ether and the booster offer: its finish counts the distance
// for the missions and the achievement and the grower's type for the tree missions, adds its
// ether (three times while the super-finder runs), and with a rewarded advert ready and the
// second egg owned queues the free booster offer.
TEST(Seams, AGrownTreeReachesTheGoalsTheEtherAndTheBoosterOffer) {
    const Json yes = {{"value", true}};
    std::vector<Case> cases;
    cases.push_back({"a tree grown",
                     [](Json& s, Json&) {
                         growingTree(s, "orange", "pok1");
                         s["missions"] = todaysMissions();
                     },
                     "", 50,
                     [](const Outcome& o) {
                         EXPECT_EQ(o.settings["layer"]["tree_count"], 4) << o.log;
                         EXPECT_EQ(number(o.settings, {"forceegg", "ether"}), 10);
                         EXPECT_EQ(number(o.settings, {"achievement", "distance", "value"}), 20);
                         EXPECT_EQ(dailyCurrent(o.settings, "distance"), 20);
                         EXPECT_EQ(dailyCurrent(o.settings, "quell_orns"), 1);
                         EXPECT_EQ(dailyCurrent(o.settings, "quell_orns_pair"), 1)
                             << "the orange grower's type is on the mission's list";
                     }});
    cases.push_back({"a tree grown while the super-finder runs",
                     [](Json& s, Json& inv) {
                         growingTree(s, "orange", "pok1");
                         inv["superfinder"] = running(kClock + 3600);
                     },
                     "", 50,
                     [](const Outcome& o) {
                         EXPECT_EQ(o.settings["layer"]["tree_count"], 4) << o.log;
                         EXPECT_EQ(number(o.settings, {"forceegg", "ether"}), 30);
                     }});
    cases.push_back({"a tree grown with the second egg owned and no offer made yet",
                     [yes](Json& s, Json& inv) {
                         growingTree(s, "orange", "pok1");
                         inv["egg_2a"] = yes;
                     },
                     "", 56,
                     [](const Outcome& o) {
                         EXPECT_EQ(o.settings["layer"]["tree_count"], 4) << o.log;
                         EXPECT_TRUE(queued(o, "booster_ads")) << o.log;
                         // The offer leaves its mark 27000 s back, so a refusal can be offered
                         // again half an hour later.
                         EXPECT_NEAR(number(o.settings, {"time_booster_ads"}), kClock + 43 - 27000,
                                     10);
                     }});
    cases.push_back({"a tree grown when an offer was made an hour ago",
                     [yes](Json& s, Json& inv) {
                         growingTree(s, "orange", "pok1");
                         inv["egg_2a"] = yes;
                         s["time_booster_ads"] = kClock - 3600;
                     },
                     "", 56,
                     [](const Outcome& o) {
                         EXPECT_EQ(o.settings["layer"]["tree_count"], 4) << o.log;
                         EXPECT_FALSE(queued(o, "booster_ads"));
                     }});
    playAll(cases);
}

// The big reward of a tree grown by a buddy of a non-candy kind is credited by the booster
// controller or the inventory when it flies; and the grown tree that pushes the oldest of nine
// out of the forest sends its buddy home, whose new house shifts the forest finds one spot.
TEST(Seams, AGrownTreePaysItsRewardAndANewHouseShiftsTheForestFinds) {
    struct Reward {
        const char* color;
        const char* type;
        const char* key;
    };
    std::vector<Case> cases;
    for (const Reward& r : {Reward{"free_green", "pokfree1", "skip_time"},
                            Reward{"black", "realegg_1", "free_pip"}}) {
        cases.push_back({r.key, [r](Json& s, Json&) { growingTree(s, r.color, r.type); }, "", 48,
                         [r](const Outcome& o) {
                             EXPECT_EQ(o.settings["layer"]["tree_count"], 4) << o.log;
                             EXPECT_EQ(owned(o.inventory, r.key), 1) << o.inventory.dump();
                         }});
    }
    cases.push_back({"a new house",
                     [](Json& s, Json&) {
                         s["layer"]["tree_count"] = 12;
                         Json last = Json::array();
                         for (int i = 0; i < 9; ++i)
                             last.push_back({{"tree", {{"type", "s1"}, {"xp", 1}}},
                                             {"second", 0},
                                             {"buddy", {{"type", "pok2"}, {"level", 10}}}});
                         s["layer"]["lasttree"] = last;
                         growingTree(s, "orange", "pok1");
                         s["forest_mining"] = {
                             {"time", kClock},
                             {"list", Json::array({{{"x", 1000}, {"y", 500}, {"type", "candy"}}})}};
                     },
                     "", 48,
                     [](const Outcome& o) {
                         EXPECT_EQ(o.settings["layer"]["tree_count"], 13) << o.log;
                         ASSERT_TRUE(o.settings["buddy_house"].is_array()) << o.settings.dump();
                         EXPECT_EQ(o.settings["buddy_house"].size(), 1u);
                         EXPECT_EQ(o.settings["forest_mining"]["list"][0]["x"], 1000 - 257);
                     }});
    playAll(cases);
}

// The drum's taps reach the buddies and the goals: level-10 buddies dance to it and every fifth
// tap each drops candies that fly to the balance, and each tap counts for the drum's
// achievement. The same meadow left alone keeps its candies.
TEST(Seams, DrumTapsMakeGrownBuddiesDanceAndDropCandies) {
    auto crew = [](Json& s, Json&) {
        s["buddys"] = Json::array({{{"color", "orange"}, {"level", 10}, {"current_exp", 0}},
                                   {{"color", "orange"}, {"level", 10}, {"current_exp", 0}}});
        s["layer"]["tree_cur"] = {{"xp", 0}, {"type", "s1"}, {"mainers", Json::array()}};
    };
    std::string taps;
    for (int i = 0; i < 15; ++i) taps += tap(5000 + i * 300, 640, 960);
    const auto outcomes = playAll(
        {{"the drum tapped 15 times", crew, taps, 14,
          [](const Outcome& o) {
              EXPECT_EQ(number(o.settings, {"achievement", "touch_drum", "value"}), 15) << o.log;
          }},
         {"the drum left alone", crew, "", 14}});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_GT(owned(outcomes[0].inventory, "candys"), owned(outcomes[1].inventory, "candys"))
        << "the dancers' candies were credited";
}

// A buddy fed past level 4 changes its looks and earns the ether of a level-up.
TEST(Seams, ABuddyFedAcrossALookStageAddsEther) {
    // The food button of the bottom bar, then the first item of its strip.
    const std::string buy =
        "6000 touch began 261 1040\n6050 touch ended 261 1040\n"
        "7000 touch began 409 930\n7050 touch ended 409 930\n";
    playAll(
        {{"a level-4 buddy fed",
          [](Json& s, Json&) {
              s["buddys"] = Json::array({{{"color", "orange"}, {"level", 4}, {"current_exp", 0}}});
          },
          buy, 90,
          [](const Outcome& o) {
              const Json& b = o.settings["buddys"];
              ASSERT_TRUE(b.is_array() && b.size() == 1) << o.settings.dump();
              ASSERT_GT(b[0].value("level", 0), 4) << "the buddy ate\n" << o.log;
              EXPECT_EQ(number(o.settings, {"forceegg", "ether"}), 5);
          }}});
}

// The first hatch of an egg kind queues the share post of its new buddy type, which shows the
// buddy whole; a kind hatched before queues nothing.
TEST(Seams, TheFirstHatchOfAKindQueuesItsSharePost) {
    struct Hatch {
        const char* what;
        const char* type;
        bool post;
    };
    std::vector<Case> cases;
    for (const Hatch& h : {Hatch{"a first pink buddy", "pok2", true},
                           Hatch{"an orange buddy, its egg seen", "pok1", false}}) {
        std::string taps;
        for (int i = 0; i < 6; ++i) taps += tap(5000 + i * 400, 444, 495);
        cases.push_back({h.what,
                         [h](Json& s, Json&) {
                             s["eggs"] = Json::array({{{"x", 16}, {"y", 12}, {"egg", h.type}}});
                             s["new_egg"] = {{"egg_1a", true}};
                         },
                         taps, 10,
                         [h](const Outcome& o) {
                             ASSERT_EQ(o.settings["buddys"].size(), 1u) << "it hatched\n" << o.log;
                             EXPECT_EQ(queued(o, "newPok"), h.post) << o.log;
                             // The share window's new buddy wears nothing: every part of it
                             // has its picture.
                             EXPECT_EQ(o.log.find("Error creating image"), std::string::npos)
                                 << o.log;
                         }});
    }
    playAll(cases);
}

// The forest's grown trees and houses of a non-candy kind pay their reward through the tree's
// reward flights once their cycle is full: a skip-time booster a tap on each of three trees, one
// per pip on a tap on the house.
TEST(Seams, TheForestPaysItsNonCandyRewardsIntoTheInventory) {
    auto grown = [](int n, const char* type, int second) {
        Json last = Json::array();
        for (int i = 0; i < n; ++i)
            last.push_back({{"tree", {{"type", "s1"}, {"xp", 1}}},
                            {"second", second},
                            {"buddy", {{"type", type}, {"level", 10}}}});
        return last;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"three forest trees tapped",
         [grown](Json& s, Json&) {
             // A free-green tree's cycle is 48 hours.
             s["layer"]["lasttree"] = grown(3, "pokfree1", 200000);
         },
         towardsTheForest(5000, 3) + tap(8000, 140, 520) + tap(8300, 397, 370) +
             tap(8600, 654, 520),
         11, [](const Outcome& o) { EXPECT_EQ(owned(o.inventory, "skip_time"), 3) << o.log; }});
    cases.push_back(
        {"a forest house of two pips tapped",
         [grown](Json& s, Json&) {
             s["layer"]["tree_count"] = 12;
             s["layer"]["lasttree"] = grown(9, "pok1", 0);
             s["buddy_house"] = Json::array({{{"color", "free_green"}, {"type", 1}}});
             s["buddy_to_tree"] = {
                 {"free_green", {{"used", 0}, {"noused", 2}, {"second", 200000}}}};
         },
         towardsTheForest(5000, 8) + tap(11000, 414, 700), 14,
         [](const Outcome& o) { EXPECT_EQ(owned(o.inventory, "skip_time"), 2) << o.log; }});
    playAll(cases);
}

// The shop's booster tab shows the time left of a running timed booster on its row: white digits
// under the auto-cook row's text while it runs, nothing there while it does not.
TEST(Seams, TheShopShowsTheTimeLeftOfARunningBooster) {
    // The shop button of the bottom bar, then the shop's booster tab.
    const std::string openTab = tap(6000, 139, 1040) + tap(7000, 567, 178);
    auto whiteInTimeLine = [](const Outcome& o) {
        const testpng::Png shot(o.shot.string());
        int white = 0;
        for (int y = 888; y <= 915; ++y)
            for (int x = 250; x <= 350; ++x) {
                const auto c = shot.at(x, y);
                white += c[0] > 230 && c[1] > 230 && c[2] > 230;
            }
        return white;
    };
    const auto outcomes =
        playAll({{"the auto-cook runs an hour more",
                  [](Json&, Json& inv) { inv["autopovar"] = running(kClock + 3600); }, openTab, 9},
                 {"no booster runs", nullptr, openTab, 9}});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_GT(whiteInTimeLine(outcomes[0]), 40) << "the time left is written";
    EXPECT_EQ(whiteInTimeLine(outcomes[1]), 0);
}

// A buddy dragged onto the gift box at the field's default scroll dances on it and, 3 s later,
// queues the box's reward window. The box shows 30 s into the run while a rewarded advert is
// loaded; the run is deterministic, so the box and the buddy stand where they stood in a probe
// of the same save.
TEST(Seams, ABuddyDraggedOntoTheGiftBoxOpensIt) {
    playAll(
        {{"a buddy dropped on the box",
          [](Json& s, Json&) {
              s["buddys"] = Json::array({{{"color", "orange"}, {"level", 5}, {"current_exp", 0}}});
          },
          drag(34000, {572, 690}, {315, 380}, 600, 60), 40,
          [](const Outcome& o) { EXPECT_TRUE(queued(o, "boxrew")) << o.log; }}});
}

// The idle hint that leads a grown buddy onto the gift box: the drag its hand shows, made as a
// player makes it, opens the box. A first run of the save finds the hand's drag; the second,
// the same run up to there, makes it.
TEST(Seams, TheHintsDragOfABuddyOntoTheGiftBoxOpensIt) {
    // Five buddies, no candies for an egg or a food, and today's daily reward taken: no earlier
    // hint comes.
    const auto grown = [](Json& s, Json& inv) {
        // The tree grows long: it takes no buddy meanwhile.
        growingTree(s, "orange", "pok1");
        s["layer"]["tree_cur"]["growtree"]["time"] = 600;
        const Json grownBuddy = {{"color", "orange"}, {"level", 10}, {"current_exp", 0}};
        for (int i = 0; i < 4; ++i) s["buddys"].push_back(grownBuddy);
        s["dailyreward"] = {{"lastday", "123"}};
        inv["candys"] = {{"value", "0"}};
    };
    const auto probe = playAll({{"the hint shown", grown, "", 60}});
    ASSERT_EQ(probe.size(), 1u);
    // The box shows 30 s in; the hint that follows is the drag to it ("hand <ms>: <label> drag
    // X0 Y0 X1 Y1").
    struct {
        int at = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    } toBox;
    std::istringstream in(probe[0].log);
    for (std::string line; std::getline(in, line) && !toBox.at;) {
        std::istringstream w(line);
        std::string hand, colon, label, kind;
        int ms = 0;
        if (w >> hand >> ms >> colon >> label >> kind && hand == "hand" && kind == "drag" &&
            ms > 30000 && w >> toBox.x0 >> toBox.y0 >> toBox.x1 >> toBox.y1)
            toBox.at = ms;
    }
    ASSERT_GT(toBox.at, 0) << probe[0].log;
    const int at = toBox.at + 700;
    playAll(
        {{"the hint's drag made", grown, drag(at, {toBox.x0, toBox.y0}, {toBox.x1, toBox.y1}, 600),
          at / 1000 + 8, [](const Outcome& o) {
              EXPECT_TRUE(queued(o, "boxrew")) << "the box opens\n" << o.log;
          }}});
}

// The gift box's reward window with a ticket held: "use a ticket" spends the ticket and pays the
// box at once, and no advert comes on screen.
TEST(Seams, TheGiftBoxsTicketButtonSpendsATicketAndPlaysNoAdvert) {
    playAll(
        {{"a buddy dropped on the box, then the ticket tapped",
          [](Json& s, Json& inv) {
              s["buddys"] = Json::array({{{"color", "orange"}, {"level", 5}, {"current_exp", 0}}});
              inv["skipads"] = {{"value", 1}};
          },
          // The window opens about 3 s after the drop; its ticket button is the lowest.
          drag(34000, {572, 690}, {315, 380}, 600, 60) + tap(42000, 384, 943), 46,
          [](const Outcome& o) {
              ASSERT_TRUE(queued(o, "boxrew")) << o.log;
              EXPECT_EQ(owned(o.inventory, "skipads"), 0) << o.log;
              EXPECT_EQ(occurrences(o.log, "adverts: the advert is on screen"), 0u) << o.log;
              EXPECT_GT(owned(o.inventory, "rubies"), 7) << "the box paid in full";
          }}});
}

// The bottom bar's boosters button opens its strip when no booster is held: the strip's pieces
// stand over the meadow above the bar, where the run that does not tap shows the meadow.
TEST(Seams, TheBoostersButtonOpensItsStripWithNoBoosterHeld) {
    const auto outcomes = playAll({{"the boosters button tapped", nullptr, tap(6000, 629, 1040), 8},
                                   {"nothing tapped", nullptr, "", 8}});
    ASSERT_EQ(outcomes.size(), 2u);
    const testpng::Png tapped(outcomes[0].shot.string()), still(outcomes[1].shot.string());
    ASSERT_TRUE(tapped.ok() && still.ok());
    int changed = 0;
    for (int y = 860; y < 980; y += 2)
        for (int x = 0; x < 768; x += 2) {
            const auto a = tapped.at(x, y), b = still.at(x, y);
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
        }
    EXPECT_GT(changed, 768 * 120 / 4 / 10) << "a tenth of the band above the bar";
}

// The gift box's reward window without a ticket: "Watch a video" plays a rewarded advert, which
// holds the game while it shows and, played to its end, pays more than "No, thanks"; both leave
// the window queue empty and free.
TEST(Seams, TheGiftBoxsVideoPaysMoreThanNoThanksAndLetsTheGameGoOn) {
    auto dropped = [](Json& s, Json&) {
        s["buddys"] = Json::array({{{"color", "orange"}, {"level", 5}, {"current_exp", 0}}});
    };
    // The window opens about 3 s after the drop: "No, thanks" above "Watch a video".
    const std::string drop = drag(34000, {572, 690}, {315, 380}, 600, 60);
    const auto outcomes = playAll({{"no, thanks", dropped, drop + tap(40000, 384, 763), 50},
                                   {"the video", dropped, drop + tap(40000, 384, 883), 50}});
    ASSERT_EQ(outcomes.size(), 2u);
    const auto candies = [](const Outcome& o) {
        return std::stod(o.inventory["candys"]["value"].get<std::string>());
    };
    // How many windows the queue held at its last heartbeat.
    const auto lastQueueLength = [](const std::string& log) {
        std::istringstream in(log);
        std::string line;
        int last = -1;
        while (std::getline(in, line))
            if (const auto length = heartbeatLength(line)) last = *length;
        return last;
    };
    for (const auto& o : outcomes) {
        ASSERT_TRUE(queued(o, "boxrew")) << o.log;
        EXPECT_EQ(lastQueueLength(o.log), 0) << o.log;
    }
    EXPECT_EQ(occurrences(outcomes[0].log, "adverts: playbackBegan"), 0u) << outcomes[0].log;
    EXPECT_EQ(occurrences(outcomes[1].log, "adverts: playbackEnded rewardedVideo"), 1u)
        << outcomes[1].log;
    EXPECT_EQ(occurrences(outcomes[1].log, "adverts: closed rewardedVideo"), 1u);
    EXPECT_GT(candies(outcomes[1]), candies(outcomes[0]));
}

// The main menu's social row, for a player not logged in, reaches the social client's login:
// the headless game has no network, so the client says so and the leaderboard stays shut.
TEST(Seams, TheMenusSocialRowAsksTheSocialClientToLogIn) {
    playAll({{"the settings button, then the social row", nullptr,
              tap(6000, 128, 35) + tap(7500, 384, 802), 12, [](const Outcome& o) {
                  EXPECT_TRUE(queued(o, "mainmenu")) << o.log;
                  EXPECT_EQ(occurrences(o.log, "ALERT: OOPS! | Please, connect to internet!"), 1u)
                      << o.log;
                  EXPECT_FALSE(queued(o, "fb_friends")) << o.log;
              }}});
}
