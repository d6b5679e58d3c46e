// One frame of 40 skeletons of 20 bones each: animation state update, pose, world transforms.
// Goal: under 0.3 ms.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_json.h"

namespace {

using namespace eng::skel;

// A rig like a buddy's: a tree of 20 bones, a picture on each, two looping
// animations that key every bone with Bézier curves, a blinking slot and an event.
std::string rigJson() {
    // Joins raw-string pieces into one JSON text. The root b0 goes in first without a leading
    // comma, so each later bone can begin with one, and the other lists write a comma only when i
    // is above 0.
    std::string bones = R"({"name": "b0"})", slots, attachments, walkKeys, idleKeys;
    for (int i = 1; i < 20; ++i) {
        // Bones 1 to 3 hang from b0 and later ones from (i - 1) / 2, so b19 reaches the root
        // through b9, b4 and b1. A parent's index is always below its child's, so parents are
        // listed first.
        const std::string parent = "b" + std::to_string(i < 4 ? 0 : (i - 1) / 2);
        bones += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": ")" + parent +
                 R"(", "x": 12, "rotation": )" + std::to_string(i * 7 % 40) + R"(, "length": 12})";
    }
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        slots += std::string(i ? ", " : "") + R"({"name": "s)" + n + R"(", "bone": "b)" + n +
                 R"(", "attachment": "p)" + n + R"("})";
        // Each slot gets two pictures, p and q, but starts on p. Only s3 ever changes to its q
        // picture, through the walk's attachment keys.
        attachments += std::string(i ? ", " : "") + R"("s)" + n + R"(": {"p)" + n +
                       R"(": {"width": 20, "height": 10, "x": 6}, "q)" + n +
                       R"(": {"width": 20, "height": 4}})";
        // The walk lasts 0.8 s and its last keys equal its first, so the loop closes without a
        // jump. Rotation eases along curves, while the translate keys carry none.
        walkKeys +=
            std::string(i ? ", " : "") + R"("b)" + n + R"(": {"rotate": [)" +
            R"({"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 0.4, "angle": 25, "curve": [0.25, 0, 0.75, 1]}, {"time": 0.8, "angle": 0}],)" +
            R"("translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.4, "x": 2, "y": 3}, {"time": 0.8, "x": 0, "y": 0}]})";
        // The idle lasts 1 s and keys only scale, which the walk leaves alone, so a mix between
        // the two spans different properties.
        idleKeys +=
            std::string(i ? ", " : "") + R"("b)" + n +
            R"(": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.5, "x": 1.05, "y": 0.95}, {"time": 1, "x": 1, "y": 1}]})";
    }
    // In the walk, s3 shows q3 from 0.3 s to 0.35 s, and the step event comes at 0.4 s, halfway
    // through the loop.
    return R"({"bones": [)" + bones + R"(], "slots": [)" + slots + R"(], "skins": {"default": {)" +
           attachments + R"(}}, "events": {"step": {}}, "animations": {"walk": {"bones": {)" +
           walkKeys +
           R"(}, "slots": {"s3": {"attachment": [{"time": 0, "name": "p3"}, {"time": 0.3, "name": "q3"}, {"time": 0.35, "name": "p3"}]}},)" +
           R"("events": [{"time": 0.4, "name": "step"}]}, "idle": {"bones": {)" + idleKeys +
           R"(}}}})";
}

// One buddy's own pose and playback position; the parsed data and the mix table are shared by all
// 40.
struct Rig {
    explicit Rig(const std::shared_ptr<SkeletonData>& data,
                 const std::shared_ptr<AnimationStateData>& mixes)
        : skeleton(data), state(mixes) {}
    Skeleton skeleton;
    AnimationState state;
};

void BM_Skeletons40x20OneFrame(benchmark::State& bench) {
    SkeletonJson reader;
    auto data = reader.readSkeletonData(rigJson(), "bench");
    if (!data) {
        bench.SkipWithError(reader.getError().c_str());
        return;
    }
    auto mixes = std::make_shared<AnimationStateData>(data);
    // Both directions need an entry, since the frame loop switches rigs each way. At 60 frames a
    // second, 0.4 s is about 24 frames.
    mixes->setMix("walk", "idle", 0.4f);
    mixes->setMix("idle", "walk", 0.4f);

    std::vector<std::unique_ptr<Rig>> rigs;
    int events = 0;
    for (int i = 0; i < 40; ++i) {
        auto rig = std::make_unique<Rig>(data, mixes);
        rig->state.listeners.onEvent = [&](int, const Event&) { ++events; };
        rig->state.setAnimationByName(0, i % 2 ? "walk" : "idle", true);
        // Rig 39 starts about 0.51 s ahead of rig 0, so the rigs don't all cross the same keys in
        // the same frame.
        rig->state.update(0.013f * static_cast<float>(i));  // spread the phases
        rigs.push_back(std::move(rig));
    }
    // Half of them in the middle of a mix, as when buddies change what they do.
    for (int i = 0; i < 40; i += 2)
        rigs[static_cast<std::size_t>(i)]->state.setAnimationByName(0, "walk", true);

    int frame = 0;
    for (auto _ : bench) {
        for (auto& rig : rigs) {
            // The order matters: update moves the time on, apply poses the bones for that time,
            // and the world transforms are then worked out from that pose.
            rig->state.update(1.f / 60);
            rig->state.apply(rig->skeleton);
            rig->skeleton.updateWorldTransform();
        }
        // Keep a mix under way every so often.
        if (++frame % 20 == 0) {
            // Frame 20 switches rig 1, frame 40 rig 2, and frame 800 comes round to rig 0. A mix
            // of about 24 frames outlasts the 20-frame gap, so one is still running when the next
            // begins.
            auto& rig = *rigs[static_cast<std::size_t>(frame / 20 % 40)];
            rig.state.setAnimationByName(
                0, rig.state.getCurrent(0)->animation()->name() == "walk" ? "idle" : "walk", true);
        }
        // Reads b19, at the end of the longest parent chain, so the compiler can't drop the
        // transforms as unused.
        benchmark::DoNotOptimize(rigs.front()->skeleton.bones().back().worldX);
    }
    benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_Skeletons40x20OneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
