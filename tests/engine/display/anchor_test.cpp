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

// Anchored blocks inside anchored blocks, drawn frame after frame while their children move,
// grow, turn and come and go: each frame's list puts every corner where the tree, asked afresh
// outside a frame, puts it (a block's bounds kept from one frame would put them where they were).
TEST(AnchorChildren, NestedBlocksFollowTheirChildrenEveryFrame) {
    Engine e;
    auto outer = newGroup(&e.stage());
    outer->anchorChildren = true;
    outer->anchorX = outer->anchorY = 0.5;
    outer->setPosition(300, 400);
    auto inner = newGroup(outer.get());
    inner->anchorChildren = true;
    inner->anchorX = 1;
    inner->setPosition(20, 30);
    auto a = newRect(inner.get(), 0, 0, 40, 20);
    auto b = newRect(inner.get(), 50, 10, 10, 60);
    auto c = newRect(outer.get(), -30, -10, 20, 20);
    std::shared_ptr<Rect> extra;
    for (int f = 0; f < 8; ++f) {
        SCOPED_TRACE(f);
        a->x = f * 7.0;
        b->setSize(10 + f, 60 - 3 * f);
        inner->rotation = f * 11.0;
        c->y = -10.0 - f * 5;
        if (f == 3) extra = newRect(inner.get(), -40, -40, 5, 5);
        if (f == 6) extra->removeSelf();
        const DrawList& list = e.render();
        DrawList fresh;
        e.stage().draw(fresh, e.stage().localTransform(), Color{}, e.stage().alpha);
        ASSERT_EQ(list.vertices.size(), fresh.vertices.size());
        for (size_t i = 0; i < fresh.vertices.size(); ++i) {
            EXPECT_EQ(list.vertices[i].x, fresh.vertices[i].x);
            EXPECT_EQ(list.vertices[i].y, fresh.vertices[i].y);
        }
        // A block's bounds asked for between frames follow at once.
        const double width = outer->width();
        c->x -= 1000;
        EXPECT_GT(outer->width(), 1000);
        c->x += 1000;
        EXPECT_DOUBLE_EQ(outer->width(), width);
    }
}
