// The start-up to the main scene's session start, in process and headless, over saves that hold
// huge counts: the trees behind the field (3 to a billion; the field is drawn for its last 4,000
// slots), 2,010 buddies (the meadow places 960), and numbers beyond any range. The cost must level
// off at the caps rather than grow with the counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "tests/support/start_in_process.h"

namespace {

namespace fs = std::filesystem;
using eng::Json;

// 2024-05-02 09:00:00 UTC.
constexpr std::int64_t kClock = 1714640400;

fs::path documents() {
    std::error_code ec;
    fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = base / ("quellorn-bench-bounded-" + std::to_string(::getpid()));
    fs::create_directories(dir, ec);
    return dir;
}

Json pastTheTutorial() {
    return {{"score", 0},
            {"start_count", 5},
            {"training",
             {{"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}}},
            {"layer", {{"tree_count", 3}}}};
}

// One start over `settings`; false when the session start was not reached in 10 s of game time.
bool startOnce(const fs::path& docs, const Json& settings) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(docs, ec)) fs::remove_all(entry.path(), ec);
    if (!eng::writeFileAtomic(docs / "settings.json", settings.dump())) return false;
    return testsupport::startToSession(
        {.resources = QL_RES_DIR, .documents = docs.string(), .unixStart = kClock});
}

void run(benchmark::State& state, const Json& settings) {
    eng::setLogSink([](std::string_view) {});
    const fs::path docs = documents();
    for (auto _ : state) {
        if (!startOnce(docs, settings)) {
            state.SkipWithError("the main scene was not reached");
            break;
        }
    }
    eng::setLogSink({});
    std::error_code ec;
    fs::remove_all(docs, ec);
}

void BM_StartWithTrees(benchmark::State& state) {
    Json s = pastTheTutorial();
    s["layer"]["tree_count"] = double(state.range(0));
    run(state, s);
}
BENCHMARK(BM_StartWithTrees)
    ->ArgName("trees")
    ->Arg(3)
    ->Arg(4000)
    ->Arg(20000)
    ->Arg(1000000000)
    ->Unit(benchmark::kMillisecond);

void BM_StartWithBuddies(benchmark::State& state) {
    Json s = pastTheTutorial();
    Json list = Json::array();
    for (int i = 0; i < state.range(0); ++i)
        list.push_back({{"color", "orange"}, {"level", 1}, {"current_exp", 0}});
    s["buddys"] = list;
    run(state, s);
}
BENCHMARK(BM_StartWithBuddies)
    ->ArgName("buddies")
    ->Arg(10)
    ->Arg(2010)
    ->Unit(benchmark::kMillisecond);

void BM_StartWithOutOfRangeNumbers(benchmark::State& state) {
    Json s = pastTheTutorial();
    s["layer"] = {{"tree_count", 1e300},
                  {"tree_cur", {{"type", "s1"}, {"xp", 1e300}, {"mainers", Json::array()}}}};
    s["list_tpfones"] = {1e300};
    s["freetimebox"] = {{"active", false}, {"timelast", -9.3e18}};
    s["maxEggs"] = 1e300;
    run(state, s);
}
BENCHMARK(BM_StartWithOutOfRangeNumbers)->Unit(benchmark::kMillisecond);

}  // namespace
