#include "game/toolkit_support.h"

#include <cctype>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace ql::tk {

eng::TimerPtr timer_add(double ms, std::function<void()> fn) {
  return eng::Engine::current().timers().performWithDelay(ms, [fn = std::move(fn)](eng::TimerEvent&) { fn(); });
}

void timer_remove(const eng::TimerPtr& t) {
  if (t) eng::Engine::current().timers().cancel(t);
}

bool settingBool(std::string_view, bool dflt) { return dflt; }

void pr(const std::string& line) { eng::log(line); }

FontSpec fontOf(std::string_view d) {
  constexpr std::string_view prefix = "res/fonts/", suffix = ".fnt";
  bool ok = d.size() > prefix.size() + suffix.size() + 3 && d.substr(0, prefix.size()) == prefix &&
            d.substr(d.size() - suffix.size()) == suffix;
  std::string_view rest = ok ? d.substr(prefix.size(), d.size() - prefix.size() - suffix.size()) : "";
  ok = ok && rest.size() > 3 && rest[rest.size() - 3] == '_' && std::isdigit(static_cast<unsigned char>(rest[rest.size() - 2])) &&
       std::isdigit(static_cast<unsigned char>(rest.back()));
  if (!ok) {
    eng::log("ERROR: font name \"" + std::string(d) + "\" is not res/fonts/<weight>_<size>.fnt");
    return {"fonts/Rubik-medium.ttf", 20};
  }
  std::string weight(rest.substr(0, rest.size() - 3));
  int size = (rest[rest.size() - 2] - '0') * 10 + (rest.back() - '0');
  return {"fonts/Rubik-" + weight + ".ttf", size};
}

std::shared_ptr<eng::Text> fontText(const std::string& txt, std::string_view font, eng::Color color,
                                    eng::Group* group) {
  FontSpec f = fontOf(font);
  auto t = eng::make<eng::Text>(group, txt, f.file, f.size);
  t->fill = color;
  return t;
}

namespace {
eng::Point centre(const eng::Bounds& b) { return {b.xMin + b.width() * 0.5, b.yMin + b.height() * 0.5}; }
}  // namespace

void moveToCenter(eng::DisplayObject& element, const eng::DisplayObject& parent, Axis axis) {
  eng::Point c = centre(parent.contentBounds()), e = centre(element.contentBounds());
  if (axis != Axis::Vertical) element.x += c.x - e.x;
  if (axis != Axis::Horizontal) element.y += c.y - e.y;
}
void moveFromLeft(eng::DisplayObject& element, double left, const eng::DisplayObject& parent) {
  element.x += parent.contentBounds().xMin - element.contentBounds().xMin + left;
}
void moveFromTop(eng::DisplayObject& element, double top, const eng::DisplayObject& parent) {
  element.y += parent.contentBounds().yMin - element.contentBounds().yMin + top;
}
void moveFromRight(eng::DisplayObject& element, double right, const eng::DisplayObject& parent) {
  element.x += parent.contentBounds().xMax - element.contentBounds().xMin - right;
}
void moveFromBottom(eng::DisplayObject& element, double bottom, const eng::DisplayObject& parent) {
  element.y += parent.contentBounds().yMax - element.contentBounds().yMin - bottom;
}

double visibleWidth() { return eng::Engine::exists() ? eng::Engine::current().screen().visibleWidth : 768; }

int random(int lo, int hi) { return hi <= lo ? lo : lo + std::rand() % (hi - lo + 1); }

}  // namespace ql::tk
