// The real game killed at exact instants of a save and of a reward's claim, then started again:
// whatever the instant, each reward is paid at most once, and one that was not paid can still be
// claimed. The game kills itself where QL_KILL_AT says (engine/io/commit.h): at the named points
// of the save's commit (before its mark, before, between and after the two renames), right after
// a claim's mark is set, at those points of the first save after a claim, and a few frames after a
// claim right after a save made in that frame (as an autosave, a suspend or an exit would). Each
// case is a test of its own, so CTest runs them side by side.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "game/config.h"
#include "game/controlfiles.h"
#include "game/globdata.h"
#include "play.h"

using namespace playtest;

namespace {

using eng::Json;

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

const char* const kCommitPoints[] = {"commit:before-mark", "commit:before-renames",
                                     "commit:between-renames", "commit:after-renames"};

// A player past the tutorial with the given inventory entries and settings fields.
void writeSaves(const std::filesystem::path& docs, const Json& items, const Json& fields) {
    std::filesystem::create_directories(docs);
    Json inventory = {{"candys", {{"value", "1000"}}},
                      {"rubies", {{"value", 7}}},
                      {"skipads", {{"value", 2}}},
                      {"egg_1a", {{"value", true}}},
                      {"food_1", {{"value", true}}}};
    for (const auto& [k, v] : items.items()) inventory[k] = {{"value", v}};
    ASSERT_TRUE(eng::writeFileAtomic(docs / "dovevedid.json",
                                     ql::withDigest(inventory.dump(), ql::config().digestSalt)));
    Json settings = {
        {"start_count", 5},
        {"score", 0},
        {"training", {{"trainComplete", true}, {"numberTrain", 11}}},
        {"eggs", Json::array()},
        {"buddys", Json::array({{{"color", "orange"}, {"level", 1}, {"current_exp", 0}}})}};
    for (const auto& [k, v] : fields.items()) settings[k] = v;
    ASSERT_TRUE(eng::writeFileAtomic(docs / "settings.json", settings.dump()));
}

// One reward: how a save holds it before the claim, the touches that claim it, and the check
// that the saves, after the last run, hold it paid exactly once.
struct Source {
    const char* name;  // the claim's kill point is "claim:" + name
    Json items, fields;
    std::function<std::string()> script;  // the claim's touches, the same in every run
    // Given the settings after the kill and the restart, and those of the same two runs never
    // killed; each holds the inventory's record under "inventory" too.
    std::function<void(const Json& settings, const Json& plainSettings)> paidOnce;
    // Seconds from the first run's start to the run after.
    int againAfter = 120;
};

std::vector<Source> sources() {
    std::vector<Source> out;
    // A mini blocker being dismantled when the game was left: it finishes 2 s into the run and
    // pays ether (20 for two entries) and its record goes.
    out.push_back(
        {"miniblock",
         Json::object(),
         {{"miniblock",
           Json::array({{{"pos", 6},
                         {"number", 1},
                         {"quest", Json::array({{{"color", "orange"}}, {{"color", "orange"}}})},
                         {"timeparse", 2}}})}},
         [] { return std::string(); },
         [](const Json&, const Json& s) {
             const Json* force = eng::getObject(s, "forceegg");
             ASSERT_TRUE(force) << s.dump();
             EXPECT_EQ(force->value("ether", Json()), Json(20)) << "paid exactly once";
             const Json* list = s.contains("miniblock") ? &s["miniblock"] : nullptr;
             EXPECT_TRUE(!list || list->empty()) << "the paid blocker is gone";
         }});
    // A big blocker whose clearing was cut short by a stop: it is cleared 1 s or so into the run,
    // pays its ether, marks its zone's reward and counts the sun tree as grown.
    {
        Json layer = ql::globdata::defaultLayer();
        layer["tree_cur"] = {{"xp", 4}, {"type", "s0"}, {"mainers", Json::array()}};
        out.push_back(
            {"blocker",
             Json::object(),
             {{"training",
               {{"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}}},
              {"blocker", {{"current_phase", 2}, {"healpoints", {0, 0}}}},
              {"layer", layer}},
             [] { return std::string(); },
             [](const Json& s, const Json& plain) {
                 auto summary = [](const Json& r) {
                     const Json* force = eng::getObject(r, "forceegg");
                     const Json* l = eng::getObject(r, "layer");
                     const Json* map = eng::getObject(r, "map");
                     return Json{
                         {"ether", force ? force->value("ether", Json()) : Json()},
                         {"trees", l ? l->value("tree_count", Json()) : Json()},
                         {"grown", l && l->contains("lasttree") ? (*l)["lasttree"].size() : 0},
                         {"blocker", r.contains("blocker") && !r["blocker"].is_null()},
                         {"zones", map ? map->value("reward_after_blocker", Json()) : Json()}};
                 };
                 EXPECT_EQ(summary(s), summary(plain)) << "paid as a run never killed, once";
                 EXPECT_EQ(summary(s)["trees"], Json(4));
                 EXPECT_FALSE(summary(s)["blocker"].get<bool>());
             }});
    }
    // The VIP bonus of one day, due since yesterday: its window opens about 9 s into the run and
    // its button pays 180 rubies (in flight to the counter for a while) and 5 tickets.
    out.push_back(
        {"vip",
         Json::object(),
         {{"training",
           {{"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}}},
          {"subscribe", {{"reward_day", 122}, {"reward_date", "2024-05-01"}}}},
         [] { return std::string("10000 touch began 384 828\n10060 touch ended 384 828\n"); },
         [](const Json& s, const Json& plain) {
             auto summary = [](const Json& r) {
                 const Json& inv = r["inventory"];
                 const Json* rubies = eng::getObject(inv, "rubies");
                 const Json* tickets = eng::getObject(inv, "skipads");
                 const Json* sub = eng::getObject(r, "subscribe");
                 return Json{{"rubies", rubies ? rubies->value("value", Json()) : Json()},
                             {"skipads", tickets ? tickets->value("value", Json()) : Json()},
                             {"claimed", sub ? sub->value("reward_date", Json()) : Json()}};
             };
             EXPECT_EQ(summary(s), summary(plain)) << "paid as a run never killed, once";
             EXPECT_EQ(summary(s)["rubies"], Json(7 + 180));
             EXPECT_EQ(summary(s)["claimed"], Json("2024-05-02"));
         }});
    // A tree a second from grown: it finishes, counts as grown and pays its ether.
    {
        Json layer = ql::globdata::defaultLayer();
        layer["tree_cur"] = {{"xp", 0},
                             {"type", "s1"},
                             {"mainers", Json::array()},
                             {"growtree", {{"curtime", 0}, {"tick", 1}, {"time", 1}, {"exp", 1}}}};
        out.push_back(
            {"tree",
             Json::object(),
             {{"training",
               {{"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}}},
              {"layer", layer}},
             [] { return std::string(); },
             [](const Json& s, const Json& plain) {
                 auto summary = [](const Json& r) {
                     const Json* force = eng::getObject(r, "forceegg");
                     const Json* l = eng::getObject(r, "layer");
                     return Json{{"ether", force ? force->value("ether", Json()) : Json()},
                                 {"trees", l ? l->value("tree_count", Json()) : Json()},
                                 {"score", r.value("score", Json())}};
                 };
                 EXPECT_EQ(summary(s), summary(plain)) << "paid as a run never killed, once";
                 EXPECT_EQ(summary(s)["trees"], Json(4));
             }});
    }
    // The calendar's first day, never claimed: its button opens the calendar 8 s into the run and
    // its collect button pays the day's candies and moves the calendar on a day.
    out.push_back(
        {"daily", Json::object(), Json::object(),
         [] {
             return std::string(
                 "8000 touch began 638 35\n8060 touch ended 638 35\n"
                 "10000 touch began 384 895\n10060 touch ended 384 895\n");
         },
         [](const Json& s, const Json& plain) {
             auto summary = [](const Json& r) {
                 const Json& inv = r["inventory"];
                 const Json* candys = eng::getObject(inv, "candys");
                 const Json* daily = eng::getObject(r, "dailyreward");
                 return Json{{"candys", candys ? candys->value("value", Json()) : Json()},
                             {"day", daily ? daily->value("day", Json()) : Json()},
                             {"lastday", daily ? daily->value("lastday", Json()) : Json()}};
             };
             EXPECT_EQ(summary(s), summary(plain)) << "paid as a run never killed, once";
             EXPECT_EQ(summary(s)["day"], Json(1));
             EXPECT_NE(summary(s)["candys"], Json("1000")) << "the day's candies are paid";
         }});
    // A free-time box waited out, its cloth already owned: its icon opens it 8 s into the run and
    // its claim button gives 100 rubies (in flight for a while) and takes the box away.
    out.push_back(
        {"freetimebox",
         {{"cloth_rare_1", true}},
         // Today's VIP bonus is taken, so its window does not come up under the same touches.
         {{"freetimebox", {{"active", true}, {"timelast", kClock - 30000}}},
          {"subscribe", {{"reward_day", 123}, {"reward_date", "2024-05-02"}}}},
         [] {
             return std::string(
                 "8000 touch began 624 140\n8060 touch ended 624 140\n"
                 "10000 touch began 384 830\n10060 touch ended 384 830\n");
         },
         [](const Json& s, const Json& plain) {
             auto summary = [](const Json& r) {
                 const Json& inv = r["inventory"];
                 const Json* rubies = eng::getObject(inv, "rubies");
                 const Json* box = eng::getObject(r, "freetimebox");
                 return Json{{"entries", inv.size()},
                             {"rubies", rubies ? rubies->value("value", Json()) : Json()},
                             {"active", box ? box->value("active", false) : false}};
             };
             EXPECT_EQ(summary(s), summary(plain)) << "paid as a run never killed, once";
             EXPECT_FALSE(summary(s)["active"].get<bool>()) << "the claimed box is gone";
             EXPECT_EQ(summary(s)["rubies"], Json(7 + 100)) << "paid exactly once";
         }});
    // Eight hours away with three buddies in the forest: the offline candies' window is up 12 s
    // into the run and its collect button pays the candies earned and empties the pool.
    out.push_back(
        {"offline",
         {{"day", {{"day", 2024 * 365 + 123}, {"sec", 1 * 3600}}}},
         {{"buddy_to_tree", {{"orange", {{"used", 3}, {"noused", 0}, {"second", 0}}}}},
          {"subscribe", {{"reward_day", 123}, {"reward_date", "2024-05-02"}}}},
         [] { return std::string("12000 touch began 384 703\n12060 touch ended 384 703\n"); },
         [](const Json& s, const Json& plain) {
             auto summary = [](const Json& r) {
                 const Json& inv = r["inventory"];
                 const Json* candys = eng::getObject(inv, "candys");
                 return Json{{"candys", candys ? candys->value("value", Json()) : Json()},
                             {"pool", r.value("candy_for_lack_of", Json())}};
             };
             EXPECT_EQ(summary(s), summary(plain)) << "paid as a run never killed, once";
             EXPECT_EQ(summary(s)["pool"], Json("0")) << "the pool is emptied";
             EXPECT_NE(summary(s)["candys"], Json("1000")) << "the candies are paid";
         },
         // Within the minute, so a run after a lost claim earns no more time away.
         20});
    // An achievement reached and not claimed (a cloth opened, not yet the next level): the side
    // menu's cup opens the list 9 s into the run and the row's claim button pays 3 rubies and moves
    // it a level on.
    out.push_back(
        {"achievement",
         Json::object(),
         {{"training",
           {{"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}}},
          {"achievement", {{"open_dress", {{"level", 1}, {"value", 1}}}}},
          {"subscribe", {{"reward_day", 123}, {"reward_date", "2024-05-02"}}}},
         [] {
             return std::string(
                 "8000 touch began 143 143\n8060 touch ended 143 143\n"
                 "9000 touch began 144 358\n9060 touch ended 144 358\n"
                 "11000 touch began 570 473\n11060 touch ended 570 473\n");
         },
         [](const Json& s, const Json& plain) {
             auto summary = [](const Json& r) {
                 const Json& inv = r["inventory"];
                 const Json* rubies = eng::getObject(inv, "rubies");
                 const Json* a = eng::getObject(r, "achievement");
                 const Json* dress = a ? eng::getObject(*a, "open_dress") : nullptr;
                 return Json{{"rubies", rubies ? rubies->value("value", Json()) : Json()},
                             {"level", dress ? dress->value("level", Json()) : Json()}};
             };
             EXPECT_EQ(summary(s), summary(plain)) << "paid as a run never killed, once";
             EXPECT_EQ(summary(s)["rubies"], Json(7 + 3));
             EXPECT_EQ(summary(s)["level"], Json(2));
         }});
    // Today's ruby mission done and not claimed: the side menu opens the missions 9 s into the
    // run, the row's claim opens its congratulation, whose button pays 25 rubies and marks the
    // mission complete.
    out.push_back(
        {"mission",
         Json::object(),
         {{"training",
           {{"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}}},
          {"missions",
           {{"last_update_quest_day", "123"},
            {"last_update_quest_date", "2024-05-02"},
            {"day_create_weekly_quest", "123"},
            {"date_create_weekly_quest", "2024-05-02"},
            {"daily",
             Json::array({{{"id", "give_ruby"}, {"current", 1000}, {"reward", "rubys"}},
                          {{"id", "quell_orns"}, {"current", 0}, {"reward", "candys"}},
                          {{"id", "open_giftbox"}, {"current", 0}, {"reward", "skipads"}}})},
            {"weekly", {{"id", "grow_buddys"}, {"current", 0}, {"reward", "free_egg_1"}}}}},
          {"subscribe", {{"reward_day", 123}, {"reward_date", "2024-05-02"}}}},
         [] {
             return std::string(
                 "8000 touch began 143 143\n8060 touch ended 143 143\n"
                 "9000 touch began 144 250\n9060 touch ended 144 250\n"
                 "11000 touch began 560 473\n11060 touch ended 560 473\n"
                 "13500 touch began 384 834\n13560 touch ended 384 834\n");
         },
         [](const Json& s, const Json& plain) {
             auto summary = [](const Json& r) {
                 const Json& inv = r["inventory"];
                 const Json* rubies = eng::getObject(inv, "rubies");
                 const Json* m = eng::getObject(r, "missions");
                 Json complete;
                 if (m && m->contains("daily") && (*m)["daily"].is_array())
                     for (const auto& rec : (*m)["daily"])
                         if (rec.value("id", "") == "give_ruby")
                             complete = rec.value("complete", Json());
                 return Json{{"rubies", rubies ? rubies->value("value", Json()) : Json()},
                             {"complete", complete}};
             };
             EXPECT_EQ(summary(s), summary(plain)) << "paid as a run never killed, once";
             EXPECT_EQ(summary(s)["rubies"], Json(7 + 25));
             EXPECT_EQ(summary(s)["complete"], Json(true));
         }});
    // A quest's chest left unopened: its window comes up at the start and the middle chest,
    // tapped 6 s into the run, grants its reward and clears the chest's mark.
    out.push_back(
        {"chest",
         Json::object(),
         {{"training",
           {{"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}}},
          {"showboxreward", true},
          {"subscribe", {{"reward_day", 123}, {"reward_date", "2024-05-02"}}}},
         [] { return std::string("6000 touch began 384 615\n6060 touch ended 384 615\n"); },
         [](const Json& s, const Json& plain) {
             auto summary = [](const Json& r) {
                 Json inv = r["inventory"];
                 inv.erase("day");
                 return Json{{"inventory", inv}, {"chest", r.value("showboxreward", Json())}};
             };
             EXPECT_EQ(summary(s), summary(plain)) << "paid as a run never killed, once";
             EXPECT_EQ(summary(s)["chest"], Json(false));
             const Json inv = summary(s)["inventory"];
             const Json unpaid = {{"rubies", {{"value", 7}}}, {"candys", {{"value", "1000"}}}};
             EXPECT_TRUE(inv.value("rubies", Json()) != unpaid["rubies"] ||
                         inv.value("candys", Json()) != unpaid["candys"])
                 << "the chest paid something";
         }});
    return out;
}

struct Case {
    std::string source;
    std::string kill;  // QL_KILL_AT
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const auto& s : sources()) {
        const std::string claim = std::string("claim:") + s.name;
        out.push_back({s.name, claim});
        for (const char* p : kCommitPoints) out.push_back({s.name, claim + ">" + p});
        // A sample of frames after the claim, each with a save in its frame.
        for (int frames : {0, 1, 4, 15, 40, 90})
            out.push_back({s.name, claim + "+" + std::to_string(frames) + "s"});
    }
    return out;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.kill; }

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n;
    for (char c : info.param.kill) {
        if (c == '+')
            n += "_plus_";
        else if (c == '>')
            n += "_then_";
        else
            n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return n;
}

class KillReward : public ::testing::TestWithParam<Case> {};

}  // namespace

// Killed at the case's instant, then started again on the same day and played to the end: the
// reward is in the saves exactly once, the commit left nothing behind, and both files load.
TEST_P(KillReward, PaysExactlyOnceWhereverTheKillFalls) {
    const Case& c = GetParam();
    const auto all = sources();
    const Source& src =
        *std::find_if(all.begin(), all.end(), [&](const Source& s) { return c.source == s.name; });
    const auto dir = freshDir();
    const auto script = dir / "claim.txt";
    std::ofstream(script) << src.script();
    // The first save after the claim is the autosave 30 s into the run; the run after is on the
    // same day.
    auto play = [&](const std::filesystem::path& docs, const std::string& kill) {
        {
            std::vector<std::string> env;
            if (!kill.empty()) env.push_back("QL_KILL_AT=" + kill);
            Game first(
                docs, docs.parent_path() / (docs.filename().string() + "-first.log"),
                {"--clock", std::to_string(kClock), "--seconds", "40", "--script", script.string()},
                env);
            ASSERT_TRUE(first.started());
            const int status = first.wait();
            if (!kill.empty()) {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    << "the kill point was never reached\n"
                    << first.log();
            } else {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.log();
            }
        }
        Game again(docs, docs.parent_path() / (docs.filename().string() + "-again.log"),
                   {"--clock", std::to_string(kClock + src.againAfter), "--seconds", "15",
                    "--script", script.string()});
        ASSERT_TRUE(again.started());
        const int status = again.wait();
        const std::string log = again.log();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
        EXPECT_EQ(log.find("is bad"), std::string::npos) << log;
    };
    const auto plain = dir / "plain";
    writeSaves(plain, src.items, src.fields);
    ASSERT_NO_FATAL_FAILURE(play(plain, ""));
    const auto docs = dir / "documents";
    writeSaves(docs, src.items, src.fields);
    ASSERT_NO_FATAL_FAILURE(play(docs, c.kill));

    EXPECT_FALSE(std::filesystem::exists(docs / ql::controlfiles::commitFilename));
    for (const char* f : {"dovevedid.json", "settings.json"})
        EXPECT_FALSE(std::filesystem::exists(docs / (std::string(f) + ".next"))) << f;
    const auto inventory = readSave(docs / "dovevedid.json");
    const auto settings = readSave(docs / "settings.json");
    auto plainSettings = readSave(plain / "settings.json");
    const auto plainInventory = readSave(plain / "dovevedid.json");
    ASSERT_TRUE(inventory && settings && plainSettings && plainInventory);
    Json got = *settings;
    got["inventory"] = *inventory;
    (*plainSettings)["inventory"] = *plainInventory;
    src.paidOnce(got, *plainSettings);
}

INSTANTIATE_TEST_SUITE_P(Sources, KillReward, ::testing::ValuesIn(cases()), caseName);

// The time away across a kill in the session start's save: eight hours away fill the offline
// pool from the forest's buddies once. Whichever instant of that save's commit the kill hits, the
// next start finishes or rolls back the pair, and the pool is the one of a run never killed: the
// time away is neither lost (the inventory's new day beside the old settings) nor paid twice.
class KillSessionStart : public ::testing::TestWithParam<const char*> {};

namespace {

void prepareAway(const std::filesystem::path& docs) {
    // 8 hours before the clock, by the inventory's day form.
    const Json day = {{"day", 2024 * 365 + 123}, {"sec", 1 * 3600}};
    writeSaves(docs, {{"day", day}},
               {{"buddy_to_tree", {{"orange", {{"used", 3}, {"noused", 0}, {"second", 0}}}}}});
}

std::string pool(const std::filesystem::path& docs) {
    auto s = readSave(docs / "settings.json");
    return s ? s->value("candy_for_lack_of", std::string("?")) : "missing";
}

}  // namespace

TEST_P(KillSessionStart, TheTimeAwayIsPaidOnce) {
    const std::string point = GetParam();
    const auto dir = freshDir();

    // The run never killed, for the pool it leaves.
    const auto plain = dir / "plain";
    prepareAway(plain);
    {
        Game g(plain, dir / "plain.log", {"--clock", std::to_string(kClock), "--seconds", "8"});
        ASSERT_TRUE(g.started());
        ASSERT_EQ(g.wait(), 0) << g.log();
    }
    const std::string expected = pool(plain);
    ASSERT_NE(expected, "0") << "the forest's buddies earn while away";

    const auto docs = dir / "documents";
    prepareAway(docs);
    {
        Game killed(docs, dir / "killed.log", {"--clock", std::to_string(kClock), "--seconds", "8"},
                    {"QL_KILL_AT=session:start>" + point});
        ASSERT_TRUE(killed.started());
        const int status = killed.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << killed.log();
    }
    std::string log;
    {
        // Within the minute: the run after adds no minute of its own.
        Game again(docs, dir / "again.log",
                   {"--clock", std::to_string(kClock + 20), "--seconds", "8"});
        ASSERT_TRUE(again.started());
        ASSERT_EQ(again.wait(), 0) << again.log();
        log = again.log();
    }
    const bool beforeMark = point == std::string("commit:before-mark");
    EXPECT_NE(log.find(beforeMark ? "cut off before its commit mark" : "was finished"),
              std::string::npos)
        << log;
    EXPECT_EQ(pool(docs), expected) << log;
    EXPECT_FALSE(std::filesystem::exists(docs / ql::controlfiles::commitFilename));
}

INSTANTIATE_TEST_SUITE_P(Points, KillSessionStart, ::testing::ValuesIn(kCommitPoints),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
