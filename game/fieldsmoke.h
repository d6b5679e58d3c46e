#pragma once
// The smoke of a field item (an egg, a food pile): an emitter of the catalogue's smoke at the
// item's shadow, stopped until `act_effect` runs it for a while.

#include <memory>

#include "engine/core/timers.h"
#include "engine/display/object.h"

namespace eng {
class ParticleEmitter;
}

namespace ql {

class fieldSmoke {
public:
    // Inserted into `parent` at (x, y); without the catalogue's smoke nothing is made.
    fieldSmoke(eng::Group* parent, double x, double y);
    fieldSmoke(const fieldSmoke&) = delete;
    fieldSmoke& operator=(const fieldSmoke&) = delete;

    // Runs the smoke for `ms` milliseconds; a new call restarts the period.
    void act_effect(double ms);
    void stop();
    bool running() const { return state_->running; }

private:
    // Shared with the pending stop, which outlives nothing: it holds the state weakly.
    struct State {
        std::shared_ptr<eng::ParticleEmitter> effect;
        eng::TimerPtr timer;
        bool running = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ql
