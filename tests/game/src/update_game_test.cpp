/*
 * Checks the migration that brings stored settings and the inventory from layout "3.0" up to
 * "3.4". Some tests call one step directly, others go through checkVersions, which picks the steps
 * from the stored version and returns the new one. The steps change the settings object and the
 * inventory in place, so a test first fills both, then runs the migration, then reads them back. A
 * fake catalogue replaces the game data and the random draw, which makes every result repeatable.
 */
#include "game/src/update_game.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "support/savefiles_fixture.h"

namespace {

using eng::Json;
using savestest::kSalt;

// A small catalogue: kind k may be followed by k + 1 and k + 6 (wrapping at
// 24); the random draw takes the last choice; pokN is of colour "colourN".
struct FakeCatalogue {
    // One entry per setDataMap call, in call order: the record's number and the buddy drawn for
    // it.
    std::vector<std::pair<int, std::optional<std::string>>> maps;
    int draws = 0;

    // Both terms stay within 1 to 24: kind 23 gives 24 and 5, kind 24 gives 1 and 6.
    static std::vector<int> links(int k) { return {k % 24 + 1, (k + 5) % 24 + 1}; }

    // Two of the callbacks capture this, so the FakeCatalogue must stay in place and outlive the
    // update_game that receives them.
    ql::update_game::Catalogue make() {
        ql::update_game::Catalogue c;
        c.fonesAfter = links;
        c.getRandomOpenBuddy = [] { return std::optional<std::string>("pok2"); };
        c.setDataMap = [this](int n, std::optional<std::string> b) {
            maps.emplace_back(n, std::move(b));
        };
        // "pok3" gives "colour3"; a name without the "pok" prefix has no colour.
        c.colorOf = [](const std::string& t) -> std::optional<std::string> {
            if (t.rfind("pok", 0) != 0) return std::nullopt;
            return "colour" + t.substr(3);
        };
        // Pairs of item name and type. Step "3.3" keeps the "open" ones in the inventory and drops
        // the others, so the list holds both sorts.
        c.eggs = [] {
            return std::vector<std::pair<std::string, std::string>>{
                {"egg_1a", "open"}, {"egg_2a", "open"}, {"egg_v1", "vip"}, {"free_egg_1", "other"}};
        };
        c.random = [this](int n) {
            ++draws;
            return n;
        };
        return c;
    }
};

// Members are built in declaration order, so update has to stay last: its initialiser uses the
// three above it. Tests fill or even replace settings after construction, and the steps still see
// the change.
struct Migration {
    Json settings = Json::object();
    ql::inventory inv{savestest::freshDir(), kSalt};
    FakeCatalogue cat;
    ql::update_game update{settings, inv, cat.make()};
};

// A stored version names the last layout already reached, so "3.2" runs only "3.3" and "3.4". An
// unlisted, empty or absent version runs no step, yet "3.4" is still returned.
TEST(UpdateGame, RunsEveryStepAfterTheStoredVersion) {
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::string> steps;
    } cases[] = {
        {"3.0", {"3.1", "3.2", "3.3", "3.4"}},
        {"3.1", {"3.2", "3.3", "3.4"}},
        {"3.2", {"3.3", "3.4"}},
        {"3.3", {"3.4"}},
        {"3.4", {}},
        {"2.9", {}},
        {"", {}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("absent"));
        Migration m;
        m.settings["layer"] = ql::globdata::defaultLayer();
        eng::ScopedLogCapture log;
        EXPECT_EQ(m.update.checkVersions(c.stored), "3.4");
        std::vector<std::string> ran;
        for (const auto& line : log.lines()) {
            // The steps that ran are known only from this log text; the rest of the line is the
            // version. Rewording the message in the migration breaks this test.
            const std::string mark = "migrating the settings to ";
            if (auto at = line.find(mark); at != std::string::npos)
                ran.push_back(line.substr(at + mark.size()));
        }
        EXPECT_EQ(ran, c.steps);
        // Only a migration through "3.3" touches the inventory.
        EXPECT_EQ(m.inv.getItemValue("skipads") != nullptr,
                  std::find(c.steps.begin(), c.steps.end(), "3.3") != c.steps.end());
    }
}

TEST(UpdateGame, Step31RebuildsTheBackgroundLists) {
    struct Case {
        // A double, so that the division by 9 below keeps its fraction for ceil to round up.
        double trees;
        // Left empty where the exact list is not compared: 100 trees go beyond the fixed list, and
        // for -20 the length check already demands no zones.
        std::vector<int> placed;
        std::size_t queued;
    } cases[] = {
        {3, {1}, 4},
        {5, {1}, 4},
        {14, {1, 8}, 4},
        {32, {1, 8, 13, 17}, 4},
        {50, {1, 8, 13, 17, 14, 23}, 4},
        {100, {}, 4},
        {-20, {}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trees);
        Migration m;
        m.settings["layer"] = {{"tree_count", c.trees}};
        m.update.update_3_1();
        const auto placed = m.settings["list_tpfones"].get<std::vector<int>>();
        const auto queue = m.settings["next_fones"].get<std::vector<int>>();
        // One zone per started group of nine, shifted by four: 5 trees give 9/9 = 1, 14 give 18/9
        // = 2, 100 give 104/9, rounded up to 12. For -20 the result is negative and max holds it
        // at 0.
        const std::size_t zones =
            static_cast<std::size_t>(std::max(0.0, std::ceil((c.trees + 4) / 9)));
        ASSERT_EQ(placed.size(), zones);
        ASSERT_EQ(queue.size(), c.queued);
        // The fixed list first, shared by both; after it every kind may follow the one before.
        std::vector<int> all = placed;
        // Placed zones and queue form one sequence, so the queue goes on where the placed list
        // stops. With 32 trees the four placed are 1, 8, 13, 17 and the queue starts with 14, 23;
        // its other two entries follow the links.
        all.insert(all.end(), queue.begin(), queue.end());
        const std::vector<int> fixed{1, 8, 13, 17, 14, 23};
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i < fixed.size()) {
                EXPECT_EQ(all[i], fixed[i]) << i;
            } else {
                auto l = FakeCatalogue::links(all[i - 1]);
                EXPECT_NE(std::find(l.begin(), l.end(), all[i]), l.end()) << i;
            }
        }
        if (!c.placed.empty()) {
            EXPECT_EQ(placed, c.placed);
        }
    }
}

// The step queues four kinds, while an ordinary load fills the queue up to five. The fifth, 23,
// therefore appears only when the migrated file is loaded again.
TEST(UpdateGame, Step31ThenTheNextLoadCompletesTheQueue) {
    auto docs = savestest::freshDir();
    {
        savestest::Launch first(docs);
        first.gd->settings["versus_game"] = "3.0";
        first.gd->settings["layer"]["tree_count"] = 5;
        first.gd->save();
    }
    savestest::Launch launch(docs);
    FakeCatalogue cat;
    ql::update_game update(launch.gd->settings, *launch.inv, cat.make());
    // The caller writes the returned version back; the save below then carries "3.4" to the next
    // launch.
    launch.gd->settings["versus_game"] =
        update.checkVersions(eng::getString(launch.gd->settings, "versus_game"));
    EXPECT_EQ(launch.gd->settings["list_tpfones"], Json::parse("[1]"));
    EXPECT_EQ(launch.gd->settings["next_fones"], Json::parse("[8,13,17,14]"));
    EXPECT_EQ(launch.gd->settings["versus_game"], "3.4");
    launch.gd->save();

    savestest::Launch next(docs);
    EXPECT_EQ(next.gd->settings["next_fones"], Json::parse("[8,13,17,14,23]"));
    EXPECT_EQ(next.gd->settings["versus_game"], "3.4");
}

TEST(UpdateGame, Step31SurvivesOddTreeCounts) {
    // A string, a null, a huge number and an object: whatever stands in for the count, the step
    // must still leave a bounded list and a queue of four.
    for (const Json& count : {Json("5"), Json(), Json(1e300), Json::object()}) {
        SCOPED_TRACE(count.dump());
        Migration m;
        m.settings["layer"] = {{"tree_count", count}};
        eng::ScopedLogCapture log;
        m.update.update_3_1();
        EXPECT_LE(m.settings["list_tpfones"].size(), 1001u);
        EXPECT_EQ(m.settings["next_fones"].size(), 4u);
    }
    // An absurd count is held to the most trees a game can grow, in the record too.
    Migration m;
    m.settings["layer"] = {{"tree_count", 1e300}};
    eng::ScopedLogCapture log;
    m.update.update_3_1();
    // 9000 trees give 9004/9, rounded up to 1001 zones, which is where the limit on the list comes
    // from.
    EXPECT_EQ(m.settings["layer"]["tree_count"], 9000);
    EXPECT_EQ(m.settings["list_tpfones"].size(), 1001u);
    EXPECT_TRUE(log.contains("tree_count 1e+300 is out of range"));
    Migration bare;  // no layer at all
    log.clear();
    bare.update.update_3_1();
    EXPECT_EQ(bare.settings["list_tpfones"], Json::parse("[1]"));
    EXPECT_TRUE(log.contains("3 trees are assumed"));
}

// Records are numbered by position in list_tpfones, not by kind: 1, 8, 13 become records 1, 2, 3.
TEST(UpdateGame, Step32FillsTheMapAndRewritesAchievements) {
    Migration m;
    m.settings["list_tpfones"] = {1, 8, 13};
    m.settings["achievement"] = Json::parse(R"({"vip":{},"game":{
        "distance_2": true,
        "grow_buddys_10": {"old": 1},
        "__odd__word_3_": 0,
        "nolevel": 5,
        "a_b": 1
    }})");
    eng::ScopedLogCapture log;
    m.update.update_3_2();
    ASSERT_EQ(m.cat.maps.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(m.cat.maps[n - 1].first, n);
        EXPECT_EQ(m.cat.maps[n - 1].second, "pok2");
    }
    // A key splits into words and a trailing level, with empty pieces dropped, so "__odd__word_3_"
    // becomes "odd_word" at level 3. The tree number is 9 * level - 2: level 2 gives 16, level 10
    // gives 88. The old value is discarded, but an entry without a level keeps its own.
    const Json& game = m.settings["achievement"]["game"];
    EXPECT_EQ(game["distance_2"], Json::parse(R"({"id":"distance","level":2,"tree_number":16})"));
    EXPECT_EQ(game["grow_buddys_10"],
              Json::parse(R"({"id":"grow_buddys","level":10,"tree_number":88})"));
    EXPECT_EQ(game["__odd__word_3_"],
              Json::parse(R"({"id":"odd_word","level":3,"tree_number":25})"));
    EXPECT_EQ(game["nolevel"], 5);
    EXPECT_EQ(game["a_b"], 1);
    EXPECT_TRUE(log.contains("\"a_b\" has no level"));
}

TEST(UpdateGame, Step33ReshapesTreesHousesAndTheInventory) {
    Migration m;
    m.settings["layer"] = Json::parse(R"({
        "tree_count": 12,
        "lasttree": [
            5,
            {"tree": {"level": 4, "type": "s3"}, "buddy": {"type": "pok3"}},
            {"tree": {"xp": 2, "type": "s2"}, "second": 7}
        ],
        "tree_cur": {"level": 3, "type": "s2"}
    })");
    m.settings["buddy_to_tree"] = Json::parse(R"({
        "colour3": {"used": 0, "noused": 0},
        "colour1": {"used": 0, "noused": 0, "second": 9},
        "colour9": {"used": 0, "noused": 0},
        "colour6": {"used": 0, "noused": 0, "second": 3},
        "colour5": {"used": 1, "noused": 0},
        "colour7": {"noused": 0}
    })");
    m.settings["blocker"] = {{"current_phase", 4}, {"hp", 10}};
    m.inv.setItemValue("egg_1a", true);
    m.inv.setItemValue("egg_v1", true);
    m.inv.setItemValue("free_egg_1", true);
    m.inv.setItemValue("skipads", 9);
    m.update.update_3_3();

    // A bare number is the oldest row form: it becomes "second" beside a default tree and buddy.
    // In a full row, level 4 turns into xp 3, an existing xp stays as it is, and a missing
    // "second" becomes 0 where there is a buddy.
    const Json& rows = m.settings["layer"]["lasttree"];
    EXPECT_EQ(rows[0],
              Json::parse(R"({"tree":{"type":"s1","xp":1},"buddy":{"type":"pok1","level":10,
        "dress":{"glasses":false,"hat_1":false,"hat_2":false}},"second":5})"));
    EXPECT_EQ(rows[1]["tree"], Json::parse(R"({"xp":3,"type":"s3"})"));
    EXPECT_EQ(rows[1]["second"], 0);
    EXPECT_EQ(rows[2], Json::parse(R"({"tree":{"xp":2,"type":"s2"},"second":7})"));
    // The current tree loses its level and, unlike the grown rows, gets no xp for it.
    EXPECT_EQ(m.settings["layer"]["tree_cur"], Json::parse(R"({"type":"s2"})"));

    // Idle houses go unless a grown tree's buddy has their colour.
    EXPECT_EQ(m.settings["buddy_to_tree"], Json::parse(R"({
        "colour3": {"used": 0, "noused": 0, "second": 0},
        "colour1": {"used": 0, "noused": 0, "second": 9},
        "colour5": {"used": 1, "noused": 0, "second": 0},
        "colour7": {"noused": 0, "second": 0}
    })"));

    EXPECT_EQ(m.settings["blocker"]["current_phase"], 1);
    EXPECT_EQ(m.settings["blocker"]["hp"], 10);

    EXPECT_EQ(*m.inv.getItemValue("egg_1a"), true);
    EXPECT_EQ(m.inv.getItemValue("egg_v1"), nullptr);
    EXPECT_EQ(m.inv.getItemValue("free_egg_1"), nullptr);
    // The old amount 9 is overwritten, not added to.
    EXPECT_EQ(*m.inv.getItemValue("skipads"), 1);
    // None of these were in the inventory before; the step creates each with 0.
    for (const char* key : {"boost_berry", "free_pip", "skip_time", "boost_hat", "boost_seeker"}) {
        ASSERT_NE(m.inv.getItemValue(key), nullptr) << key;
        EXPECT_EQ(*m.inv.getItemValue(key), 0) << key;
    }
}

// Each record passes through all four steps. The final checks show that step "3.1" replaced a
// missing or wrongly typed list with an array and that step "3.3" still reached the inventory.
TEST(UpdateGame, OddShapesRunWithoutHarm) {
    const char* records[] = {
        R"({})",
        R"({"layer": 3, "achievement": [1], "buddy_to_tree": [1, 2], "blocker": true, "list_tpfones": {}})",
        R"({"layer": {"lasttree": {"a": 1}, "tree_cur": [1], "tree_count": "x"},
            "achievement": {"game": []}, "buddy_to_tree": {"c": 5, "d": {"used": "0", "noused": 0}}})",
        R"({"layer": {"lasttree": [{"tree": 1, "buddy": 2}, {"tree": {"level": "4"}, "buddy": {"type": 7}}]}})",
    };
    for (const char* text : records) {
        SCOPED_TRACE(text);
        Migration m;
        m.settings = Json::parse(text);
        eng::ScopedLogCapture quiet;
        EXPECT_EQ(m.update.checkVersions("3.0"), "3.4");
        EXPECT_TRUE(m.settings["list_tpfones"].is_array());
        EXPECT_EQ(*m.inv.getItemValue("skipads"), 1);
    }
}

}  // namespace
