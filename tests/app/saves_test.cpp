// The save files through the real game: what a player's restart finds after damage, unreadable
// files, a folder that cannot be written, and a second game on the same folder.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/io/json.h"
#include "game/controlfiles.h"
#include "game_run.h"

extern char** environ;

namespace {

using eng::Json;
using gamerun::runGame;

const std::string kSalt = "play-test-salt-0123456789abcdef0123456789abcdef0123456789abcdef01";

std::string read(const std::filesystem::path& p) { return eng::readText(p).value_or(""); }

Json decode(const std::filesystem::path& p) {
    auto r = ql::readDigestedJson(read(p), kSalt);
    return r.value ? *r.value : Json();
}

int keptAside(const std::filesystem::path& docs, const std::string& prefix) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(docs))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}

// A documents folder with its own digest salt and a player's save files.
std::filesystem::path preparedDocs(const std::filesystem::path& dir) {
    auto docs = dir / "documents";
    std::filesystem::create_directories(docs);
    EXPECT_TRUE(eng::writeFileAtomic(docs / "config.json", Json{{"digestSalt", kSalt}}.dump()));
    const Json inventory = {{"candys", {{"value", "123456789"}}},
                            {"rubies", {{"value", 77}}},
                            {"egg_1a", {{"value", true}}},
                            {"food_3", {{"value", true}}}};
    EXPECT_TRUE(
        eng::writeFileAtomic(docs / "dovevedid.json", ql::withDigest(inventory.dump(), kSalt)));
    EXPECT_TRUE(eng::writeFileAtomic(docs / "settings.json",
                                     Json{{"score", 5}, {"start_count", 3}}.dump()));
    return docs;
}

// Start, damage the inventory, remove the settings backup, restart: the inventory comes back
// from its own backup, and the log says it was a restore of one file.
TEST(GameSaves, ADamagedInventoryComesBackFromItsOwnBackupWithoutTheSettingsBackup) {
    const auto dir = gamerun::freshDir();
    const auto docs = preparedDocs(dir);
    // Five seconds reach the loading scene, which refreshes the backups.
    auto first = runGame(dir, {"--seconds", "5", "--documents", docs.string()});
    ASSERT_EQ(first.status, 0) << first.log;
    ASSERT_EQ(decode(docs / "dovevedidcopy.json")["candys"]["value"], "123456789");
    ASSERT_TRUE(std::filesystem::exists(docs / ql::controlfiles::generationFilename));

    const std::string damaged = "0000" + read(docs / "dovevedid.json").substr(4);
    ASSERT_TRUE(eng::writeFileAtomic(docs / "dovevedid.json", damaged));
    std::filesystem::remove(docs / "settingscopy.json");

    auto again = runGame(dir, {"--seconds", "5", "--documents", docs.string()});
    EXPECT_EQ(again.status, 0) << again.log;
    const Json inv = decode(docs / "dovevedid.json");
    EXPECT_EQ(inv["candys"]["value"], "123456789") << again.log;
    EXPECT_EQ(inv["rubies"]["value"], 77);
    EXPECT_EQ(inv["food_3"]["value"], true);
    EXPECT_TRUE(
        again.says("mixed restore: \"dovevedid.json\" comes back from "
                   "\"dovevedidcopy.json\" alone"));
    EXPECT_TRUE(again.says("\"settingscopy.json\" is missing"));
    EXPECT_FALSE(again.says("ALERT:")) << "a restore needs no alert";
    // The settings went on as they were (3 starts, then two more), and the damaged text is kept.
    EXPECT_EQ(decode(docs / "settings.json")["start_count"], 5);
    EXPECT_EQ(keptAside(docs, "dovevedid.bad."), 1);
    // Both good again, so this run's loading scene made a whole pair of backups.
    EXPECT_EQ(decode(docs / "settingscopy.json")["start_count"], 5);
}

TEST(GameSaves, AnUnreadableSaveFileIsLeftAsItIsAndTheRunEndsNonZero) {
    const auto dir = gamerun::freshDir();
    const auto docs = preparedDocs(dir);
    std::filesystem::remove(docs / "settings.json");
    std::filesystem::create_directories(docs / "settings.json" / "inside");
    const std::string inventory = read(docs / "dovevedid.json");

    auto run = runGame(dir, {"--seconds", "5", "--documents", docs.string()});
    EXPECT_EQ(run.status, 1) << run.log;
    EXPECT_TRUE(run.says("ALERT: Error | Your saved game could not be read."));
    EXPECT_EQ(run.lines("ERROR:"), 1) << run.log;
    EXPECT_TRUE(run.says("ran without saving and left it as it was"));
    EXPECT_TRUE(std::filesystem::is_directory(docs / "settings.json" / "inside"));
    EXPECT_EQ(read(docs / "dovevedid.json"), inventory);
    EXPECT_FALSE(std::filesystem::exists(docs / "dovevedidcopy.json"));
}

TEST(GameSaves, SavesThatCannotBeWrittenEndNonZeroWithOneClearMessage) {
    const auto dir = gamerun::freshDir();
    const auto docs = dir / "documents";
    ASSERT_TRUE(eng::writeFileAtomic(docs, "not a folder"));
    auto run = runGame(dir, {"--seconds", "1", "--documents", docs.string()});
    EXPECT_EQ(run.status, 1) << run.log;
    EXPECT_EQ(run.lines("ERROR:"), 1) << run.log;
    EXPECT_TRUE(run.says("ERROR: the game could not be saved in"));
    EXPECT_TRUE(run.says("(it is a file, not a folder)"));
    EXPECT_EQ(read(docs), "not a folder");
}

TEST(GameSaves, ASecondGameOnOneDocumentsFolderSaysSoAndExitsNonZero) {
    const auto dir = gamerun::freshDir();
    const auto docs = preparedDocs(dir);
    // The first game runs in real time until it is told to stop.
    const std::string firstLog = (dir / "first.txt").string();
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, firstLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&io, 1, 2);
    const std::string docsArg = docs.string();
    const char* argv[] = {QL_QUELLORN_BIN, "--headless", "--documents", docsArg.c_str(), nullptr};
    pid_t first = -1;
    ASSERT_EQ(posix_spawn(&first, QL_QUELLORN_BIN, &io, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&io);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read(firstLog).find("start-up: 16") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    auto second = runGame(dir, {"--seconds", "1", "--documents", docs.string()});
    ::kill(first, SIGTERM);  // saves and exits
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_EQ(second.status, 3) << second.log;
    EXPECT_TRUE(second.says("ERROR: Quellorn is already running with the documents folder"));
    EXPECT_FALSE(second.says("start-up:")) << "the second game touched nothing";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << read(firstLog);
    EXPECT_EQ(decode(docs / "settings.json")["start_count"], 4);  // only the first one counted

    // Once the first has gone the folder is free again.
    auto later = runGame(dir, {"--seconds", "1", "--documents", docs.string()});
    EXPECT_EQ(later.status, 0) << later.log;
}

}  // namespace
