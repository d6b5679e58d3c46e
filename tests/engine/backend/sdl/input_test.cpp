// SDL events turned into the engine's touches, keys and system events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/backend/sdl/input.h"
#include "engine/runtime/engine.h"

using namespace eng;

namespace {

// A window of 432 × 640 points drawn at 864 × 1280 pixels: the content of 768 × 1136 is scaled by
// 1280 / 1136 and 0.6 units are cut off on the left and on the right.
struct Window {
    // The engine gets the same 864 × 1280 pixels that setWindowSize receives below. If the two
    // disagreed, the expected content coordinates would no longer hold.
    Engine e{[] {
        EngineConfig c;
        c.pixelWidth = 864;
        c.pixelHeight = 1280;
        return c;
    }()};
    SdlInput in;
    std::vector<std::string> seen;
    // The listeners capture this, so a Window has to stay where it was built: a copy's listeners
    // would still write into the first object's list.
    Window() {
        in.setWindowSize(432, 640, 864, 1280);
        e.addGlobalTouchListener([this](TouchEvent& t) {
            // One decimal is enough to tell the expected positions apart and lets them be compared
            // as text without floating-point noise.
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s %d %.1f %.1f", toString(t.phase), t.id, t.x, t.y);
            seen.push_back(buf);
            return true;
        });
        e.addKeyListener([this](const KeyEvent& k) {
            seen.push_back(k.keyName + (k.down ? " down" : " up"));
            return true;
        });
        e.addSystemListener([this](const SystemEvent& s) { seen.push_back(toString(s.type)); });
    }
    // The returned action is what the caller has to do itself, such as quit or redraw; touches,
    // keys and system events reach the listeners through the engine instead.
    SdlInput::Action feed(const SDL_Event& ev) { return in.handle(ev, e); }
    // Returns what one engine step hands to the listeners. The list is cleared before the step, so
    // an event delivered already during feed would be lost here and fail the comparison: input has
    // to wait in the engine until step.
    std::vector<std::string> deliver() {
        seen.clear();
        e.step(16);
        return seen;
    }
};

SDL_Event mouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = button;
    ev.button.which = which;
    ev.button.x = x;
    ev.button.y = y;
    return ev;
}
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.which = which;
    ev.motion.x = x;
    ev.motion.y = y;
    return ev;
}
// x and y are fractions of the window from 0 to 1, as SDL reports fingers, unlike the mouse
// helpers, which take window points.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event ev{};
    ev.type = type;
    // All fingers share one touch device, so only the finger id tells them apart.
    ev.tfinger.touchId = 5;
    ev.tfinger.fingerId = id;
    ev.tfinger.x = x;
    ev.tfinger.y = y;
    return ev;
}
SDL_Event key(bool down, SDL_Keycode k, bool repeat = false) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.sym = k;
    ev.key.repeat = repeat;
    return ev;
}
SDL_Event windowEvent(Uint8 what) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = what;
    return ev;
}
SDL_Event plain(Uint32 type) {
    SDL_Event ev{};
    ev.type = type;
    return ev;
}

TEST(SdlInput, MouseIsTouchOneAndFingersHaveTheirOwnIdsInContentUnits) {
    Window w;
    w.feed(mouseMotion(10, 10));                                              // no button held
    w.feed(mouseButton(true, 216, 320, SDL_BUTTON_RIGHT));                    // not the left button
    // SDL can also report a touch as a mouse press with this id. Taken as a real press, it would
    // give a second touch for the same finger.
    w.feed(mouseButton(true, 216, 320, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));  // a touch's echo
    // 216 points are 432 pixels; divided by the scale 1280 / 1136 that is 383.4 units, and the 0.6
    // cut off on the left makes 384.0. Down the window, 640 pixels give 568.0 with nothing cut
    // off.
    w.feed(mouseButton(true, 216, 320));                                      // the window's centre
    w.feed(mouseMotion(0, 0));
    w.feed(mouseButton(false, 0, 0));
    w.feed(mouseMotion(5, 5));  // released
    EXPECT_EQ(w.deliver(), (std::vector<std::string>{"began 1 384.0 568.0", "moved 1 0.6 0.0",
                                                     "ended 1 0.6 0.0"}));

    w.feed(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    w.feed(finger(SDL_FINGERDOWN, 8, 0, 0));
    // The far corner: 864 pixels are 766.8 units, plus 0.6 makes 767.4, and 1280 pixels are
    // 1136.0. Finger 8 is still down here, so the move must carry finger 7's id, 2.
    w.feed(finger(SDL_FINGERMOTION, 7, 1, 1));
    w.feed(finger(SDL_FINGERUP, 7, 1, 1));
    w.feed(finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));  // finger 7 is up
    w.feed(finger(SDL_FINGERUP, 8, 0, 0));
    EXPECT_EQ(w.deliver(), (std::vector<std::string>{"began 2 384.0 568.0", "began 3 0.6 0.0",
                                                     "moved 2 767.4 1136.0", "ended 2 767.4 1136.0",
                                                     "ended 3 0.6 0.0"}));
}

// The cases run in order on one SdlInput, so each starts from the state the earlier ones left,
// such as suspended or not. Moving a row can change what later rows expect.
TEST(SdlInput, BackKeysSuspendResumeAndWindowActions) {
    Window w;
    struct Case {
        SDL_Event ev;
        SdlInput::Action action;
    } cases[] = {
        {key(true, SDLK_ESCAPE), SdlInput::Action::None},
        {key(true, SDLK_ESCAPE, true), SdlInput::Action::None},  // auto-repeat
        {key(false, SDLK_ESCAPE), SdlInput::Action::None},
        {key(true, SDLK_AC_BACK), SdlInput::Action::None},
        {key(false, SDLK_AC_BACK), SdlInput::Action::None},
        {key(true, SDLK_a), SdlInput::Action::None},
        {key(true, SDLK_F12), SdlInput::Action::Screenshot},
        {key(false, SDLK_F12), SdlInput::Action::None},
        // Focus changes alone neither suspend nor resume.
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), SdlInput::Action::None},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), SdlInput::Action::None},
        {windowEvent(SDL_WINDOWEVENT_MINIMIZED), SdlInput::Action::None},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), SdlInput::Action::None},  // minimising takes it
        {windowEvent(SDL_WINDOWEVENT_MINIMIZED), SdlInput::Action::None},   // already suspended
        // Back on screen: the picture is shown again.
        {windowEvent(SDL_WINDOWEVENT_RESTORED), SdlInput::Action::Exposed},
        {windowEvent(SDL_WINDOWEVENT_SHOWN), SdlInput::Action::Exposed},  // already resumed
        {windowEvent(SDL_WINDOWEVENT_MINIMIZED), SdlInput::Action::None},
        {windowEvent(SDL_WINDOWEVENT_MAXIMIZED), SdlInput::Action::Exposed},  // back, maximised
        {windowEvent(SDL_WINDOWEVENT_EXPOSED), SdlInput::Action::Exposed},
        {plain(SDL_RENDER_TARGETS_RESET), SdlInput::Action::Exposed},
        {plain(SDL_RENDER_DEVICE_RESET), SdlInput::Action::Exposed},
        {plain(SDL_APP_WILLENTERBACKGROUND), SdlInput::Action::None},
        {plain(SDL_APP_DIDENTERFOREGROUND), SdlInput::Action::None},
        {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), SdlInput::Action::Resized},
        {windowEvent(SDL_WINDOWEVENT_CLOSE), SdlInput::Action::Quit},
        {plain(SDL_QUIT), SdlInput::Action::Quit},
    };
    // Each action is checked as its event is fed, while the events pile up for the single deliver
    // below. A mismatch doesn't stop the loop; the message gives the row, counted from 0.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(w.feed(cases[i].ev), cases[i].action) << "case " << i;
    // Escape and the back key each give one pair, with nothing for the auto-repeat, the letter or
    // F12. The three suspend and resume pairs come from minimise and restore, minimise and
    // maximise, and the app going to the background and returning. The second minimise and the
    // shown event after the restore add nothing.
    EXPECT_EQ(w.deliver(), (std::vector<std::string>{"back down", "back up", "back down", "back up",
                                                     "applicationSuspend", "applicationResume",
                                                     "applicationSuspend", "applicationResume",
                                                     "applicationSuspend", "applicationResume"}));
}

}  // namespace
