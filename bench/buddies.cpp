// One frame of 100 buddies on the meadow: each buddy's behaviour tick (its roll, the eat, bubble
// and wander rules, the next tick armed) and its skeletal animation advanced, posed and bound to
// its pictures. The buddies stand in three look stages of four colours, some of them dressed.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/buddy/actionsbuddy.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/inventory.h"
#include "game/reach.h"
#include "game/stategrid.h"
#include "game/timercontrol.h"

namespace {

using nlohmann::json;

// The companions as the tick meets them: a wish without a pile, a bubble that toggles, a walk
// that is only recorded (so every tick runs through all its rules).
class Wishes : public ql::BuddyWishes {
public:
    void setAwishBuddy(ql::buddy& b) override { b.awish = "eat"; }
    bool findFood(ql::buddy&) override { return false; }
};
class Bubbles : public ql::BuddyBubbles {
public:
    void init(std::shared_ptr<const ql::sheetList>, std::shared_ptr<eng::Group>) override {}
    ql::BubbleRecordPtr create(const std::shared_ptr<ql::buddy>&) override {
        auto r = std::make_shared<ql::BubbleRecord>();
        r->timeShow = 10;
        return r;
    }
    bool generate(ql::buddy&) override { return false; }
    void show(ql::buddy& b) override {
        b.bubble->state = b.bubble->state == "show" ? "canshow" : "show";
        b.bubble->timeShow = 0;
    }
    void hide(ql::buddy& b, const std::string& s) override { b.bubble->state = s; }
    void destroy(const ql::BubbleRecordPtr&) override {}
    void clearMemory() override {}
};
class Walks : public ql::BuddyWalks {
public:
    void generatePath(ql::buddy&, int, const std::string&) override { ++walks; }
    void walk(ql::controlbuddy&) override {}
    std::vector<eng::Point> route(int, int) override { return {}; }
    long walks = 0;
};

void BM_Buddies100TickAndAnimate(benchmark::State& bench) {
    eng::EngineConfig cfg;
    cfg.resourceDir = QL_RES_DIR;
    cfg.unixStart = 1700000000;
    eng::Engine e(cfg);
    ql::RegistryScope reg;
    auto ih = std::make_shared<ql::ImgHelper>();
    reg.registry().ih = ih;
    reg.registry().timercontrol = std::make_shared<ql::timercontrol>();
    std::vector<ql::SheetSource> list = {"common_other", "common_1", "common_2",
                                         "common_3",     "common_4", "cloth"};
    for (const char* a : {"res.common.other.other", "res.bird.bird_common", "res.bird.birds",
                          "res.bird.bird_1", "res.bird.bird_2", "res.bird.bird_3"})
        list.push_back(ql::SheetSource::record(a));
    auto sheets = std::make_shared<ql::sheetList>(ih->collectSheets("res.common", list));

    // The buddies read the registry's settings, inventory, catalogue and grid.
    json& settings =
        ql::gameSettings() = {{"training", {{"numberTrain", 16}, {"trainComplete", true}}},
                              {"layer", {{"tree_count", 3}}},
                              {"buddys", json::array()}};
    auto inventory = std::make_shared<ql::inventory>(".", "salt");  // never saved
    for (const char* item : {"cloth_1", "cloth_2"}) inventory->setItemValue(item, true);
    reg.registry().inventory = inventory;
    std::mt19937 gen(5);
    reg.registry().randomDraw = [&gen](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(gen);
    };
    ql::constdata cd;
    reg.registry().constdata = std::shared_ptr<ql::constdata>(std::shared_ptr<void>(), &cd);
    cd.set_difficulty_level();
    ql::stategrid grid;
    grid.init_size_grid();
    grid.paramsZone.count_x = 30;
    grid.paramsZone.count_y = 32;
    grid.createArrayField("standart");

    reg.registry().stategrid = std::shared_ptr<ql::stategrid>(std::shared_ptr<void>(), &grid);
    auto manager = std::make_shared<ql::controlbuddy>();
    manager->wishes = std::make_shared<Wishes>();
    auto walks = std::make_shared<Walks>();
    manager->walks = walks;
    manager->bubblebuddy = std::make_shared<Bubbles>();
    auto field = eng::newGroup(&e.stage());
    field->x = -3 * 257;
    auto layer = eng::newGroup(field.get());
    manager->init({sheets, layer, std::make_shared<ql::sortList>(), eng::newGroup(field.get()),
                   eng::newGroup(&e.stage())});

    const char* colours[] = {"orange", "pink_girl", "green", "red"};
    const int levels[] = {2, 6, 10};
    const char* hats[] = {"cloth_12", "cloth_vip_1"};
    for (int i = 0; i < 100; ++i) {
        json r = {{"color", colours[i % 4]},
                  {"level", levels[(i / 4) % 3]},
                  {"dress",
                   {{"glasses", i % 5 == 0 ? json("cloth_3") : json(false)},
                    {"hat_1", i % 7 == 0 ? json(hats[(i / 7) % 2]) : json(false)},
                    {"hat_2", false}}}};
        settings["buddys"].push_back(r);
    }
    {
        eng::ScopedLogCapture quiet;
        manager->loadBuddy();
    }
    std::vector<ql::buddyPtr> buddies = manager->listbuddys;
    if (buddies.size() != 100) {
        bench.SkipWithError("buddies missing");
        return;
    }
    for (auto& b : buddies) {
        if (!b->anim || !b->anim->skeletonData || b->anim->skeletonData->bones.size() < 2) {
            bench.SkipWithError("buddy skeletons missing: build the assets first");
            return;
        }
        // The timed ticks are the benchmark's to run.
        b->timercontrol->stop(b->timerAction);
    }
    // Every picture is made in the first minute (a long idle comes after nine short ones at the
    // earliest); the measured frames only move them.
    eng::FrameEvent frame{0, 1000.0 / 60};
    for (int i = 0; i < 3600; ++i) {
        frame.time += frame.frameMs;
        for (auto& b : buddies) b->anim->update(frame);
    }
    long made = 0;
    for (auto& b : buddies) made += b->anim->skeleton->imagesMade();

    for (auto _ : bench) {
        frame.time += frame.frameMs;
        for (auto& b : buddies) {
            b->buddy_choice_action(ql::ActionParams{b});
            b->timercontrol->stop(b->timerAction);
            b->anim->update(frame);
        }
    }
    long after = 0;
    for (auto& b : buddies) after += b->anim->skeleton->imagesMade();
    bench.counters["pictures"] = static_cast<double>(made);
    bench.counters["made_while_measured"] = static_cast<double>(after - made);
    bench.counters["walks_per_frame"] =
        benchmark::Counter(static_cast<double>(walks->walks), benchmark::Counter::kAvgIterations);
    manager->clearMemory();
}
BENCHMARK(BM_Buddies100TickAndAnimate)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
