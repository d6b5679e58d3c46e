/*
 * Checks the IhLayout placement helpers against exact coordinates, first relative to a container's
 * bounds and then, where no container is passed, relative to the visible part of the screen. The
 * tests create an engine, call the helpers on rectangles and read the outcome back from the
 * element's position, content bounds or anchor. Successive moves act on the same element, so a
 * check on one axis also relies on earlier moves along the other axis having left it alone.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/imghelper_layout.h"

using namespace eng;
using ql::IhLayout;

namespace {

// A screen narrower than the content area: 640 px for 768 units, so the visible area begins
// 64 units right of the content's left edge.
EngineConfig narrowScreen() {
    EngineConfig c;
    c.pixelWidth = 640;
    c.pixelHeight = 1136;
    return c;
}

}  // namespace

TEST(Layout, PlacementAgainstAParentsBounds) {
    Engine e;
    auto panel = newGroup(&e.stage());
    panel->x = 100;
    panel->y = 200;
    // The panel's offset carries into the bounds: body spans 100 to 500 across and 200 to 500
    // down, and the expected values below are counted from those edges.
    auto body = newRect(panel.get(), 0, 0, 400, 300);
    auto icon = newRect(panel.get(), 5, 5, 40, 20);
    icon->anchorX = icon->anchorY = 0.5;  // the operations work on bounds, whatever the anchor

    // The distance runs from the container's right edge to the icon's left edge, so aligning the
    // right edges needs the icon's width added: 500 - 50 = 450, and 450 + 40 = 490.
    IhLayout::moveFromRight(icon, 40 + 10, body);
    EXPECT_DOUBLE_EQ(icon->contentBounds().xMax, 500 - 10)
        << "right edge 10 inside the panel's right edge";
    IhLayout::moveFromRight(icon, 10, body);
    EXPECT_DOUBLE_EQ(icon->contentBounds().xMin, 500 - 10)
        << "left edge 10 before the panel's right edge";
    IhLayout::moveFromLeft(icon, 7, body);
    EXPECT_DOUBLE_EQ(icon->contentBounds().xMin, 107);
    IhLayout::moveFromTop(icon, 9, body);
    EXPECT_DOUBLE_EQ(icon->contentBounds().yMin, 209);
    IhLayout::moveFromBottom(icon, -35, body);
    EXPECT_DOUBLE_EQ(icon->contentBounds().yMin, 500 + 35)
        << "a negative distance goes below the bottom edge";

    IhLayout::moveToCenter(icon, body);
    auto b = icon->contentBounds();
    EXPECT_DOUBLE_EQ((b.xMin + b.xMax) / 2, 300);
    EXPECT_DOUBLE_EQ((b.yMin + b.yMax) / 2, 350);
    double x = icon->x, y = icon->y;
    IhLayout::moveToCenter(icon, body);
    EXPECT_DOUBLE_EQ(icon->x, x) << "an element already centred does not move";
    EXPECT_DOUBLE_EQ(icon->y, y);

    // Scale is part of the bounds: a scaled icon is centred as it is seen.
    IhLayout::setScale(icon, 2, 3);
    IhLayout::moveToCenter(icon, body);
    b = icon->contentBounds();
    EXPECT_DOUBLE_EQ(b.width(), 80);
    EXPECT_DOUBLE_EQ((b.xMin + b.xMax) / 2, 300);
    EXPECT_DOUBLE_EQ((b.yMin + b.yMax) / 2, 350);
}

TEST(Layout, PlacementAgainstTheVisibleScreen) {
    Engine e(narrowScreen());
    ASSERT_DOUBLE_EQ(e.screen().visibleWidth, 640);
    auto r = newRect(&e.stage(), 0, 500, 100, 50);

    IhLayout::moveToCenter(r, nullptr, "horizontal");
    auto b = r->contentBounds();
    EXPECT_DOUBLE_EQ((b.xMin + b.xMax) / 2, 384);
    EXPECT_DOUBLE_EQ(r->y, 500) << "horizontal centring leaves y alone";

    IhLayout::moveFromLeft(r, 20);
    EXPECT_DOUBLE_EQ(r->x, 64 + 20) << "the visible area begins at the x offset";
    // The visible area spans 64 to 704, so a distance of 120 puts x at 584.
    IhLayout::moveFromRight(r, 120);
    EXPECT_DOUBLE_EQ(r->x, 768 - 64 - 120);
    IhLayout::moveFromTop(r, 60);
    EXPECT_DOUBLE_EQ(r->y, 60);
    IhLayout::moveFromBottom(r, 50);
    EXPECT_DOUBLE_EQ(r->y, 1136 - 50);

    IhLayout::moveToCenter(r, nullptr, "vertical");
    EXPECT_DOUBLE_EQ(r->x, 768 - 64 - 120);
    EXPECT_DOUBLE_EQ(r->y, 1136 / 2.0 - 25);
}

TEST(Layout, PositionByAnchorsKeepsTheObjectWhereItWas) {
    Engine e;
    struct Case {
        double fromX, toX, width, shift;
    };
    const Case cases[] = {
        {0, 0.5, 25, 12},   // 12.5 rounds down
        {0.5, 0, 25, -13},  // -12.5 rounds down too
        {0, 1, 40, 40},
        {0.25, 0.25, 40, 0},
    };
    for (const auto& c : cases) {
        auto r = newRect(&e.stage(), 100, 100, c.width, 10);
        r->anchorX = c.fromX;
        // The shift is the anchor change times the width, rounded down, so going from 0 to 0.5 and
        // back on a width of 25 ends one unit further left (12 - 13).
        IhLayout::position_by_anchors(r, c.toX, 0);
        EXPECT_DOUBLE_EQ(r->x, 100 + c.shift) << c.fromX << " -> " << c.toX;
        EXPECT_DOUBLE_EQ(r->anchorX, c.toX);
    }
}

TEST(Layout, ANullElementIsLoggedNotFollowed) {
    Engine e;
    // The capture has to exist before the calls whose log lines are looked up in it.
    ScopedLogCapture cap;
    IhLayout::moveToCenter(nullptr);
    IhLayout::moveFromBottom(nullptr, 3);
    EXPECT_TRUE(cap.contains("moveToCenter"));
    EXPECT_TRUE(cap.contains("moveFromBottom"));
}
