#pragma once
// Placement of display objects relative to another object's content bounds or to the visible
// screen. Every screen and window of the game is laid out with these after its objects are made.
#include <string_view>

#include "engine/display/geometry.h"
#include "engine/display/object.h"

namespace ql {

// The visible part of the content area, in content coordinates (under "zoomEven" it lies
// within the content area).
eng::Bounds visibleScreenRect();

// Layout operations of the image helper. They need no state, so they are static: callers may
// use them through `QL.ih` or directly.
class IhLayout {
public:
    // Centres the element's bounds on the parent's bounds (or on the visible screen). `type`
    // "vertical" moves only y, "horizontal" only x, anything else both.
    static void moveToCenter(const eng::ObjectPtr& element, const eng::ObjectPtr& parent = nullptr,
                             std::string_view type = {});
    // With a parent: the element's left (top) edge `left` (`top`) units inside the parent's left
    // (top) edge. Without: the element's x (y) is the visible screen's left (top) + the distance.
    static void moveFromLeft(const eng::ObjectPtr& element, double left,
                             const eng::ObjectPtr& parent = nullptr);
    static void moveFromTop(const eng::ObjectPtr& element, double top,
                            const eng::ObjectPtr& parent = nullptr);
    // These place the element's left (top) edge `right` (`bottom`) units before the parent's (or
    // the screen's) right (bottom) edge: to align right edges at a margin m pass width + m.
    static void moveFromRight(const eng::ObjectPtr& element, double right,
                              const eng::ObjectPtr& parent = nullptr);
    static void moveFromBottom(const eng::ObjectPtr& element, double bottom,
                               const eng::ObjectPtr& parent = nullptr);
    static void setScale(const eng::ObjectPtr& element, double xScale, double yScale);
    // Changes the anchors and shifts the element so that it stays where it was on screen.
    static void position_by_anchors(const eng::ObjectPtr& element, double anchorX, double anchorY);
};

}  // namespace ql
