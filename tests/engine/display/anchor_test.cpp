#include <gtest/gtest.h>

#include "engine/runtime/engine.h"

using namespace eng;

// Groups that anchor their children as one block carry buttons, panels, bubbles and strip items.
TEST(AnchorChildren, AnchorsApplyToTheChildrenAsOneBlock) {
    Engine e;
    auto g = newGroup(&e.stage());
    auto a = newRect(g.get(), 10, 10, 20, 30);
    auto b = newRect(g.get(), 40, 20, 10, 10);  // block: x 10..50, y 10..40
    g->x = 100;
    g->y = 100;
    EXPECT_DOUBLE_EQ(a->contentBounds().xMin, 110);  // a plain group: its origin is its own point
    g->anchorChildren = true;
    g->anchorX = 0.5;
    g->anchorY = 1;
    Bounds gb = g->contentBounds();
    EXPECT_DOUBLE_EQ(gb.xMin, 80);
    EXPECT_DOUBLE_EQ(gb.xMax, 120);
    EXPECT_DOUBLE_EQ(gb.yMin, 70);
    EXPECT_DOUBLE_EQ(gb.yMax, 100);
    EXPECT_DOUBLE_EQ(a->contentBounds().xMin, 80);
    EXPECT_DOUBLE_EQ(b->contentBounds().yMax, 90);

    // Scale and hit tests turn about the anchor point.
    g->xScale = g->yScale = 2;
    gb = g->contentBounds();
    EXPECT_DOUBLE_EQ(gb.xMin, 60);
    EXPECT_DOUBLE_EQ(gb.yMin, 40);
    auto hits = e.hitTest(65, 45);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), a);

    // A child that grows moves the block so that the anchor point stays.
    b->setWidth(30);  // block x 10..70
    g->xScale = g->yScale = 1;
    gb = g->contentBounds();
    EXPECT_DOUBLE_EQ(gb.xMin, 70);
    EXPECT_DOUBLE_EQ(gb.xMax, 130);

    // Drawing follows the same placement.
    const auto& dl = e.render();
    ASSERT_GE(dl.vertices.size(), 4u);
    float minX = 1e9f;
    for (auto& v : dl.vertices) minX = std::min(minX, v.x);
    EXPECT_FLOAT_EQ(minX, 70);
}
