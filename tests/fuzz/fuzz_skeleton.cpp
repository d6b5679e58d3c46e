// The skeleton file reader, then what a buddy does with what it read: the set-up pose, every
// skin, each animation played, mixed and applied, and the hit areas. Nothing in the text may
// crash or reach undefined behaviour; a file that is refused says why.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/log.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_bounds.h"
#include "engine/skeleton/skeleton_json.h"
#include "tests/fuzz/fuzz_common.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    if (size == 0) return 0;
    // The first byte picks the scale the game reads rigs at, and how far animations run.
    const float scale = 0.5f + static_cast<float>(data[0] & 3) * 0.5f;
    const float step = static_cast<float>(data[0] >> 2) / 16.0f;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    eng::skel::SkeletonJson reader(scale);
    auto skeletonData = reader.readSkeletonData(text, "fuzz");
    if (!skeletonData) {
        check(!reader.getError().empty());
        return 0;
    }
    eng::skel::Skeleton skeleton(skeletonData);
    skeleton.setToSetupPose();
    skeleton.updateWorldTransform();
    (void)skeleton.getBounds();
    for (const auto& skin : skeletonData->skins) skeleton.setSkin(skin->name());
    skeleton.setSkin(nullptr);

    auto stateData = std::make_shared<eng::skel::AnimationStateData>(skeletonData);
    stateData->defaultMix = 0.2f;
    eng::skel::AnimationState state(stateData);
    int played = 0;
    for (const auto& animation : skeletonData->animations) {
        if (++played > 8) break;
        state.setAnimation(played % 2, animation.get(), (played & 1) != 0);
        state.addAnimation(0, animation.get(), false, -step);
        for (float t : {step, 0.016f, 1.5f, 0.0f}) {
            state.update(t);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
        }
    }
    (void)skeleton.getBounds();
    eng::skel::SkeletonBounds hitAreas;
    hitAreas.update(skeleton, true);
    (void)hitAreas.containsPoint(0, 0);
    (void)hitAreas.intersectsSegment(-100, -100, 100, 100);
    return 0;
}
