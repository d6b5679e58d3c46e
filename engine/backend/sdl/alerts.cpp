/*
 * Shows open alerts as blocking SDL message boxes, oldest first, and passes the pressed button's
 * number to answer(). If SDL cannot show a box, broken_ stays set and later calls show none.
 */
#include "engine/backend/sdl/alerts.h"

#include <SDL.h>

#include "engine/core/log.h"

namespace eng {

void SdlAlerts::present(size_t count) {
    // An alert that an answer opens waits for the next frame.
    for (size_t n = count; n > 0 && !broken_ && !open().empty(); --n) {
        const PendingAlert& a = open().front();
        std::vector<SDL_MessageBoxButtonData> buttons;
        // The button data holds raw pointers into these strings, so labels must stay unchanged
        // until the box returns.
        std::vector<std::string> labels = a.buttons;
        for (size_t i = 0; i < labels.size(); ++i) {
            Uint32 flags = 0;
            if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (i + 1 == labels.size()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            // Ids start at 1, leaving 0 for "no button". Of two buttons, id 1 takes Return and id
            // 2 Escape; a single button takes both.
            buttons.push_back({flags, static_cast<int>(i) + 1, labels[i].c_str()});
        }
        // An alert without buttons still needs one to be closed; it answers "no button".
        if (buttons.empty())
            buttons.push_back(
                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                 0, "Ok"});
        std::string title = a.title, text = a.text;
        SDL_MessageBoxData box{};
        box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        box.window = parent_;
        box.title = title.c_str();
        box.message = text.c_str();
        box.numbuttons = static_cast<int>(buttons.size());
        box.buttons = buttons.data();
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) {
            log(std::string("WARNING: cannot show a native alert (") + SDL_GetError() +
                "); alerts wait for scripted answers");
            // The alert is left unanswered, so it stays open.
            broken_ = true;
            break;
        }
        // SDL reports -1 when the box is closed without a choice; that becomes 0.
        answer(pressed < 0 ? 0 : pressed);
    }
}

}  // namespace eng
