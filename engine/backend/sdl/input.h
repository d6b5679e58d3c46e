#pragma once
#include <cstdint>
#include <map>
#include <utility>

union SDL_Event;

namespace eng {

class Engine;

// Turns SDL events into the engine's touches, keys and system events (queued for the next
// frame). The mouse is touch 1; each finger of a touch screen gets its own id from 2 on.
class SdlInput {
public:
    // Exposed: the window must be shown again (uncovered, restored, or its textures lost).
    enum class Action { None, Quit, Screenshot, Resized, Exposed };

    // The window in points and its drawable area in pixels (they differ on high-density screens).
    void setWindowSize(int windowW, int windowH, int pixelW, int pixelH);
    Action handle(const SDL_Event& ev, Engine& engine);
    bool suspended() const { return suspended_; }

private:
    void toContent(Engine& e, double px, double py, double& cx, double& cy) const;
    bool mouseDown_ = false;
    bool suspended_ = false;
    double pointToPixelX_ = 1, pointToPixelY_ = 1;
    int pixelW_ = 1, pixelH_ = 1;
    std::map<std::pair<int64_t, int64_t>, int> fingers_;
    int nextFinger_ = 2;
};

}  // namespace eng
