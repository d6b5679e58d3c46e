// Saving and loading both save files of a late-game player: 500 buddies on
// the meadow and in the forest, a full forest, every achievement track, a
// large inventory. The saves include the fsync of the file and its folder, so
// their figures depend on the disk; set QL_BENCH_DIR to pick the folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "game/controlfiles.h"
#include "game/globdata.h"
#include "game/inventory.h"

namespace {

namespace fs = std::filesystem;
using eng::Json;

const std::string kSalt = "bench-salt-0123456789abcdef0123456789abcdef0123456789abcdef012345";

fs::path benchDir() {
    const char* env = std::getenv("QL_BENCH_DIR");
    fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path();
    fs::path dir = base / ("quellorn-bench-saves-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

Json dress(int i) {
    return {{"glasses", i % 5 == 0}, {"hat_1", i % 3 == 0}, {"hat_2", i % 7 == 0}};
}

void fillLateGame(Json& s, ql::inventory& inv) {
    s["start_count"] = 412;
    s["score"] = 98231;
    s["candy_for_lack_of"] = "93811736451928374650192837465019283";
    Json buddys = Json::array();
    for (int i = 0; i < 500; ++i) {
        buddys.push_back(
            {{"id", "b" + std::to_string(i)},
             {"type", "pok" + std::to_string(i % 23 + 1)},
             {"color", "colour" + std::to_string(i % 23 + 1)},
             {"level", i % 10 + 1},
             {"xp", (i * 37) % 400},
             {"x", (i * 53) % 2300},
             {"y", (i * 29) % 700},
             {"dress", dress(i)},
             {"wish", {{"food", "food_" + std::to_string(i % 40 + 1)}, {"time", 1700000000 + i}}},
             {"hungry", i % 2 == 0}});
    }
    s["buddys"] = std::move(buddys);
    Json houses = Json::array();
    for (int i = 0; i < 40; ++i)
        houses.push_back({{"color", "colour" + std::to_string(i % 23 + 1)},
                          {"type", "pok" + std::to_string(i % 23 + 1)}});
    s["buddy_house"] = std::move(houses);
    for (int i = 1; i <= 23; ++i) {
        s["levels_egg"]["pok" + std::to_string(i)] = 30 + i;
        s["buddy_to_tree"]["colour" + std::to_string(i)] = {
            {"used", i}, {"noused", i % 3}, {"second", i * 11}};
    }
    for (const char* track : {"grow_buddys", "distance", "feed", "dress", "drum", "hatch", "trees",
                              "ruby", "shop", "forest"}) {
        s["achievement"]["game"][track] = {
            {"id", track}, {"level", 7}, {"tree_number", 61}, {"current", 12345}};
    }
    for (int i = 1; i <= 120; ++i) {
        s["map"]["tree_with_buddy"][std::to_string(i)] = {
            {"type", "pok" + std::to_string(i % 23 + 1)},
            {"level", i % 10 + 1},
            {"dress", dress(i)},
            {"tree_level", i % 3 + 2}};
    }
    Json rows = Json::array();
    for (int i = 0; i < 9; ++i) {
        rows.push_back(
            {{"tree", {{"xp", 40 + i}, {"type", "s" + std::to_string(i + 2)}}},
             {"buddy",
              {{"type", "pok" + std::to_string(i + 2)}, {"level", 10}, {"dress", dress(i)}}},
             {"second", 17 * i}});
    }
    s["layer"] = {{"tree_count", 1081},
                  {"lasttree", std::move(rows)},
                  {"tree_cur", {{"xp", 12}, {"type", "s9"}}}};
    Json tp = Json::array();
    for (int i = 0; i < 121; ++i) tp.push_back(i % 24 + 1);
    s["list_tpfones"] = std::move(tp);

    inv.setItemValue("candys", "93811736451928374650192837465019283");
    inv.setItemValue("rubies", 4182);
    for (const char* k :
         {"skipads", "boost_berry", "free_pip", "skip_time", "boost_hat", "boost_seeker"})
        inv.setItemValue(k, 17);
    for (const char* k : {"autopovar", "superfinder", "booster_x2", "growthtree"})
        inv.setItemValue(k, {{"active", true}, {"sec", 1700003600}});
    inv.setItemValue("day", {{"day", 739000}, {"sec", 51234}});
    for (int i = 1; i <= 40; ++i) {
        inv.setItemValue("food_" + std::to_string(i), true);
        inv.setItemValue("cloth_" + std::to_string(i), true);
        inv.setItemValue("egg_" + std::to_string(i) + "a", true);
    }
}

// One player's documents folder with both files and their backups written.
struct Player {
    fs::path dir = benchDir();
    ql::inventory inv{dir, kSalt};
    ql::globdata gd{dir, inv};

    Player() {
        eng::setLogSink([](std::string_view) {});
        gd.load();
        ql::giveStartingInventory(inv, gd);
        fillLateGame(gd.settings, inv);
        gd.save();
        ql::controlfiles(dir, kSalt).rewriteCopy();
    }
    ~Player() {
        std::error_code ec;
        fs::remove_all(dir, ec);
        eng::setLogSink({});
    }
};

// One file alone, written as every save file was before the two became one commit.
void BM_SaveSettings(benchmark::State& state) {
    Player p;
    for (auto _ : state) {
        p.gd.settings["score"] = state.iterations();
        benchmark::DoNotOptimize(eng::writeFileAtomic(p.dir / "settings.json", p.gd.encode()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.gd.encode().size()));
    state.counters["bytes"] = static_cast<double>(p.gd.encode().size());
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveInventory(benchmark::State& state) {
    Player p;
    for (auto _ : state) {
        p.inv.setItemValue("rubies", state.iterations());
        benchmark::DoNotOptimize(eng::writeFileAtomic(p.dir / "dovevedid.json", p.inv.encode()));
    }
    state.counters["bytes"] = static_cast<double>(p.inv.encode().size());
}
BENCHMARK(BM_SaveInventory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both files one after the other, each replaced on its own: the save before the commit.
void BM_SaveBothSeparately(benchmark::State& state) {
    Player p;
    for (auto _ : state) {
        p.inv.setItemValue("rubies", state.iterations());
        p.gd.settings["score"] = state.iterations();
        benchmark::DoNotOptimize(eng::writeFileAtomic(p.dir / "dovevedid.json", p.inv.encode()));
        benchmark::DoNotOptimize(eng::writeFileAtomic(p.dir / "settings.json", p.gd.encode()));
    }
}
BENCHMARK(BM_SaveBothSeparately)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's save: both files staged and synchronised, the commit mark, both renames, the mark
// removed.
void BM_SaveBothAsOneCommit(benchmark::State& state) {
    Player p;
    for (auto _ : state) {
        p.inv.setItemValue("rubies", state.iterations());
        p.gd.settings["score"] = state.iterations();
        benchmark::DoNotOptimize(p.gd.save());
    }
}
BENCHMARK(BM_SaveBothAsOneCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main scene's autosave: both files as one commit, then the check and the backups.
void BM_AutosaveWithBackups(benchmark::State& state) {
    Player p;
    ql::controlfiles control(p.dir, kSalt);
    for (auto _ : state) {
        p.gd.save();
        benchmark::DoNotOptimize(control.refresh());
    }
}
BENCHMARK(BM_AutosaveWithBackups)->Unit(benchmark::kMillisecond)->UseRealTime();

// The encoding alone, without the disk.
void BM_EncodeBoth(benchmark::State& state) {
    Player p;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.gd.encode());
        benchmark::DoNotOptimize(p.inv.encode());
    }
}
BENCHMARK(BM_EncodeBoth)->Unit(benchmark::kMillisecond);

// Reading both files as a start does, without its save: the probes of
// both files, the settings decode and merge, the inventory check and decode.
void BM_ReadBoth(benchmark::State& state) {
    Player p;
    const Json defaults = ql::globdata::defaults("123");
    ql::controlfiles control(p.dir, kSalt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(control.checkValid());
        auto settings = eng::parseJson(*eng::readText(p.dir / "settings.json"));
        ql::mergeDefaults(*settings, defaults, "settings.json");
        auto items = ql::readDigestedJson(*eng::readText(p.dir / "dovevedid.json"), kSalt);
        benchmark::DoNotOptimize(settings);
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_ReadBoth)->Unit(benchmark::kMillisecond);

// The whole load of a start: backups probed, settings read, merged, the
// inventory read, and the settings saved once.
void BM_LoadAtStart(benchmark::State& state) {
    Player p;
    for (auto _ : state) {
        ql::controlfiles control(p.dir, kSalt);
        benchmark::DoNotOptimize(control.restoreIfDamaged());
        ql::inventory inv(p.dir, kSalt);
        ql::globdata gd(p.dir, inv);
        gd.load();
        benchmark::DoNotOptimize(gd.settings.size());
    }
}
BENCHMARK(BM_LoadAtStart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
