#pragma once
// The spotlight overlay: the visible screen darkened except a round hole around one point, with
// touches let through only inside the hole, to point the player at one control.
#include <memory>

#include "engine/display/object.h"

namespace ql {

class flashlight {
public:
    // Replaces any earlier overlay by one whose hole is centred on (x, y), content coordinates, on
    // top of everything on the stage.
    void show(double x, double y);
    // Removes the overlay; nothing without one.
    void hide();

    // The overlay: a canvas of the visible screen's size holding the dark layer and the hole.
    const std::shared_ptr<eng::CanvasImage>& overlay() const { return overlay_; }
    const std::shared_ptr<eng::Circle>& hole() const { return circle_; }

    static constexpr double kRadius = 100;

private:
    std::shared_ptr<eng::CanvasImage> overlay_;
    std::shared_ptr<eng::Circle> circle_;
};

}  // namespace ql
