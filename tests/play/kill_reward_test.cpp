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
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

// A value of a record by a path of keys joined by '/': "[k=v]" picks the element of an array whose
// "k" is "v", and a last "#" gives the number of entries (0 when there is none). Null when the path
// leads nowhere.
Json at(const Json& record, std::string_view path) {
    const Json* r = &record;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view key = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (key == "#") return r->is_array() || r->is_object() ? Json(r->size()) : Json(0);
        const Json* next = nullptr;
        if (key.size() > 2 && key.front() == '[' && key.back() == ']') {
            const std::string_view pick = key.substr(1, key.size() - 2);
            const size_t eq = pick.find('=');
            if (r->is_array() && eq != std::string_view::npos)
                for (const auto& e : *r)
                    if (e.is_object() && e.value(std::string(pick.substr(0, eq)), Json()) ==
                                             Json(std::string(pick.substr(eq + 1))))
                        next = &e;
        } else if (r->is_object()) {
            if (auto it = r->find(std::string(key)); it != r->end()) next = &*it;
        }
        if (!next) return path == "#" ? Json(0) : Json();
        r = next;
    }
    return *r;
}

struct Tap {
    int at, x, y;
};

// One reward: how a save holds it before the claim, the taps that claim it (the same in every
// run), and what the saves show of it after the last run. Each path reads the settings, which also
// hold the inventory's record (without its "day") under "inventory".
struct Source {
    const char* name;
    const char* claim;  // the claim's kill point is "claim:" + claim
    Json items, fields;
    std::vector<Tap> taps;
    std::string moves;  // script lines before the taps: drags of the field
    // As in the same two runs never killed: paid once, not twice and not lost.
    std::vector<const char*> shows;
    Json exact = Json::object();   // path -> the value the paid reward leaves
    Json before = Json::object();  // path -> its value before the claim: one at least changes
    // Seconds from the first run's start to the run after.
    int againAfter = 120;
    // Frames after the claim, beside the common sample, where the reward's flight is landing:
    // part of it credited, the rest still in the air.
    std::vector<int> landing = {};
};

const Json kTrained = {
    {"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}};
// Today's VIP bonus taken, so its window does not come up under the touches of another reward.
const Json kVipTaken = {{"reward_day", 123}, {"reward_date", "2024-05-02"}};

// The tree a second from grown, grown by a buddy of `type` (none: no buddy's reward).
Json treeLayer(const char* type) {
    Json layer = ql::globdata::defaultLayer();
    layer["tree_cur"] = {{"xp", 0},
                         {"type", "s1"},
                         {"mainers", Json::array()},
                         {"growtree", {{"curtime", 0}, {"tick", 1}, {"time", 1}, {"exp", 1}}}};
    if (type) layer["tree_cur"]["mainers"].push_back({{"name", type}, {"level", 10}});
    return layer;
}

std::vector<Source> sources() {
    // Nine grown trees in the forest, and the field dragged towards it eight times.
    Json forestLayer = ql::globdata::defaultLayer();
    forestLayer["tree_count"] = 12;
    forestLayer["lasttree"] = Json::array();
    for (int i = 0; i < 9; ++i)
        forestLayer["lasttree"].push_back({{"tree", {{"type", "s1"}, {"xp", 1}}},
                                           {"second", 0},
                                           {"buddy", {{"type", "pok1"}, {"level", 10}}}});
    std::string towardsTheForest;
    for (int i = 0; i < 8; ++i)
        towardsTheForest += drag(5000 + i * 700, {100, 300}, {700, 300}, 0, 60);
    // One find on the forest's first eligible spot, rolled at the run's clock.
    auto forestFind = [](const char* type) {
        return Json{{"time", kClock},
                    {"list", Json::array({{{"x", 237}, {"y", 500}, {"type", type}}})}};
    };
    Json blockerLayer = ql::globdata::defaultLayer();
    blockerLayer["tree_cur"] = {{"xp", 4}, {"type", "s0"}, {"mainers", Json::array()}};
    return {
        // A mini blocker being dismantled when the game was left: it finishes 2 s into the run
        // and pays ether (20 for two entries) and its record goes.
        {.name = "miniblock",
         .claim = "miniblock",
         .fields = {{"miniblock", Json::array({{{"pos", 6},
                                                {"number", 1},
                                                {"quest", Json::array({{{"color", "orange"}},
                                                                       {{"color", "orange"}}})},
                                                {"timeparse", 2}}})}},
         .shows = {"forceegg/ether", "miniblock/#"},
         .exact = {{"forceegg/ether", 20}, {"miniblock/#", 0}}},
        // A big blocker whose clearing was cut short by a stop: it is cleared 1 s or so into the
        // run, pays its ether, marks its zone's reward and counts the sun tree as grown.
        {.name = "blocker",
         .claim = "blocker",
         .fields = {{"training", kTrained},
                    {"blocker", {{"current_phase", 2}, {"healpoints", {0, 0}}}},
                    {"layer", blockerLayer}},
         .shows = {"forceegg/ether", "layer/tree_count", "layer/lasttree/#", "blocker",
                   "map/reward_after_blocker"},
         .exact = {{"layer/tree_count", 4}, {"blocker", nullptr}}},
        // The VIP bonus of one day, due since yesterday: its window opens about 9 s into the run
        // and its button pays 180 rubies (in flight to the counter for a while) and 5 tickets.
        {.name = "vip",
         .claim = "vip",
         .fields = {{"training", kTrained},
                    {"subscribe", {{"reward_day", 122}, {"reward_date", "2024-05-01"}}}},
         .taps = {{10000, 384, 828}},
         .shows = {"inventory/rubies/value", "inventory/skipads/value", "subscribe/reward_date"},
         .exact = {{"inventory/rubies/value", 7 + 180}, {"subscribe/reward_date", "2024-05-02"}}},
        // A tree a second from grown: it finishes, counts as grown and pays its ether.
        {.name = "tree",
         .claim = "tree",
         .fields = {{"training", kTrained}, {"layer", treeLayer(nullptr)}},
         .shows = {"forceegg/ether", "layer/tree_count", "score"},
         .exact = {{"layer/tree_count", 4}}},
        // The same tree grown by a buddy whose trees pay ether: 10 for the tree, and half the
        // buddy's tree reward (100) as ether tokens flying to the bar for a second. Three open
        // egg kinds: the bar does not fill up.
        {.name = "tree_ether",
         .claim = "tree",
         .items = {{"egg_1b", true}, {"egg_1c", true}},
         .fields = {{"training", kTrained}, {"layer", treeLayer("pokvip2")}},
         .shows = {"forceegg/ether", "layer/tree_count"},
         .exact = {{"forceegg/ether", 10 + 100}, {"layer/tree_count", 4}},
         .landing = {120, 150}},
        // The same tree grown by a buddy whose trees pay seeds: three seed tokens fly to the
        // counter for a second; the next tree takes one.
        {.name = "tree_seeds",
         .claim = "tree",
         .fields = {{"training", kTrained}, {"layer", treeLayer("realegg_2")}},
         .shows = {"seedlings/count", "layer/tree_count"},
         .exact = {{"seedlings/count", 5 - 1 + 3}, {"layer/tree_count", 4}},
         .landing = {115, 125}},
        // The calendar's first day, never claimed: its button opens the calendar 8 s into the run
        // and its collect button pays the day's candies and moves the calendar on a day.
        {.name = "daily",
         .claim = "daily",
         .taps = {{8000, 638, 35}, {10000, 384, 895}},
         .shows = {"inventory/candys/value", "dailyreward/day", "dailyreward/lastday"},
         .exact = {{"dailyreward/day", 1}},
         .before = {{"inventory/candys/value", "1000"}}},
        // A free-time box waited out, its cloth already owned: its icon opens it 8 s into the run
        // and its claim button gives 100 rubies (in flight for a while) and takes the box away.
        {.name = "freetimebox",
         .claim = "freetimebox",
         .items = {{"cloth_rare_1", true}},
         .fields = {{"freetimebox", {{"active", true}, {"timelast", kClock - 30000}}},
                    {"subscribe", kVipTaken}},
         .taps = {{8000, 624, 140}, {10000, 384, 830}},
         .shows = {"inventory/#", "inventory/rubies/value", "freetimebox/active"},
         .exact = {{"inventory/rubies/value", 7 + 100}},
         .before = {{"freetimebox/active", true}}},
        // Eight hours away with three buddies in the forest: the offline candies' window is up
        // 12 s into the run and its collect button pays the candies earned and empties the pool.
        {.name = "offline",
         .claim = "offline",
         .items = {{"day", {{"day", 2024 * 365 + 123}, {"sec", 1 * 3600}}}},
         .fields = {{"buddy_to_tree", {{"orange", {{"used", 3}, {"noused", 0}, {"second", 0}}}}},
                    {"subscribe", kVipTaken}},
         .taps = {{12000, 384, 703}},
         .shows = {"inventory/candys/value", "candy_for_lack_of"},
         .exact = {{"candy_for_lack_of", "0"}},
         .before = {{"inventory/candys/value", "1000"}},
         // Within the minute, so a run after a lost claim earns no more time away.
         .againAfter = 20},
        // An achievement reached and not claimed (a cloth opened, not yet the next level): the
        // side menu's cup opens the list 9 s into the run and the row's claim button pays 3 rubies
        // and moves it a level on.
        {.name = "achievement",
         .claim = "achievement",
         .fields = {{"training", kTrained},
                    {"achievement", {{"open_dress", {{"level", 1}, {"value", 1}}}}},
                    {"subscribe", kVipTaken}},
         .taps = {{8000, 143, 143}, {9000, 144, 358}, {11000, 570, 473}},
         .shows = {"inventory/rubies/value", "achievement/open_dress/level"},
         .exact = {{"inventory/rubies/value", 7 + 3}, {"achievement/open_dress/level", 2}}},
        // Today's ruby mission done and not claimed: the side menu opens the missions 9 s into the
        // run, the row's claim opens its congratulation, whose button pays 25 rubies and marks the
        // mission complete.
        {.name = "mission",
         .claim = "mission",
         .fields =
             {{"training", kTrained},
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
              {"subscribe", kVipTaken}},
         .taps = {{8000, 143, 143}, {9000, 144, 250}, {11000, 560, 473}, {13500, 384, 834}},
         .shows = {"inventory/rubies/value", "missions/daily/[id=give_ruby]/complete"},
         .exact = {{"inventory/rubies/value", 7 + 25},
                   {"missions/daily/[id=give_ruby]/complete", true}}},
        // A forest house of two free-green buddies whose cycle is up: the field dragged to the
        // forest, the house tapped 11 s into the run; each buddy's skip-time booster is credited
        // as its flight starts, 200 ms apart.
        {.name = "house",
         .claim = "house",
         .fields = {{"training", kTrained},
                    {"layer", forestLayer},
                    {"buddy_house", Json::array({{{"color", "free_green"}, {"type", 1}}})},
                    {"buddy_to_tree",
                     {{"free_green", {{"used", 0}, {"noused", 2}, {"second", 200000}}}}},
                    {"subscribe", kVipTaken}},
         .taps = {{11000, 414, 700}},
         .moves = towardsTheForest,
         .shows = {"inventory/skip_time/value"},
         .exact = {{"inventory/skip_time/value", 2}},
         .landing = {12, 24}},
        // A ruby find in the forest's bushes, rolled this session (no new roll is due): the field
        // dragged to the forest, the find tapped 11 s into the run; two rubies fly to the counter.
        {.name = "find_ruby",
         .claim = "find",
         .fields = {{"training", kTrained},
                    {"layer", forestLayer},
                    {"forest_mining", forestFind("ruby")},
                    {"subscribe", kVipTaken}},
         .taps = {{11000, 362, 610}},
         .moves = towardsTheForest,
         .shows = {"inventory/rubies/value", "forest_mining"},
         .exact = {{"inventory/rubies/value", 7 + 2}, {"forest_mining/list/#", 0}},
         .landing = {2, 8}},
        // A candy find: 18 candies worth 0.6 of a tree's reward fly to the balance.
        {.name = "find_candy",
         .claim = "find",
         .fields = {{"training", kTrained},
                    {"layer", forestLayer},
                    {"forest_mining", forestFind("candy")},
                    {"subscribe", kVipTaken}},
         .taps = {{11000, 362, 610}},
         .moves = towardsTheForest,
         .shows = {"inventory/candys/value", "forest_mining"},
         .exact = {{"forest_mining/list/#", 0}},
         .before = {{"inventory/candys/value", "1000"}},
         .landing = {2, 8}},
        // No seed left for the next tree: the tree a second from grown finishes, the no-seeds
        // window comes up and its ticket button, tapped 8 s into the run, spends a skip-ads
        // ticket for two seeds that fly to the counter; the first one plants the next tree.
        {.name = "noseeds",
         .claim = "noseeds",
         .fields = {{"training", kTrained},
                    {"layer", treeLayer(nullptr)},
                    {"seedlings", {{"count", 0}}},
                    {"subscribe", kVipTaken}},
         .taps = {{8000, 384, 938}},
         .shows = {"inventory/skipads/value", "seedlings/count", "layer/tree_count"},
         .exact = {{"inventory/skipads/value", 2 - 1}},
         .landing = {30, 60}},
        // A quest's chest left unopened: its window comes up at the start and the middle chest,
        // tapped 6 s into the run, grants its reward and clears the chest's mark.
        {.name = "chest",
         .claim = "chest",
         .fields = {{"training", kTrained}, {"showboxreward", true}, {"subscribe", kVipTaken}},
         .taps = {{6000, 384, 615}},
         .shows = {"inventory", "showboxreward"},
         .exact = {{"showboxreward", false}},
         .before = {{"inventory/rubies/value", 7}, {"inventory/candys/value", "1000"}}},
    };
}

struct Case {
    std::string source;
    std::string kill;  // QL_KILL_AT
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const auto& s : sources()) {
        const std::string claim = std::string("claim:") + s.claim;
        out.push_back({s.name, claim});
        for (const char* p : kCommitPoints) out.push_back({s.name, claim + ">" + p});
        // A sample of frames after the claim, each with a save in its frame.
        std::vector<int> frames = {0, 1, 4, 15, 40, 90};
        frames.insert(frames.end(), s.landing.begin(), s.landing.end());
        for (int n : frames) out.push_back({s.name, claim + "+" + std::to_string(n) + "s"});
    }
    return out;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.source << " at " << c.kill; }

// The source, then its kill point without the claim's own name: "tree_ether_plus_15s".
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n = info.param.source;
    const std::string& kill = info.param.kill;
    for (size_t i = kill.find_first_of("+>"); i < kill.size(); ++i) {
        const char c = kill[i];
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
    {
        std::ofstream out(script);
        out << src.moves;
        for (const Tap& t : src.taps) out << tap(t.at, t.x, t.y);
    }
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
    // The settings with the inventory (its "day" is the session's clock, no reward) inside.
    auto saves = [](const std::filesystem::path& docs) -> std::optional<Json> {
        auto settings = readSave(docs / "settings.json");
        auto inventory = readSave(docs / "dovevedid.json");
        if (!settings || !inventory) return std::nullopt;
        inventory->erase("day");
        (*settings)["inventory"] = std::move(*inventory);
        return settings;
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
    const auto got = saves(docs), never = saves(plain);
    ASSERT_TRUE(got && never);
    for (const char* path : src.shows)
        EXPECT_EQ(at(*got, path), at(*never, path)) << path << ": as in a run never killed";
    for (const auto& [path, value] : src.exact.items())
        EXPECT_EQ(at(*got, path), value) << path << ": paid exactly once";
    if (!src.before.empty()) {
        bool claimed = false;
        for (const auto& [path, value] : src.before.items()) claimed |= at(*got, path) != value;
        EXPECT_TRUE(claimed) << "the reward was claimed: " << src.before.dump();
    }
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
