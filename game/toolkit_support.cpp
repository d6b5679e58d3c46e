#include "game/toolkit_support.h"

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ql.h"

namespace ql::tk {

eng::TimerPtr timer_add(double ms, std::function<void()> fn) {
  return eng::Engine::current().timers().performWithDelay(ms, [fn = std::move(fn)](eng::TimerEvent&) { fn(); });
}

void timer_remove(const eng::TimerPtr& t) {
  if (t) eng::Engine::current().timers().cancel(t);
}

bool settingBool(std::string_view, bool dflt) { return dflt; }

void pr(const std::string& line) { eng::log(line); }

std::shared_ptr<FontText> fontText(const std::string& txt, const std::string& font, const colorList& color,
                                   eng::Group* group) {
  static IhText texts;
  return texts.getFontText({txt, font, color, group});
}

ImgHelper& ih() {
  if (auto& r = R().ih) return *r;
  static ImgHelper own;
  return own;
}

double visibleWidth() { return eng::Engine::exists() ? eng::Engine::current().screen().visibleWidth : 768; }

int random(int lo, int hi) { return hi <= lo ? lo : lo + std::rand() % (hi - lo + 1); }

}  // namespace ql::tk
