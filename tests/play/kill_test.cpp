#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <regex>
#include <thread>

#include "play.h"

using namespace playtest;
using namespace std::chrono_literals;

namespace {

// 2024-04-01 08:00 UTC: a hundred runs two hours apart stay within the year.
constexpr int64_t kFirstClock = 1711958400;
constexpr int64_t kGap = 7200;
// The hundred kills run as ten chains of ten, each a test of its own, so CTest runs them side by
// side and none of them sets the suite's time.
constexpr int kShards = 10;
constexpr int kRunsPerShard = 10;

// The seconds away the main scene counted at its session start, from the run's log.
std::optional<int64_t> countedAway(const std::string& log) {
    static const std::regex line(R"(yasli: session start, (\d+) s away)");
    std::smatch m;
    if (!std::regex_search(log, m, line)) return std::nullopt;
    return std::stoll(m[1]);
}

}  // namespace

class Kill : public ::testing::TestWithParam<int> {};

// A hundred runs of the real game, each killed at a random moment of play and started again:
// both save files always load, and the time counted as away after a kill exceeds the real
// absence by at most the time since the last autosave (30 s; the measurement adds the 2 s step
// of the game's heartbeat and 1 s of clock rounding). One shard is one chain of ten of them over
// one documents folder.
TEST_P(Kill, AHundredKillsLoseNoFileAndPayAtMostThirtySecondsTwice) {
    const int shard = GetParam();
    const auto dir = freshDir();
    const auto docs = dir / "documents";
    std::mt19937 rng(20240401 + shard);
    std::uniform_int_distribution<int> pause(0, 250);  // ms of play before the kill
    int64_t worst = 0;
    int killedWhileWriting = 0;
    struct Kill {
        int64_t clock, latestKill, saved;
    };
    std::optional<Kill> last;
    for (int i = 0; i < kRunsPerShard; ++i) {
        const int run = shard * kRunsPerShard + i;
        SCOPED_TRACE("run " + std::to_string(run));
        const int64_t clock = kFirstClock + run * kGap;
        const auto logFile = dir / ("run" + std::to_string(run) + ".log");
        // The first run leaves the first-start intro with a tap; later ones never see it.
        std::vector<std::string> args = {"--clock", std::to_string(clock), "--seconds", "100000"};
        if (i == 0) args.insert(args.end(), {"--script", introTapScript(dir).string()});
        Game game(docs, logFile, args);
        ASSERT_TRUE(game.started());

        // Play begins once the scene has recorded this run's moment (the time away is paid).
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (dayRecordSeconds(docs).value_or(0) < clock) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << game.log();
            std::this_thread::sleep_for(1ms);
        }
        if (last) {
            // What this run counted, against what the files said at the last kill.
            const std::string log = game.log();
            const auto counted = countedAway(log);
            ASSERT_TRUE(counted) << log;
            EXPECT_EQ(log.find("is bad"), std::string::npos) << log;
            EXPECT_EQ(log.find("restoring"), std::string::npos) << log;
            // The session starts about 3 s into the run.
            EXPECT_NEAR(static_cast<double>(*counted), double(clock + 3 - last->saved), 1.0);
            const int64_t realAbsenceAtLeast = clock + 3 - last->latestKill;
            const int64_t excess = *counted - realAbsenceAtLeast;
            worst = std::max(worst, excess);
            EXPECT_LE(excess, 30 + 3);
        }

        std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
        game.stop();
        const int beats = heartbeats(game.log());
        game.kill();
        for (const char* f : {"dovevedid.json", "settings.json"}) {
            EXPECT_TRUE(readSave(docs / f)) << f << " does not load after the kill";
        }
        // A kill inside a save's commit may leave it for the next start to finish.
        if (std::filesystem::exists(docs / "savecommit.json")) ++killedWhileWriting;
        for (const auto& e : std::filesystem::directory_iterator(docs))
            if (e.path().filename().string().find(".tmp") != std::string::npos)
                ++killedWhileWriting;
        const auto saved = dayRecordSeconds(docs);
        ASSERT_TRUE(saved);
        const int64_t latestKill = clock + 2 * beats + 2;
        EXPECT_LE(*saved, latestKill) << "a record from the future";
        last = Kill{clock, latestKill, *saved};
    }
    RecordProperty("worst_excess_seconds", std::to_string(worst));
    RecordProperty("kills_during_a_write", std::to_string(killedWhileWriting));
    std::printf("worst excess %lld s; %d kills left a write unfinished\n",
                static_cast<long long>(worst), killedWhileWriting);
}

INSTANTIATE_TEST_SUITE_P(Shards, Kill, ::testing::Range(0, kShards));
