#pragma once
// The reward box's effect ("boxrandreward") that the reward pop-ups show behind their item: the
// box plays its entry, then rests on its idle pose; its group starts at a tenth of its size and
// grows in once the window has begun to pop in.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/object.h"

namespace ql {

class animInstance;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

struct RewardBoxEffectParams {
    eng::Group* parent = nullptr;  // the window
    std::shared_ptr<const sheetList> sheets;
    double y = 0;  // the effect's centre in the window
    std::optional<std::string> skin;
    // What stands in the box's "item" slot; an empty group keeps it blank.
    std::function<eng::ObjectPtr()> item;
};

struct RewardBoxEffect {
    eng::GroupPtr group;                 // scaled as it grows in
    std::shared_ptr<animInstance> anim;  // none without an image helper
};

RewardBoxEffect rewardBoxEffect(const RewardBoxEffectParams& params);
// Stops the effect's per-frame update and lets the animation go; its group stays where it is.
void stopRewardBoxEffect(std::shared_ptr<animInstance>& anim);

}  // namespace ql
