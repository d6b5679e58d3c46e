// A child process saves the settings and the inventory in a loop, as the
// autosave does, and is killed with SIGKILL at random moments. After every
// kill the next start must find both files good (or restore them from good
// backups), never older than the last save the child finished.

#include <fcntl.h>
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
#include "fixture.h"

namespace {

using eng::Json;
using savestest::kSalt;

// A late-game amount of buddies, so a save takes long enough to be cut.
void fillRecord(Json& settings, std::int64_t round) {
    Json buddys = Json::array();
    for (int i = 0; i < 300; ++i) {
        buddys.push_back({{"type", "pok" + std::to_string(i % 23 + 1)},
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
        launch.control->refresh();
        if (::write(out, &round, sizeof round) != static_cast<ssize_t>(sizeof round)) _exit(4);
    }
    _exit(0);
}

// The number of the last round the child reported, and whether its launch ended.
std::int64_t lastReported(int in, std::int64_t previous, bool& saving) {
    std::int64_t v = previous, r;
    while (::read(in, &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
        if (r < 0) {
            saving = true;
        } else {
            v = r;
        }
    }
    return v;
}

TEST(SaveCrash, KilledWhileSavingLosesNothing) {
    const auto docs = savestest::freshDir();
    std::mt19937 rng(20240613);
    std::uniform_int_distribution<int> delayUs(0, 60000);
    const int kills = 200;
    int lost = 0;
    int midway = 0;  // kills that came after the child's launch, while it saved
    std::int64_t committed = 0;  // the newest round known to be wholly on disk
    const auto started = std::chrono::steady_clock::now();

    for (int k = 0; k < kills; ++k) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            saveForever(docs, fds[1]);
        }
        ::close(fds[1]);
        ::usleep(static_cast<useconds_t>(5000 + delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
        bool saving = false;
        committed = lastReported(fds[0], committed, saving);
        if (saving) ++midway;
        ::close(fds[0]);

        // The next start.
        eng::ScopedLogCapture log;
        savestest::Launch next(docs);
        const auto score = eng::getInteger(next.gd->settings, "score").value_or(-1);
        const Json* rubies = next.inv->getItemValue("rubies");
        const std::int64_t owned = rubies && rubies->is_number_integer() ? rubies->get<std::int64_t>() : -1;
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
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << kills << " kills, " << lost << " lost (" << committed << " rounds saved, " << midway
              << " kills in the saving loop, " << seconds << " s)" << std::endl;
    EXPECT_EQ(lost, 0);
    EXPECT_GT(midway, kills / 2);  // most kills cut the loop, not the child's start
}

}  // namespace
