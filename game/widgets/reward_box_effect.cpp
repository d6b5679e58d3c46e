/*
 * Builds a skeleton animation inside a new group under the given parent and scales that group up,
 * returning both so the caller can later stop the animation separately. Without an image helper
 * the group is still made and grown, but stays empty.
 */
#include "game/widgets/reward_box_effect.h"

#include "engine/display/transitions.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/ql.h"

namespace ql {

RewardBoxEffect rewardBoxEffect(const RewardBoxEffectParams& params) {
    RewardBoxEffect out;
    out.group = eng::newGroup(params.parent);
    out.group->y = params.y;
    if (R().ih) {
        auto data = R().ih->getAnimationData("res/animations/box/boxrandreward.json");
        AnimParams p;
        p.group = out.group.get();
        p.sheet_list = params.sheets;
        p.skin = params.skin;
        p.animation = "01_in";
        auto item = params.item;
        // The item function is copied into the callback, so it does not depend on params after the
        // return.
        p.create_image_callback = [item](const eng::skel::RegionAttachment&,
                                         const eng::skel::Slot& s) -> eng::ObjectPtr {
            if (s.data().name != "item") return nullptr;
            return item ? item() : eng::newGroup();
        };
        // The instance is known only once made; the entry's end turns it to its idle pose.
        auto self = std::make_shared<std::weak_ptr<animInstance>>();
        // The weak pointer keeps the animation from owning itself through its own callback.
        p.onComplete = [self](int, int) {
            auto a = self->lock();
            if (a && a->state) a->state->setAnimationByName(0, "04_idle", false);
        };
        out.anim = R().ih->setAnimationFromData(data, p);
        *self = out.anim;
    }
    out.group->xScale = out.group->yScale = 0.1;
    // Full size is reached 600 ms after the call: 200 waiting, 400 growing.
    if (eng::Engine::exists()) {
        eng::TransitionParams t;
        t.time = 400;
        t.delay = 200;
        t.props.xScale = 1.0;
        t.props.yScale = 1.0;
        eng::Engine::current().transitions().to(out.group, std::move(t));
    }
    return out;
}

// Clears the caller's own pointer, so a second call does nothing.
void stopRewardBoxEffect(std::shared_ptr<animInstance>& anim) {
    // The per-frame update goes before the skeleton.
    if (anim) enterframe_remove(anim->update_animations.lock());
    anim.reset();
}

}  // namespace ql
