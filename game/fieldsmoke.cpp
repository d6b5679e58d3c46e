/*
 * Plays a smoke emitter for a given time, then stops it. The constructor leaves it stopped, or
 * absent when its parameters are missing, and the later calls allow for that.
 */
#include "game/fieldsmoke.h"

#include "engine/particles/emitter.h"
#include "engine/particles/emitter_params.h"
#include "game/constdata.h"
#include "game/globals.h"

namespace ql {

fieldSmoke::fieldSmoke(eng::Group* parent, double x, double y) {
    if (!R().constdata || !R().constdata->particls.smoke) return;
    auto params = eng::emitterParamsFromJson(*R().constdata->particls.smoke, "smoke");
    if (!params) return;
    auto e = eng::newEmitter(parent, *params);
    if (!e) return;
    e->x = x;
    e->y = y;
    e->stop();
    state_->effect = std::move(e);
}

void fieldSmoke::act_effect(double ms) {
    auto& s = *state_;
    if (!s.effect) return;
    // Without this, the timer of an earlier call would cut the new run short.
    if (s.timer) timer_remove(s.timer);
    s.effect->start();
    s.running = true;
    // A weak pointer, so a pending timer does not keep the state alive.
    std::weak_ptr<State> weak = state_;
    s.timer = timer_add(ms, [weak] {
        auto st = weak.lock();
        if (!st) return;
        if (st->effect) st->effect->stop();
        st->running = false;
        st->timer.reset();
    });
}

void fieldSmoke::stop() {
    auto& s = *state_;
    if (s.timer) timer_remove(s.timer);
    s.timer.reset();
    if (s.effect) s.effect->stop();
    s.running = false;
}

}  // namespace ql
