#pragma once
// What the presentation pieces (buttons, time panels, strips, bubbles, sounds) need from the
// rest of the game, in one place: tracked timers, the settings switches, the debug log, texts and
// the image helper. Each is a thin pass-through so the pieces stay the same when the helpers
// behind them change.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "game/imghelper.h"
#include "game/imghelper_text.h"

namespace ql::tk {

// A timer that a scene change cancels (`timer_add`).
eng::TimerPtr timer_add(double ms, std::function<void()> fn);
void timer_remove(const eng::TimerPtr& t);

// A boolean switch of the settings record; `dflt` when absent or not a boolean.
bool settingBool(std::string_view key, bool dflt);

// The debug log (`pr`): written only while the settings allow debug output.
void pr(const std::string& line);

// One line of text in a font name "res/fonts/<weight>_<NN>.fnt", at (0, 0) of `group`.
std::shared_ptr<FontText> fontText(const std::string& txt, const std::string& font,
                                   const colorList& color = {1, 1, 1}, eng::Group* group = nullptr);

// A colour given as 0..255 components.
inline eng::Color rgb255(double r, double g, double b, double a = 1) {
    return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0),
            static_cast<float>(b / 255.0), static_cast<float>(a)};
}

// The image helper of the registry (one of its own when the registry has none yet).
ImgHelper& ih();

// Moves the object so that the centre of its bounds stands at (cx, cy) of its parent.
void centreAt(const eng::ObjectPtr& o, double cx, double cy);
// A picture of the sheets in `g`, scaled, with its centre at (cx, cy); null when it is missing.
std::shared_ptr<eng::Image> placeAt(const std::string& frame, const sheetList& sheets,
                                    eng::Group& g, double cx, double cy, double scale = 1);

// Visible width of the screen in content units.
double visibleWidth();

// A whole random number lo..hi (the game seeds the generator at start).
int random(int lo, int hi);

}  // namespace ql::tk
