#include "game/imghelper_panels.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"

namespace ql {

void swallowTouches(eng::DisplayObject& o) {
  o.addTouchListener([](eng::TouchEvent&) { return true; });
  o.addTapListener([](eng::TapEvent&) { return true; });
}

void RoundedPanel::setFillColor(float r, float g, float b) {
  for (auto& c : children()) c->setFillColor(r, g, b);
}

ImgHelper& IhPanels::ih() { return static_cast<ImgHelper&>(*this); }

std::shared_ptr<RoundedPanel> IhPanels::drawRoundedRectangle(std::string_view corners, const sheetList& sheets,
                                                           const colorList& color, double width, double height) {
  auto panel = std::make_shared<RoundedPanel>();
  auto first = ih().findInSheets(corners, sheets, 0, 0, panel.get());
  // Without its disc the panel still stands, with square corners.
  double d = first ? first->width() : 0;
  if (first) {
    ih().findInSheets(corners, sheets, width - d, 0, panel.get());
    ih().findInSheets(corners, sheets, 0, height - d, panel.get());
    ih().findInSheets(corners, sheets, width - d, height - d, panel.get());
  }
  eng::newRect(panel.get(), d / 2, 0, width - d, d);
  eng::newRect(panel.get(), d / 2, height - d, width - d, d);
  eng::newRect(panel.get(), 0, d / 2, width, height - d);
  eng::Color c = toColor(color);
  panel->setFillColor(c.r, c.g, c.b);
  return panel;
}

std::shared_ptr<eng::Rect> IhPanels::getFullScreenRect(eng::Group* group) {
  const auto& s = eng::Engine::current().screen();
  auto r = eng::newRect(group, (s.contentWidth - s.visibleWidth) / 2, (s.contentHeight - s.visibleHeight) / 2,
                        s.visibleWidth, s.visibleHeight);
  r->setFillColor(0, 4 / 255.0f, 81 / 255.0f, 0.01f);
  return r;
}

std::shared_ptr<eng::Rect> IhPanels::getBlockFullScreenRect(eng::Group* group) {
  auto r = getFullScreenRect(group);
  swallowTouches(*r);
  return r;
}

}  // namespace ql
