// A child process saves the settings and the inventory in a loop, as the
// autosave does, and is killed with SIGKILL at random moments. After every
// kill the next start must find both files good (or restore them from good
// backups), never older than the last save the child finished. A kill during a
// refresh of the backups can leave them of two generations: the generation mark
// must say so, and a restore must then never put the two together.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>

#include "engine/core/log.h"
#include "support/savefiles_fixture.h"

namespace {

using eng::Json;
using savestest::kSalt;
using Clock = std::chrono::steady_clock;

// A late-game amount of buddies, so a save takes a while to write.
void fillRecord(Json& settings, std::int64_t round) {
    Json buddys = Json::array();
    for (int i = 0; i < 150; ++i) {
        buddys.push_back(
            {{"type", "pok" + std::to_string(i % 23 + 1)},
             {"level", i % 10 + 1},
             {"x", (i * 37 + round) % 2000},
             {"y", i * 11 % 700},
             {"dress", {{"glasses", i % 4 == 0}, {"hat_1", false}, {"hat_2", i % 7 == 0}}}});
    }
    settings["buddys"] = std::move(buddys);
    settings["score"] = round;
}

// The child: one launch, then saves round after round until killed. It writes
// -1 to `out` when the launch is done, then each round's number once that
// round is on disk.
[[noreturn]] void saveForever(const std::filesystem::path& docs, int out) {
    eng::setLogSink([](std::string_view) {});
    savestest::Launch launch(docs);
    auto& s = launch.gd->settings;
    std::int64_t round = s["score"].is_number_integer() ? s["score"].get<std::int64_t>() : 0;
    const std::int64_t started = -1;
    if (::write(out, &started, sizeof started) != static_cast<ssize_t>(sizeof started)) _exit(4);
    for (int i = 0; i < 100000; ++i) {
        ++round;
        fillRecord(s, round);
        launch.inv->setItemValue("candys", std::to_string(round) + "000000000000");
        launch.inv->setItemValue("rubies", round);
        const bool ok = launch.gd->save() && launch.inv->saveItems();
        if (!ok) _exit(3);
        // The autosave refreshes the backups after a good save; every third
        // round here, which keeps a round short.
        if (round % 3 == 0) launch.control->refresh();
        if (::write(out, &round, sizeof round) != static_cast<ssize_t>(sizeof round)) _exit(4);
    }
    _exit(0);
}

// Reads one report of the child, waiting at most 20 s; false at its end.
bool readReport(int in, std::int64_t& value) {
    pollfd p{in, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return false;
    return ::read(in, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// The round a save text was written in: `score` of the settings, "rubies" of the inventory.
std::int64_t roundOf(const std::string& text, bool inventory) {
    const Json j = savestest::decode(text);
    const Json* v = nullptr;
    if (inventory) {
        const Json* entry = eng::getObject(j, "rubies");
        v = entry && entry->contains("value") ? &(*entry)["value"] : nullptr;
    } else if (j.is_object() && j.contains("score")) {
        v = &j["score"];
    }
    return v && v->is_number_integer() ? v->get<std::int64_t>() : -1;
}

// What became of the backups after one kill.
struct BackupCheck {
    bool mixed = false;   // the two backups are of different rounds
    std::string failure;  // empty when all is as it must be
};

// Checks the backups' generation mark against the rounds they hold, then damages the inventory
// in a copy of the folder and starts there: a restore takes both backups only when they are of
// one round, and otherwise restores the inventory alone and says so.
BackupCheck checkBackups(const std::filesystem::path& docs, const std::filesystem::path& scratch) {
    BackupCheck out;
    const std::string invBackup = savestest::read(docs / "dovevedidcopy.json");
    const std::string setBackup = savestest::read(docs / "settingscopy.json");
    if (invBackup.empty() || setBackup.empty()) return out;  // no refresh yet
    const auto invRound = roundOf(invBackup, true);
    const auto setRound = roundOf(setBackup, false);
    out.mixed = invRound != setRound;
    using Pair = ql::controlfiles::Pair;
    Pair pair;
    {
        eng::ScopedLogCapture quiet;
        pair = ql::controlfiles(docs, kSalt).backupPair();
    }
    if (pair == Pair::Unmarked) return {out.mixed, "the backups carry no generation mark"};
    if (out.mixed && pair == Pair::Matching)
        return {true, "backups of rounds " + std::to_string(invRound) + " and " +
                          std::to_string(setRound) + " are marked as one generation"};
    if (!out.mixed && pair == Pair::Mismatched)
        return {false, "backups of one round are marked as two generations"};

    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    for (const char* f : {"settings.json", "dovevedid.json", "settingscopy.json",
                          "dovevedidcopy.json", ql::controlfiles::generationFilename}) {
        if (std::filesystem::exists(docs / f)) std::filesystem::copy_file(docs / f, scratch / f);
    }
    const auto settingsRound = roundOf(savestest::read(scratch / "settings.json"), false);
    savestest::write(scratch / "dovevedid.json", "damaged");
    eng::ScopedLogCapture log;
    savestest::Launch restored(scratch);
    const auto* rubies = restored.inv->getItemValue("rubies");
    const std::int64_t owned =
        rubies && rubies->is_number_integer() ? rubies->get<std::int64_t>() : -1;
    if (owned != invRound) return {out.mixed, "the inventory did not come back from its backup"};
    if (!out.mixed) {
        if (!log.contains("restoring both from the backups (one generation)"))
            return {false, "a pair of one generation was not restored together"};
        if (eng::getInteger(restored.gd->settings, "score") != setRound)
            return {false, "the settings did not come back with the inventory"};
    } else {
        if (!log.contains("mixed restore") || !log.contains("different generations"))
            return {true, "backups of two generations were restored without saying so"};
        if (eng::getInteger(restored.gd->settings, "score") != settingsRound ||
            !savestest::keptAside(scratch, "settings", "replaced").empty())
            return {true, "the settings were replaced by a backup of another generation"};
    }
    return out;
}

// Kills and reaps the child when a failed assertion leaves the test early.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The kills come in shards of their own folder and random series, so CTest runs them side by
// side; together they are 200 kills.
constexpr int kShards = 8;
constexpr int kKillsPerShard = 25;

class SaveCrash : public ::testing::TestWithParam<int> {};

TEST_P(SaveCrash, KilledWhileSavingLosesNothing) {
    const auto docs = savestest::freshDir();
    std::mt19937 rng(20240613u + static_cast<unsigned>(GetParam()));
    const int kills = kKillsPerShard;
    int lost = 0;
    int mixedPairs = 0;          // kills that left the backups of two generations
    std::int64_t committed = 0;  // the newest round known to be wholly on disk
    double roundMs = 20;         // how long a round takes here, learnt as it goes
    const auto started = Clock::now();

    for (int k = 0; k < kills; ++k) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            saveForever(docs, fds[1]);
        }
        Child child{pid};
        ::close(fds[1]);

        // Wait for the launch, let zero or one rounds finish, then kill at a
        // random moment of the round under way, so every phase of a save is hit.
        std::int64_t r = 0;
        ASSERT_TRUE(readReport(fds[0], r) && r == -1) << "the child did not start";
        const int wholeRounds = std::uniform_int_distribution<int>(0, 1)(rng);
        auto last = Clock::now();
        for (int i = 0; i < wholeRounds; ++i) {
            ASSERT_TRUE(readReport(fds[0], r)) << "the child stopped saving";
            committed = std::max(committed, r);
            const auto now = Clock::now();
            roundMs =
                0.8 * roundMs + 0.2 * std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
        }
        const double delayMs = std::uniform_real_distribution<double>(0, roundMs)(rng);
        ::usleep(static_cast<useconds_t>(delayMs * 1000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        child.pid = -1;
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
        while (::read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r))
            committed = std::max(committed, r);
        ::close(fds[0]);

        // Before the next start changes anything: the backups and their mark.
        const BackupCheck backups = checkBackups(docs, testsupport::testDir("saves", ".scratch"));
        if (backups.mixed) ++mixedPairs;
        if (!backups.failure.empty()) ADD_FAILURE() << "kill " << k << ": " << backups.failure;

        // The next start.
        eng::ScopedLogCapture log;
        savestest::Launch next(docs);
        const auto score = eng::getInteger(next.gd->settings, "score").value_or(-1);
        const Json* rubies = next.inv->getItemValue("rubies");
        const std::int64_t owned =
            rubies && rubies->is_number_integer() ? rubies->get<std::int64_t>() : -1;
        const bool good = next.control->checkValid();
        // Neither file is older than the last round known to be finished.
        const bool fresh = score >= committed && owned >= committed;
        if (committed > 0 && (!good || !fresh || next.firstRun)) {
            ++lost;
            ADD_FAILURE() << "kill " << k << ": committed " << committed << ", settings " << score
                          << ", inventory " << owned << (good ? "" : ", a file is bad")
                          << (next.restored ? ", restored" : "");
        }
        // What this start found was finished too; the next start must not go back from it.
        if (good) committed = std::max(committed, std::min(score, owned));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::cout << kills << " kills, " << lost << " lost, " << mixedPairs
              << " left backups of two generations, each told apart (" << committed
              << " rounds saved, a round " << roundMs << " ms, " << seconds << " s)" << std::endl;
    EXPECT_EQ(lost, 0);
    EXPECT_GE(committed, kills / 4);  // the loop did get on between the kills
}

INSTANTIATE_TEST_SUITE_P(Shards, SaveCrash, ::testing::Range(0, kShards));

}  // namespace
