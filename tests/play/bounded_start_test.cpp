// Saves that hold huge or out-of-range numbers through the real game: the start reaches the main
// scene with a bounded field (what is built is counted, not timed), each capped or refused value
// is logged once, and the saved values stay as they were. A signal during a slow start ends the
// game without writing.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "play.h"

using namespace playtest;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;
// What the field and the meadow are built for at most.
constexpr int kShownSlots = 4000;
constexpr int kMeadowCells = 30 * 32;

struct Field {
    int slots = -1, strips = -1, tiles = -1, signposts = -1, pieces = -1;
};

// The background module's account of what it built.
Field fieldOf(const std::string& log) {
    static const std::regex line(
        "fonecontrol: a field of (\\d+) slots: (\\d+) strips, (\\d+) pattern tiles, (\\d+) "
        "signposts, (\\d+) first-plan pieces");
    std::smatch m;
    if (!std::regex_search(log, m, line)) return {};
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
}

eng::Json buddies(int n) {
    eng::Json list = eng::Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"color", "orange"}, {"level", 1}, {"current_exp", 0}});
    return list;
}

}  // namespace

// Each case edits a first run's settings; the game must reach its main scene with the field within
// its caps, log each capped or refused value exactly once, and keep the value in the file.
TEST(BoundedStart, HugeAndOutOfRangeSavedValuesReachTheMainSceneWithBoundedWork) {
    struct Case {
        const char* name;
        std::function<void(eng::Json&)> edit;
        const char* logged;  // the one line the capped or refused value gives
        std::function<void(const eng::Json&)> kept;
        bool intro = false;  // the value reads as a new player's: the intro waits for a tap
    };
    const Case cases[] = {
        {"a billion trees", [](eng::Json& s) { s["layer"]["tree_count"] = 1e9; },
         "fonecontrol: the field of 4000003 slots is drawn for its last 4000",
         [](const eng::Json& s) { EXPECT_EQ(s["layer"]["tree_count"], 1e9); }},
        {"2,010 buddies", [](eng::Json& s) { s["buddys"] = buddies(2010); },
         "buddies: 2010 saved buddies, more than the 960 cells of the meadow",
         [](const eng::Json& s) { EXPECT_EQ(s["buddys"].size(), 2010u); }},
        {"2,010 eggs",
         [](eng::Json& s) {
             eng::Json eggs = eng::Json::array();
             for (int i = 0; i < 2010; ++i) eggs.push_back({{"x", 16}, {"y", 25}, {"egg", "pok1"}});
             s["eggs"] = eggs;
         },
         "eggs: 2010 saved in \"eggs\", more than the 960 cells",
         [](const eng::Json& s) { EXPECT_EQ(s["eggs"].size(), 2010u); }},
        {"a tree count beyond any number", [](eng::Json& s) { s["layer"]["tree_count"] = 1e300; },
         "WARNING: save: settings.layer.tree_count holds 1e+300",
         [](const eng::Json& s) { EXPECT_EQ(s["layer"]["tree_count"], 1e300); }},
        {"a negative tree count", [](eng::Json& s) { s["layer"]["tree_count"] = -7; },
         "WARNING: save: settings.layer.tree_count holds -7",
         [](const eng::Json& s) { EXPECT_EQ(s["layer"]["tree_count"], -7); }},
        {"a tutorial step beyond any number",
         [](eng::Json& s) { s["training"]["numberTrain"] = 1e300; },
         "WARNING: save: settings.training.numberTrain holds 1e+300",
         [](const eng::Json& s) { EXPECT_EQ(s["training"]["numberTrain"], 1e300); }, true},
        {"a background kind beyond any number", [](eng::Json& s) { s["list_tpfones"] = {1e300}; },
         "WARNING: save: settings.list_tpfones holds 1e+300",
         [](const eng::Json& s) { EXPECT_EQ(s["list_tpfones"].back(), 1e300); }},
        {"a growing tree's stage beyond any number",
         [](eng::Json& s) {
             s["layer"]["tree_cur"] = {
                 {"type", "s1"}, {"xp", 1e300}, {"mainers", eng::Json::array()}};
         },
         "WARNING: save: settings.layer.tree_cur.xp holds 1e+300",
         // The tree plays on from the first stage, and saves the stage it has.
         [](const eng::Json& s) { EXPECT_EQ(s["layer"]["tree_cur"]["xp"], 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir();
        const auto docs = dir / "documents";
        pastTutorial(dir, docs, kClock, c.edit);
        if (testing::Test::HasFatalFailure()) return;
        Game game(docs, dir / "log.txt",
                  {"--clock", std::to_string(kClock + 60), "--seconds", "8"});
        ASSERT_TRUE(game.started());
        const int status = game.wait();
        const std::string log = game.log();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
        EXPECT_NE(log.find("yasli: session start"), std::string::npos) << "the main scene ran";
        EXPECT_EQ(occurrences(log, c.logged), 1u) << log;

        const Field f = fieldOf(log);
        ASSERT_GE(f.slots, 0) << log;
        EXPECT_LE(f.strips, 13);
        EXPECT_LE(f.tiles, kShownSlots);
        EXPECT_LE(f.signposts, kShownSlots / 5);
        // A first-plan piece widens its row by at least 100 units; the row spans the shown slots.
        EXPECT_LE(f.pieces, 2 * 257 * (kShownSlots + 3) / 100 + 8);
        EXPECT_LE(occurrences(log, "buddies: saved buddy"), size_t(kMeadowCells));

        // What the game wrote back keeps the saved value as it was.
        const eng::Json after = readJson(docs / "settings.json");
        ASSERT_TRUE(after.is_object());
        c.kept(after);
    }
}

// A settings file of the largest size the game reads makes a slow start; SIGTERM during it ends the
// game, and both save files and their backups are left byte for byte as they were.
TEST(BoundedStart, SigtermDuringASlowStartEndsTheGameAndWritesNothing) {
    const auto dir = freshDir();
    const auto docs = dir / "documents";
    pastTutorial(dir, docs, kClock, [](eng::Json& s) {
        // Close to the 8 MiB the game reads, in many small numbers: long to decode, and
        // decoded more than once (the file check, the settings load).
        s["tree_evol_five"] = {{"filler", std::vector<int>(3'400'000, 1)}};
    });
    if (testing::Test::HasFatalFailure()) return;
    std::filesystem::copy_file(docs / "settings.json", docs / "settingscopy.json");
    auto snapshot = [&] {
        std::vector<std::string> out;
        for (const char* f :
             {"settings.json", "settingscopy.json", "dovevedid.json", "dovevedidcopy.json"})
            out.push_back(eng::readText(docs / f).value_or("(missing)"));
        return out;
    };
    const auto before = snapshot();

    Game game(docs, dir / "log.txt", {"--clock", std::to_string(kClock + 60), "--seconds", "60"});
    ASSERT_TRUE(game.started());
    // The signal goes as soon as the save-file check begins.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (game.log().find("start-up: 4 ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_NE(game.log().find("start-up: 4 "), std::string::npos) << game.log();
    game.signal(SIGTERM);

    // Generous: the game ends at its next step, long before its 60 s of play.
    int status = 0;
    ASSERT_TRUE(game.waitFor(std::chrono::seconds(60), status)) << "still running:\n" << game.log();
    const std::string log = game.log();
    EXPECT_TRUE(WIFEXITED(status)) << log;
    EXPECT_NE(log.find("stopped by a signal"), std::string::npos) << log;
    EXPECT_EQ(log.find("yasli: session start"), std::string::npos) << log;
    EXPECT_EQ(snapshot(), before) << "the files stay as they were";
}
