// What the real game writes and leaves at the edges of its save files: a record near the size the
// game reads, a save that would pass it, a config.json that cannot be read, a signal before the
// session start, and wall-clock time the game did not run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "play.h"

using namespace playtest;
using namespace std::chrono_literals;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;
const std::string kSalt = "save-limits-salt-0123456789abcdef0123456789abcdef0123456789abcdef";

// A first run's files past the tutorial, then edited by `edit`; the backups go (they would not
// match the edited file). The documents folder's config gives the deployment salt.
void prepare(
    const std::filesystem::path& dir, const std::filesystem::path& docs,
    const std::function<void(eng::Json&)>& edit = [](eng::Json&) {}) {
    std::filesystem::create_directories(docs);
    ASSERT_TRUE(eng::writeFileAtomic(
        docs / "config.json",
        eng::Json{{"digestSalt", kSalt}, {"serverPassword", "hunter2-secret"}}.dump()));
    ASSERT_NO_FATAL_FAILURE(pastTutorial(dir, docs, kClock, edit));
    std::filesystem::remove(docs / "dovevedidcopy.json");
}

// Every regular file of the folder but its config, by name.
std::map<std::string, std::string> snapshot(const std::filesystem::path& docs) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(docs)) {
        const std::string name = e.path().filename().string();
        if (name == "config.json" || !e.is_regular_file()) continue;
        out[name] = eng::readText(e.path()).value_or("(unreadable)");
    }
    return out;
}

std::optional<eng::Json> save(const std::filesystem::path& file) {
    auto text = eng::readText(file);
    if (!text) return std::nullopt;
    return ql::readDigestedJson(*text, kSalt, file.filename().string()).value;
}

int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Waits until the log holds `fragment` (at least `times` times); false after `limit`.
bool waitForLog(const Game& game, const std::string& fragment, std::chrono::seconds limit,
                size_t times = 1) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (occurrences(game.log(), fragment) < times) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace

// A settings file edited to hold 250,000 buddies reads within the limit but would pass it
// indented: the game plays on it, its saves (the load's, the autosave with the backups, the exit)
// stay within what it reads, and the next start loads it instead of starting a new game.
TEST(SaveLimits, ARecordTooLargeOnlyIndentedIsPlayedOnAndLoadsAgain) {
    const auto dir = freshDir();
    const auto docs = dir / "documents";
    int64_t starts = 0;
    prepare(dir, docs, [&](eng::Json& s) {
        s["buddys"] = eng::Json::array();
        for (int i = 0; i < 250'000; ++i) s["buddys"].push_back({{"color", "red"}, {"level", 1}});
        starts = s.value("start_count", 0);
    });
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_LT(std::filesystem::file_size(docs / "settings.json"), ql::kMostSaveBytes);

    // Past the autosave at 30 s, which refreshes the backups from what it wrote.
    Game first(docs, dir / "first-play.txt",
               {"--clock", std::to_string(kClock + 60), "--seconds", "40"});
    ASSERT_TRUE(first.started());
    EXPECT_EQ(exitStatus(first.wait()), 0) << first.log();
    const std::string log = first.log();
    EXPECT_NE(log.find("yasli: session start"), std::string::npos) << log;
    EXPECT_NE(log.find("it is written without indents"), std::string::npos) << log;
    EXPECT_EQ(log.find("the save is refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("too large"), std::string::npos) << log;
    for (const char* f : {"settings.json", "settingscopy.json"}) {
        SCOPED_TRACE(f);
        EXPECT_LE(std::filesystem::file_size(docs / f), ql::kMostSaveBytes);
        auto s = save(docs / f);
        ASSERT_TRUE(s);
        EXPECT_EQ((*s)["buddys"].size(), 250'000u) << "the buddies beyond the cap stay";
    }

    Game again(docs, dir / "second-play.txt",
               {"--clock", std::to_string(kClock + 120), "--seconds", "5"});
    ASSERT_TRUE(again.started());
    EXPECT_EQ(exitStatus(again.wait()), 0) << again.log();
    EXPECT_EQ(again.log().find("too large"), std::string::npos) << again.log();
    EXPECT_EQ(again.log().find("is bad"), std::string::npos) << again.log();
    auto s = save(docs / "settings.json");
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)["start_count"], starts + 2) << "not a new game";
    EXPECT_EQ((*s)["training"]["trainComplete"], true);
}

// A settings file within the limit whose numbers the game can only write longer (1e5 becomes
// 100000.0) makes every save of the run pass the limit: each is refused before anything is
// replaced, logged once, the run ends non-zero, and the last good pair is left byte for byte.
TEST(SaveLimits, ASaveThatWouldPassTheLimitLeavesTheLastGoodPair) {
    const auto dir = freshDir();
    const auto docs = dir / "documents";
    prepare(dir, docs);
    if (testing::Test::HasFatalFailure()) return;
    {
        std::string text = eng::readText(docs / "settings.json").value_or("");
        ASSERT_EQ(text.back(), '}');
        text.pop_back();
        text += ",\"tree_evol_five\":{\"filler\":[1e5";
        for (int i = 1; i < 2'000'000; ++i) text += ",1e5";
        text += "]}}";
        ASSERT_LT(text.size(), ql::kMostSaveBytes);
        ASSERT_TRUE(eng::writeFileAtomic(docs / "settings.json", text));
    }
    const auto before = snapshot(docs);

    Game game(docs, dir / "play.txt", {"--clock", std::to_string(kClock + 60), "--seconds", "40"});
    ASSERT_TRUE(game.started());
    EXPECT_EQ(exitStatus(game.wait()), 1) << game.log();
    const std::string log = game.log();
    EXPECT_NE(log.find("yasli: session start"), std::string::npos) << "the game was played";
    EXPECT_EQ(occurrences(log, "the save is refused: settings.json would be"), 1u) << log;
    EXPECT_NE(log.find("ERROR: the game could not be saved"), std::string::npos) << log;
    auto after = snapshot(docs);
    for (const char* f : {"settings.json", "dovevedid.json"}) {
        SCOPED_TRACE(f);
        // Compared whole, not printed: the texts are megabytes long.
        EXPECT_TRUE(after[f] == before.at(f)) << "the save file stays as it was";
        // The loading scene's refresh copies the good pair it found, nothing else.
        const std::string copy = std::string(f).replace(std::string(f).size() - 5, 5, "copy.json");
        if (after.count(copy)) {
            EXPECT_TRUE(after[copy] == before.at(f));
        }
    }
    EXPECT_TRUE(save(docs / "dovevedid.json"));
    EXPECT_TRUE(save(docs / "settings.json"));
}

// The deployment's config.json cannot be read: the game says so (where a syntax error is, never
// the text, which holds the password), exits with 4 and leaves every file of the documents folder
// as it was: the inventory signed with the deployment's salt is not set aside as damaged.
TEST(SaveLimits, AConfigThatCannotBeReadStopsTheGameAndLeavesEveryFile) {
    const auto dir = freshDir();
    const auto docs = dir / "documents";
    prepare(dir, docs);
    if (testing::Test::HasFatalFailure()) return;
    // A first play makes the backups, so the folder holds all a player's files.
    {
        Game play(docs, dir / "play.txt",
                  {"--clock", std::to_string(kClock + 60), "--seconds", "5"});
        ASSERT_TRUE(play.started());
        ASSERT_EQ(exitStatus(play.wait()), 0) << play.log();
        ASSERT_TRUE(std::filesystem::exists(docs / "dovevedidcopy.json"));
    }
    const auto config = docs / "config.json";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"a syntax error after the password",
         [&] {
             ASSERT_TRUE(eng::writeFileAtomic(
                 config, "{\n  \"digestSalt\": \"" + kSalt +
                             "\",\n  \"serverPassword\": \"hunter2-secret\" x\n}"));
         },
         "not valid JSON at line 3, column"},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(config.c_str(), 0600), 0); }, "is not a regular file"},
        {"more than 1 MiB",
         [&] {
             ASSERT_TRUE(eng::writeFileAtomic(
                 config, "{\"digestSalt\": \"" + kSalt + "\"" + std::string(2 << 20, ' ') + "}"));
         },
         "is larger than 1048576 bytes"},
        {"a salt that is not a text",
         [&] { ASSERT_TRUE(eng::writeFileAtomic(config, R"({"digestSalt": 12})")); },
         "\"digestSalt\" is not a text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(config);
        c.make();
        const auto before = snapshot(docs);
        Game game(docs, dir / "bad-config.txt",
                  {"--clock", std::to_string(kClock + 600), "--seconds", "5"});
        ASSERT_TRUE(game.started());
        EXPECT_EQ(exitStatus(game.wait()), 4) << game.log();
        const std::string log = game.log();
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
        EXPECT_NE(log.find("the game does not start"), std::string::npos) << log;
        EXPECT_EQ(log.find("secret"), std::string::npos) << log;
        EXPECT_EQ(log.find("start-up:"), std::string::npos) << log;
        EXPECT_EQ(snapshot(docs), before);
    }
    // Mended, the same files play on: nothing was lost.
    std::filesystem::remove(config);
    ASSERT_TRUE(eng::writeFileAtomic(config, eng::Json{{"digestSalt", kSalt}}.dump()));
    Game mended(docs, dir / "mended.txt",
                {"--clock", std::to_string(kClock + 900), "--seconds", "5"});
    ASSERT_TRUE(mended.started());
    EXPECT_EQ(exitStatus(mended.wait()), 0) << mended.log();
    EXPECT_EQ(mended.log().find("is bad"), std::string::npos) << mended.log();
    EXPECT_EQ(mended.log().find("ALERT"), std::string::npos) << mended.log();
}

// A signal after the settings load but before the main scene's session start: the load's own
// save (the start counted, the defaults merged) stays, and the log names what was written rather
// than saying the files were left as they were.
TEST(SaveLimits, ASignalBeforeTheSessionStartSaysWhatTheStartWrote) {
    const auto dir = freshDir();
    const auto docs = dir / "documents";
    prepare(dir, docs);
    if (testing::Test::HasFatalFailure()) return;
    const auto starts = readJson(docs / "settings.json").value("start_count", 0);

    // In real time, so the loading scene takes its seconds.
    Game game(docs, dir / "play.txt", {"--clock", std::to_string(kClock + 60)});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(waitForLog(game, "start-up: 16", 60s)) << game.log();
    game.signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(game.waitFor(60s, status)) << game.log();
    const std::string log = game.log();
    EXPECT_EQ(exitStatus(status), 0) << log;
    EXPECT_EQ(log.find("yasli: session start"), std::string::npos) << log;
    EXPECT_EQ(log.find("left as they were"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped by a signal before the game began; nothing of play is saved, only "
                       "what the start had written: dovevedid.json and settings.json"),
              std::string::npos)
        << log;
    auto s = save(docs / "settings.json");
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)["start_count"], starts + 1) << "the load's own save";
}

// The game stopped for seconds (SIGSTOP, as a machine asleep) in real time: on its return it
// does not run the gap frame by frame; it suspends at its last frame (and saves), resumes, and
// the main scene counts the gap as time away.
TEST(WallClock, AStoppedGameResumesWithTheGapAsTimeAwayInsteadOfReplayingIt) {
    const auto dir = freshDir();
    const auto docs = dir / "documents";
    prepare(dir, docs);
    if (testing::Test::HasFatalFailure()) return;

    Game game(docs, dir / "play.txt", {"--clock", std::to_string(kClock + 60)});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(waitForLog(game, "yasli: session start, ", 60s)) << game.log();
    std::this_thread::sleep_for(2500ms);
    // A machine loaded enough to hold one frame past a second makes a resume of its own: the
    // stop's is the one that counts about 6 s away.
    static const std::regex away(R"(yasli: session start, (\d+) s away)");
    auto longestAway = [&] {
        const std::string log = game.log();
        int most = -1;
        for (std::sregex_iterator it(log.begin(), log.end(), away), end; it != end; ++it)
            most = std::max(most, std::stoi((*it)[1]));
        return most;
    };
    game.stop();
    const int beatsBefore = heartbeats(game.log());
    std::this_thread::sleep_for(6s);
    game.signal(SIGCONT);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (longestAway() < 5 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    const int beatsAfter = heartbeats(game.log());
    const int counted = longestAway();
    game.signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(game.waitFor(60s, status)) << game.log();
    const std::string log = game.log();
    EXPECT_EQ(exitStatus(status), 0) << log;
    EXPECT_NE(log.find("the wall clock ran "), std::string::npos) << log;
    EXPECT_GE(counted, 5) << log;
    EXPECT_LE(counted, 8) << log;
    // The 6 s were not played: no burst of the game's 2 s heartbeats on its return.
    EXPECT_LE(beatsAfter - beatsBefore, 1) << log;
}
