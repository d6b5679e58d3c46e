#pragma once
// The waiting overlay: a veil over the whole screen that takes every touch, with a ring in the
// middle turning in 45-degree jumps while the game waits for something outside it.
#include <memory>
#include <vector>

#include "engine/core/timers.h"
#include "engine/display/object.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

class spinner {
public:
    spinner() = default;
    ~spinner();
    spinner(const spinner&) = delete;
    spinner& operator=(const spinner&) = delete;

    static constexpr double kStepDegrees = 45;
    static constexpr double kStepMs = 75;

    // Builds the overlay, hidden, in `group` (the main scene's layer); the ring is the frame
    // "krug" of `sheets`.
    void init(eng::Group* group, const sheetList& sheets);
    // Shows the overlay in front of its layer and turns the ring; one chain of steps at most.
    void show();
    // Hides it and cancels the pending step.
    void hide();

    std::shared_ptr<eng::Group> group;
    std::shared_ptr<eng::DisplayObject> krug;
    eng::TimerPtr timer;

private:
    void step();
};

}  // namespace ql
