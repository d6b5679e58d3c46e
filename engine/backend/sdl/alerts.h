#pragma once
#include "engine/services/alerts.h"

struct SDL_Window;

namespace eng {

// Native alerts as the desktop's own message boxes over the window (SDL_ShowMessageBox), one at a
// time, from the frame after they were asked for. Return picks the first button, Escape the last;
// closing the box answers 0. The box holds the game until it is answered, as a modal dialog does;
// the frames missed meanwhile are caught up afterwards, so the game's clock keeps up with the wall
// clock. Answers planned by a script (answerNext) still apply; when no box can be shown, alerts
// wait for such answers.
class SdlAlerts : public ScriptedAlerts {
public:
    explicit SdlAlerts(SDL_Window* parent) : parent_(parent) {}

protected:
    void present(size_t count) override;

private:
    SDL_Window* parent_;
    bool broken_ = false;
};

}  // namespace eng
