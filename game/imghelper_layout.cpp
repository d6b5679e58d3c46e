/*
 * Places display objects by comparing bounds in content coordinates. With a parent, the move
 * functions add the difference between the two objects' bounds to the element's position, so the
 * element's anchors do not matter; without one, the edge functions set x or y outright from the
 * visible screen. A null element is logged and skipped by all of them.
 */
#include "game/imghelper_layout.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace ql {

namespace {

const eng::Screen& screen() { return eng::Engine::current().screen(); }
// The hidden strip on one side: content 1000 wide with 800 visible gives 100, so the visible part
// runs from 100 to 900.
double xOffset() { return (screen().contentWidth - screen().visibleWidth) / 2; }
double yOffset() { return (screen().contentHeight - screen().visibleHeight) / 2; }

// A null element is a caller's slip; it must not take the game down.
bool usable(const eng::ObjectPtr& element, const char* op) {
    if (element) return true;
    eng::log(std::string("ERROR: ") + op + ": no element to place");
    return false;
}

}  // namespace

eng::Bounds visibleScreenRect() {
    const auto& s = screen();
    return {xOffset(), yOffset(), s.visibleWidth + xOffset(), s.visibleHeight + yOffset()};
}

void IhLayout::moveToCenter(const eng::ObjectPtr& element, const eng::ObjectPtr& parent,
                            std::string_view type) {
    if (!usable(element, "moveToCenter")) return;
    eng::Bounds ref = parent ? parent->contentBounds() : visibleScreenRect();
    // Bounds 20..120 against 0..300 have middles 70 and 150, so x grows by 80. The difference is
    // in content units but is added in the units of the element's own parent, which must therefore
    // be unscaled.
    eng::Bounds own = element->contentBounds();
    double cx = ref.xMin + (ref.xMax - ref.xMin) * 0.5, cy = ref.yMin + (ref.yMax - ref.yMin) * 0.5;
    double ex = own.xMin + (own.xMax - own.xMin) * 0.5, ey = own.yMin + (own.yMax - own.yMin) * 0.5;
    if (type != "vertical") element->x += cx - ex;
    if (type != "horizontal") element->y += cy - ey;
}

void IhLayout::moveFromLeft(const eng::ObjectPtr& element, double left,
                            const eng::ObjectPtr& parent) {
    if (!usable(element, "moveFromLeft")) return;
    if (parent)
        element->x += parent->contentBounds().xMin - element->contentBounds().xMin + left;
    else
        element->x = xOffset() + left;
}

void IhLayout::moveFromTop(const eng::ObjectPtr& element, double top,
                           const eng::ObjectPtr& parent) {
    if (!usable(element, "moveFromTop")) return;
    if (parent)
        element->y += parent->contentBounds().yMin - element->contentBounds().yMin + top;
    else
        element->y = yOffset() + top;
}

void IhLayout::moveFromRight(const eng::ObjectPtr& element, double right,
                             const eng::ObjectPtr& parent) {
    if (!usable(element, "moveFromRight")) return;
    // With the parent's right edge at 500, a 100 wide element and right 120, the element spans
    // 380..480 and leaves a margin of 20.
    if (parent)
        element->x += parent->contentBounds().xMax - element->contentBounds().xMin - right;
    else
        element->x = screen().contentWidth - xOffset() - right;
}

void IhLayout::moveFromBottom(const eng::ObjectPtr& element, double bottom,
                              const eng::ObjectPtr& parent) {
    if (!usable(element, "moveFromBottom")) return;
    if (parent)
        element->y += parent->contentBounds().yMax - element->contentBounds().yMin - bottom;
    else
        element->y = screen().contentHeight - yOffset() - bottom;
}

// Changes the element's bounds, so scale first and place afterwards.
void IhLayout::setScale(const eng::ObjectPtr& element, double xScale, double yScale) {
    if (!usable(element, "setScale")) return;
    element->xScale = xScale;
    element->yScale = yScale;
}

void IhLayout::position_by_anchors(const eng::ObjectPtr& element, double anchorX, double anchorY) {
    if (!usable(element, "position_by_anchors")) return;
    eng::Bounds b = element->contentBounds();
    // Uses the old anchors, so it has to run before they are overwritten. The shift is rounded
    // down to whole units: 101 wide from anchor 0 to 0.5 moves by 50.
    element->x += std::floor(b.width() * (anchorX - element->anchorX));
    element->y += std::floor(b.height() * (anchorY - element->anchorY));
    element->anchorX = anchorX;
    element->anchorY = anchorY;
}

}  // namespace ql
