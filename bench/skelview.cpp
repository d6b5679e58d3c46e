// One frame of 40 buddies on the meadow: each buddy's animation advanced, posed and bound to
// its display objects (the per-frame update of every animation instance). Goal: under 0.5 ms.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/ql.h"

namespace {

void BM_Buddies40OneFrame(benchmark::State& bench) {
    eng::EngineConfig cfg;
    cfg.resourceDir = QL_RES_DIR;
    // A fixed start time gives every run the same clock.
    cfg.unixStart = 1700000000;
    eng::Engine e(cfg);
    ql::RegistryScope reg;
    auto ih = std::make_shared<ql::ImgHelper>();
    // The registry scope has to exist before the helper is stored in it.
    reg.registry().ih = ih;
    auto sheets = std::make_shared<ql::sheetList>(
        ih->collectSheets("res.bird", {"bird_common", "birds", "bird_1", "bird_2", "bird_3"}));
    auto layer = eng::newGroup(&e.stage());

    // Four colours at their three look stages, as the buddy manager keeps them.
    std::vector<ql::AnimationDataPtr> looks;
    for (const char* path : {"01_orange", "03_pink_girl", "02_green", "06_red"})
        for (int stage = 1; stage <= 3; ++stage)
            looks.push_back(ih->getAnimationData("res/animations/persons/" + std::string(path) +
                                                 "/" + std::to_string(stage) + ".json"));
    // Checked before any buddy is built, so missing assets end the benchmark with a message
    // instead of timing empty skeletons.
    for (auto& l : looks) {
        if (!l->is_loaded) {
            bench.SkipWithError("buddy skeletons missing: build the assets first");
            return;
        }
    }
    // Five animations against 12 looks repeat a pairing only after 60 buddies, so all 40 here
    // differ.
    const char* animations[] = {"idle_1", "run_left", "eat", "dance_2", "run_down"};
    std::vector<std::shared_ptr<ql::animInstance>> buddies;
    for (int i = 0; i < 40; ++i) {
        ql::AnimParams p;
        p.group = layer.get();
        p.sheet_list = sheets;
        p.animation = animations[i % 5];
        p.loop = true;
        p.skin = "default";
        p.offscreen = true;
        // Eight to a row in five rows: buddy 39 stands at x 690, y 900.
        p.x = 60 + (i % 8) * 90;
        const int row = i / 8;
        p.y = 300 + row * 150;
        // Slots for glasses and hats get an empty group as their display object; for the rest the
        // callback returns null.
        p.create_image_callback = [](const eng::skel::RegionAttachment&,
                                     const eng::skel::Slot& slot) -> eng::ObjectPtr {
            const std::string& s = slot.data().name;
            return s == "glasses" || s == "hat_1" || s == "hat_2" ? eng::newGroup() : nullptr;
        };
        buddies.push_back(
            ih->setAnimationFromData(looks[static_cast<size_t>(i) % looks.size()], p));
    }
    // Every picture is made in the first frames; the measured frames only move them.
    eng::FrameEvent frame{0, 1000.0 / 60};
    // Two seconds of simulated time. The clock moves before each update, and the measured loop
    // carries on from the same frame value, so the animations see no jump.
    for (int i = 0; i < 120; ++i) {
        frame.time += frame.frameMs;
        for (auto& b : buddies) b->update(frame);
    }
    // Taken between warm-up and measurement as the baseline for the second count.
    long made = 0;
    for (auto& b : buddies) made += b->skeleton->imagesMade();

    for (auto _ : bench) {
        frame.time += frame.frameMs;
        for (auto& b : buddies) b->update(frame);
    }
    long after = 0;
    for (auto& b : buddies) after += b->skeleton->imagesMade();
    bench.counters["pictures"] = static_cast<double>(made);
    // Zero means the warm-up had already made every picture; anything higher means the timing
    // includes creating some, and not just moving them.
    bench.counters["made_while_measured"] = static_cast<double>(after - made);
}
BENCHMARK(BM_Buddies40OneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
