#pragma once
// What the presentation pieces (buttons, time panels, strips, bubbles, sounds) need from the
// rest of the game, in one place: tracked timers, the settings switches, the debug log, texts in
// a font descriptor and placement by content bounds. Each is a thin pass-through so the pieces
// stay the same when the helpers behind them change.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/timers.h"
#include "engine/display/object.h"

namespace ql::tk {

// A timer that a scene change cancels (`timer_add`).
eng::TimerPtr timer_add(double ms, std::function<void()> fn);
void timer_remove(const eng::TimerPtr& t);

// A boolean switch of the settings record; `dflt` when absent or not a boolean.
bool settingBool(std::string_view key, bool dflt);

// The debug log (`pr`): written only while the settings allow debug output.
void pr(const std::string& line);

// Font file and size of a descriptor "res/fonts/<weight>_<NN>.fnt": "fonts/Rubik-<weight>.ttf"
// at NN units. A name of another form gives the medium font at 20 and a log line.
struct FontSpec {
  std::string file;
  int size = 20;
};
FontSpec fontOf(std::string_view descriptor);

// One line of text in a font descriptor, at (0, 0) of `group` with the top-left anchor.
std::shared_ptr<eng::Text> fontText(const std::string& txt, std::string_view font, eng::Color color = {},
                                    eng::Group* group = nullptr);

// A colour given as 0..255 components.
inline eng::Color rgb255(double r, double g, double b, double a = 1) {
  return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0),
          static_cast<float>(a)};
}

// Placement by content bounds (independent of anchors and nesting).
enum class Axis { Both, Horizontal, Vertical };
void moveToCenter(eng::DisplayObject& element, const eng::DisplayObject& parent, Axis axis = Axis::Both);
void moveFromLeft(eng::DisplayObject& element, double left, const eng::DisplayObject& parent);
void moveFromTop(eng::DisplayObject& element, double top, const eng::DisplayObject& parent);
void moveFromRight(eng::DisplayObject& element, double right, const eng::DisplayObject& parent);
void moveFromBottom(eng::DisplayObject& element, double bottom, const eng::DisplayObject& parent);

// Visible width of the screen in content units.
double visibleWidth();

// A whole random number lo..hi (the game seeds the generator at start).
int random(int lo, int hi);

}  // namespace ql::tk
