/*
 * Checks the icon bubble and the income bubble on an engine stage, with time moved by runFor. The
 * icon bubble is driven through show and hide, and its state, scale and visibility are read at
 * chosen moments of the pop-in, the wait and the pop-out. The income bubble is set directly and
 * measured through its content bounds, without any timing.
 */
#include <gtest/gtest.h>

#include "game/src/bubble.h"
#include "support/toolkit_fixture.h"

using namespace ql;

namespace {
// The factories take no parent, so each test inserts its bubble's group into this layer itself.
struct BubbleTest : tkt::Screen {
    std::shared_ptr<eng::Group> layer;
    void SetUp() override {
        tkt::Screen::SetUp();
        layer = eng::newGroup(&e.stage());
    }
};
}  // namespace

TEST_F(BubbleTest, IconBubblePopsInStaysFourSecondsAndPopsOut) {
    auto b = bubble::standart();
    layer->insert(b->group);
    ASSERT_TRUE(b->bg);
    EXPECT_FALSE(b->group->isVisible);
    b->group->x = 200;
    b->group->y = 300;
    // The tip is the bottom centre.
    auto gb = b->group->contentBounds();
    EXPECT_NEAR((gb.xMin + gb.xMax) / 2, 200, 1e-9);
    EXPECT_NEAR(gb.yMax, 300, 1e-9);

    b->show("egg_1a_menu");
    ASSERT_TRUE(b->icon);
    EXPECT_TRUE(b->state);
    EXPECT_TRUE(b->group->isVisible);
    EXPECT_DOUBLE_EQ(b->group->xScale, 0.1);
    EXPECT_DOUBLE_EQ(b->icon->xScale, 0.5);
    // The pop-in from a tenth to full size has ended by 200 ms.
    e.runFor(200);
    EXPECT_DOUBLE_EQ(b->group->xScale, 1);
    // Icon centred on the bubble, 5 units higher.
    auto ib = b->icon->contentBounds(), bb = b->bg->contentBounds();
    EXPECT_NEAR((ib.xMin + ib.xMax) / 2, (bb.xMin + bb.xMax) / 2, 1e-9);
    EXPECT_NEAR((ib.yMin + ib.yMax) / 2, (bb.yMin + bb.yMax) / 2 - 5, 1e-9);

    e.runFor(3900);  // 4100 ms after show
    EXPECT_TRUE(b->state);
    // The state drops when the pop-out starts, but the group stays visible until it ends, so a
    // false state does not mean the bubble has left the screen.
    e.runFor(150);  // 4250: popping out
    EXPECT_FALSE(b->state);
    EXPECT_TRUE(b->group->isVisible);
    // Kept here because the bubble lets go of its icon at the end, and the removal is checked on
    // the old object.
    auto icon = b->icon;
    e.runFor(100);  // 4350: gone
    EXPECT_FALSE(b->group->isVisible);
    EXPECT_TRUE(icon->removed());
    EXPECT_FALSE(b->icon);
}

TEST_F(BubbleTest, ShowDuringPopOutKeepsOnlyTheNewIconAndHideCancelsTheWait) {
    auto b = bubble::standart();
    layer->insert(b->group);
    b->show("egg_1a_menu");
    e.runFor(200);
    b->hide();
    // 50 ms falls inside the pop-out, so the old icon is still there when the next show begins.
    e.runFor(50);
    auto old = b->icon;
    b->show("circle_60");
    EXPECT_TRUE(old->removed());
    int shown = 0;
    for (auto& c : b->group->children())
        if (c != b->bg) ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(b->state);
    // Long enough for the interrupted pop-out to have ended: it must not hide the group that was
    // shown again.
    e.runFor(300);
    EXPECT_TRUE(b->group->isVisible);
    EXPECT_DOUBLE_EQ(b->group->xScale, 1);

    // A hide before the 4 s: no second pop-out later.
    b->hide();
    e.runFor(200);
    EXPECT_FALSE(b->group->isVisible);
    b->group->isVisible = true;  // a user shows the group by hand: nothing hides it again
    e.runFor(5000);
    EXPECT_TRUE(b->group->isVisible);
}

TEST_F(BubbleTest, IncomeBubbleProgressTextAndStyles) {
    auto b = bubble::fruits_trees();
    layer->insert(b->group);
    ASSERT_TRUE(b->bg && b->progressBottom && b->progressTop);
    EXPECT_FALSE(b->group->isVisible);
    EXPECT_EQ(b->bg->fill, (eng::Color{0, 0, 0, 1}));
    EXPECT_EQ(b->bg->alpha, 1);
    EXPECT_EQ(b->progressClip->width(), 10);
    // The bar: centred on the border, its bottom 8 units above the border's bottom.
    auto pb = b->progress->contentBounds(), bb = b->bg->contentBounds();
    EXPECT_NEAR((pb.xMin + pb.xMax) / 2, (bb.xMin + bb.xMax) / 2, 1e-9);
    EXPECT_NEAR(pb.yMax, bb.yMax - 8, 1e-9);

    // The full bar is 123 units wide and the fraction is held to 1: 0.5 gives 61.5, while 1.2
    // gives 123 and not 147.6.
    for (auto [f, w] : {std::pair{0.5, 61.5}, {1.2, 123.0}, {1.0, 123.0}, {0.0, 0.0}}) {
        b->setProgress(f);
        EXPECT_DOUBLE_EQ(b->progressClip->width(), w) << f;
    }
    b->setText("1.5K");
    auto tb = b->content->contentBounds();
    EXPECT_NEAR((tb.xMin + tb.xMax) / 2, (pb.xMin + pb.xMax) / 2, 1e-9);
    EXPECT_NEAR((tb.yMin + tb.yMax) / 2, (pb.yMin + pb.yMax) / 2, 1e-9);

    b->setTypeStyle("seed");
    ASSERT_TRUE(b->icon);
    EXPECT_EQ(b->icon->width(), 49);  // "int_seed"
    EXPECT_NEAR(b->bg->alpha, 0.4, 1e-12);
    EXPECT_NEAR(b->bg->fill.g, 221 / 255.0, 1e-6);
    EXPECT_NEAR(b->progressTop->fill.b, 1, 1e-6);
    auto ib = b->icon->contentBounds(), rb = b->rectangle->contentBounds();
    EXPECT_NEAR((ib.xMin + ib.xMax) / 2, (rb.xMin + rb.xMax) / 2, 1e-9);

    auto icon = b->icon;
    auto fill = b->bg->fill;
    // An unknown kind leaves the icon and the fill of the last style in place.
    b->setTypeStyle("no_such_kind");
    EXPECT_EQ(b->icon, icon);
    EXPECT_EQ(b->bg->fill, fill);

    b->setIcon("int_candybobs");
    EXPECT_TRUE(icon->removed());
    EXPECT_EQ(b->icon->width(), 44);
}
