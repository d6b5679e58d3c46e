/*
 * Turns SDL events into touches, keys and suspend or resume events queued on the engine, and
 * returns as an Action what is left to the caller: quitting, resizing, redrawing or taking a
 * screenshot. Pointer positions first become pixels, by the sizes last given to setWindowSize(),
 * then content units, by the engine's current screen. The held mouse button, the fingers down and
 * the suspended state are remembered between calls, so that a release without its press, or a
 * second suspend, queues nothing.
 */
#include "engine/backend/sdl/input.h"

#include <SDL.h>

#include "engine/runtime/engine.h"

namespace eng {

// Mouse events count window points, which can be larger than pixels: a window 800 points and 1600
// pixels wide gives a factor of 2, so x = 100 becomes pixel 200. A window side of zero gives a
// factor of 1 instead of a division by zero.
void SdlInput::setWindowSize(int windowW, int windowH, int pixelW, int pixelH) {
    pixelW_ = std::max(1, pixelW);
    pixelH_ = std::max(1, pixelH);
    pointToPixelX_ = windowW > 0 ? static_cast<double>(pixelW_) / windowW : 1;
    pointToPixelY_ = windowH > 0 ? static_cast<double>(pixelH_) / windowH : 1;
}

// With scale 2 and origin -50, pixel 200 is content 200 / 2 - 50 = 50. The screen's scale must not
// be zero.
void SdlInput::toContent(Engine& e, double px, double py, double& cx, double& cy) const {
    const Screen& s = e.screen();
    cx = px / s.scale + s.screenOriginX;
    cy = py / s.scale + s.screenOriginY;
}

SdlInput::Action SdlInput::handle(const SDL_Event& ev, Engine& e) {
    double cx = 0, cy = 0;
    switch (ev.type) {
        case SDL_QUIT:
            return Action::Quit;

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches reach us as finger events; their mouse echoes would be a second touch.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            // Keeps Began and Ended strictly alternating for touch 1, the mouse's.
            if (down == mouseDown_) break;
            mouseDown_ = down;
            toContent(e, ev.button.x * pointToPixelX_, ev.button.y * pointToPixelY_, cx, cy);
            e.queueTouch(down ? TouchPhase::Began : TouchPhase::Ended, 1, cx, cy);
            break;
        }
        case SDL_MOUSEMOTION:
            // Hovering without the button held has no touch to move.
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            toContent(e, ev.motion.x * pointToPixelX_, ev.motion.y * pointToPixelY_, cx, cy);
            e.queueTouch(TouchPhase::Moved, 1, cx, cy);
            break;

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // A finger id is only meaningful within its touch device, hence the pair.
            auto key = std::make_pair(static_cast<int64_t>(ev.tfinger.touchId),
                                      static_cast<int64_t>(ev.tfinger.fingerId));
            auto it = fingers_.find(key);
            // Finger positions are fractions of the window, so they skip the point-to-pixel
            // factors: 0.5 of 1600 pixels is 800.
            toContent(e, ev.tfinger.x * pixelW_, ev.tfinger.y * pixelH_, cx, cy);
            if (ev.type == SDL_FINGERDOWN) {
                if (it != fingers_.end()) break;  // already down
                int id = nextFinger_++;
                // After id 1000000 the count restarts at 2, since 1 is the mouse's.
                if (nextFinger_ > 1000000) nextFinger_ = 2;
                fingers_[key] = id;
                e.queueTouch(TouchPhase::Began, id, cx, cy);
            } else if (it != fingers_.end()) {
                e.queueTouch(ev.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved,
                             it->second, cx, cy);
                // Erased only after its id went out with Ended; the same finger pressed again gets
                // a new id.
                if (ev.type == SDL_FINGERUP) fingers_.erase(it);
            }
            break;
        }

        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (ev.key.repeat) break;
            SDL_Keycode k = ev.key.keysym.sym;
            bool down = ev.type == SDL_KEYDOWN;
            if (k == SDLK_ESCAPE || k == SDLK_AC_BACK)
                e.queueKey("back", down);
            else if (k == SDLK_F12 && down)
                return Action::Screenshot;
            break;
        }

        case SDL_APP_WILLENTERBACKGROUND:
            // The flag is shared with minimising below, so one departure reported both ways
            // suspends once.
            if (!suspended_) {
                suspended_ = true;
                e.queueSystem(SystemEventType::ApplicationSuspend);
            }
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (suspended_) {
                suspended_ = false;
                e.queueSystem(SystemEventType::ApplicationResume);
            }
            break;

        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return Action::Quit;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Later pointer positions are wrong until the caller passes the new sizes to
                    // setWindowSize().
                    return Action::Resized;
                // Only minimising puts the game away, as leaving the app does on a phone; a
                // window that merely loses the focus (another window in front) keeps running.
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (!suspended_) {
                        suspended_ = true;
                        e.queueSystem(SystemEventType::ApplicationSuspend);
                    }
                    break;
                // Un-minimising restores the window, or maximises it when it was maximised.
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    // A window also reports being shown or maximised without having been
                    // minimised; that asks for a redraw but no resume.
                    if (suspended_) {
                        suspended_ = false;
                        e.queueSystem(SystemEventType::ApplicationResume);
                    }
                    return Action::Exposed;
                case SDL_WINDOWEVENT_EXPOSED:
                    return Action::Exposed;
                default:
                    break;
            }
            break;

        // The renderer lost its textures (a graphics driver reset): the picture is shown anew.
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            return Action::Exposed;

        default:
            break;
    }
    // Also the result for events that were queued, not just for ignored ones.
    return Action::None;
}

}  // namespace eng
