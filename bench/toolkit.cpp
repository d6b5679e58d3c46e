// Presentation pieces: a flight path (worked out once per flight), and one frame of a HUD with
// four full bottom strips, whose slots and badges are groups anchored as one block.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/runtime/engine.h"
#include "game/controlmoney.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_paths.h"
#include "game/ql.h"
#include "game/scrollmenu.h"

using namespace ql;

// The control points and easing are fixed and built outside the timed loop, so an iteration
// measures just graphBezie turning them into a path.
static void BM_GraphBezieFlight(benchmark::State& state) {
    BezieParams p{.points = {{400, 900}, {284, 560}, {484, 730}, {60, 40}},
                  .duration = 0.8,
                  .easing = eng::easing::inCubic};
    for (auto _ : state) benchmark::DoNotOptimize(graphBezie(p).data());
}
BENCHMARK(BM_GraphBezieFlight);

namespace {
// Builds the whole scene in its constructor, so the benchmarks below can keep that cost out of
// their timed loops. The engine is declared first and so destroyed last, after the strips and the
// registry scope.
struct Hud {
    eng::Engine e{eng::EngineConfig{.resourceDir = QL_RES_DIR}};
    RegistryScope reg;
    std::shared_ptr<sheetList> sheets;
    std::vector<std::shared_ptr<scrollStrip>> strips;
    std::vector<ItemButton> rows;
    int items = 0;

    explicit Hud(int perStrip) {
        auto ih = std::make_shared<ImgHelper>();
        reg.registry().ih = ih;
        sheets = std::make_shared<sheetList>(ih->collectSheets("res.common", {"common_3", "food"}));
        e.addFrameListener(enterframe_dispatch);
        // Room for every button of the four strips, 80 at 20 per strip, so push_back never
        // reallocates and references to earlier rows stay valid.
        rows.reserve(static_cast<size_t>(4 * perStrip));
        // A balance that covers every price.
        reg.registry().controlmoney = std::make_shared<controlmoney>();
        reg.registry().controlmoney->init();
        reg.registry().controlmoney->add_bobs("100000000");
        for (int s = 0; s < 4; ++s) {
            auto panel = eng::newGroup(&e.stage());
            auto strip = scrollmenu().init(
                {.sheets = sheets, .group = panel.get(), .x = 40, .y = 900.0 - s * 160, .w = 688});
            for (int i = 1; i <= perStrip; ++i) {
                // Every third slot gets a count and a circle ground instead of a price: slot 2
                // costs 300, slot 3 shows count 3.
                rows.push_back(i % 3 ? ItemButton{.type = "food",
                                                  .price = std::to_string(i * 150),
                                                  .position = i}
                                     : ItemButton{.position = i, .count = i, .ground = "circle"});
                // Names run from food_1 to food_16 and then repeat: slot 15 gives food_16, slot 16
                // food_1.
                strip->add("food_" + std::to_string(1 + i % 16), rows.back());
                ++items;
            }
            strips.push_back(strip);
        }
        e.runFor(500);
    }
};
}  // namespace

static void BM_FrameWithFourStrips(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        hud.e.step(1000.0 / 60);
        benchmark::DoNotOptimize(hud.e.render().vertices.data());
    }
    state.counters["items"] = hud.items;
}
BENCHMARK(BM_FrameWithFourStrips)->Arg(8)->Arg(20);

// No frame is stepped between calls. With 20 slots a strip, 14 carry a price, so an iteration
// covers 56 priced buttons.
static void BM_CheckPriceFourStrips(benchmark::State& state) {
    Hud hud(20);
    for (auto _ : state)
        for (auto& s : hud.strips) s->checkPrice();
}
BENCHMARK(BM_CheckPriceFourStrips);
