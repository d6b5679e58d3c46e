// Frame lookup in the common sheet list (25 entries, walked in order with one keyed
// question each) and a reward sprite taken from and given back to its clone pool.
#include <benchmark/benchmark.h>

#include "engine/runtime/engine.h"
#include "game/imghelper.h"
#include "game/spawner.h"

namespace {

struct Common {
    eng::Engine engine{eng::EngineConfig{.resourceDir = QL_RES_DIR}};
    ql::ImgHelper ih;
    ql::sheetList loadsheets;
    Common() {
        std::vector<ql::SheetSource> s = {"common_other", "common_1",  "common_2", "common_3",
                                          "common_4",     "food",      "cloth",    "cloth_menu",
                                          "miniblockers", "artifacts", "mission",  "forest_mining",
                                          "achievments"};
        for (const char* a :
             {"res.number.number", "res.common.other.other", "res.bird.bird_common",
              "res.bird.birds", "res.bird.bird_1", "res.bird.bird_2", "res.bird.bird_3",
              "res.tree.thesoil", "res.tree.face", "res.fone_opt.forest_house",
              "res.progressbar.progressbar", "res.map.map"})
            s.push_back(ql::SheetSource::record(a));
        loadsheets = ih.collectSheets("res.common", s);
    }
};

// A name of the last entry: the longest walk a found name takes.
void BM_FindDataLastEntry(benchmark::State& state) {
    Common c;
    for (auto _ : state) benchmark::DoNotOptimize(c.ih.findDataInSheets("map_z_19", c.loadsheets));
}
BENCHMARK(BM_FindDataLastEntry);

// A sheet frame made into an image, inserted and removed.
void BM_FindInSheetsImage(benchmark::State& state) {
    Common c;
    auto g = eng::newGroup(&c.engine.stage());
    for (auto _ : state) {
        auto img = c.ih.findInSheets("food_12", c.loadsheets, 0, 0, g.get());
        img->removeSelf();
    }
}
BENCHMARK(BM_FindInSheetsImage);

// One flying candy: taken from the pool and given back.
void BM_PooledCandy(benchmark::State& state) {
    Common c;
    ql::Spawner sp(c.ih, c.loadsheets);
    auto g = eng::newGroup(&c.engine.stage());
    for (auto _ : state) {
        auto bob = sp.getBob(g.get());
        ql::removeSelf(bob);
    }
}
BENCHMARK(BM_PooledCandy);

}  // namespace
