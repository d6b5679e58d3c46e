/*
 * Builds time panels in their plain, one-frame and two-frame forms, and a fan of rays, then
 * compares measured bounds instead of stored offsets. A test places the panel, calls setTime, and
 * reads text, font size and alignment afterwards, because setTime is what lays the text out again.
 * The two-frame form also asks a readiness callback, so its flag is changed before the next
 * setTime.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/imghelper_paths.h"
#include "game/imghelper_time.h"
#include "support/toolkit_fixture.h"

using namespace ql;

namespace {

struct PanelTest : tkt::Screen {
    // Takes the midpoint of the drawn bounds, so objects with different anchors can be compared
    // directly.
    eng::Point centre(const eng::DisplayObject& o) {
        auto b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
};

}  // namespace

TEST_F(PanelTest, HourAndMinuteFormsCentredOnTheBorder) {
    auto layer = eng::newGroup(&e.stage());
    auto p = getTimePanel(*sheets, layer.get());
    ASSERT_TRUE(p->border);
    EXPECT_EQ(p->parent(), layer.get());
    EXPECT_EQ(p->time->text(), "00:00");
    EXPECT_EQ(p->time->fontSize(), 25);
    p->x = 300;
    p->y = 200;
    // The time is rounded before the form is chosen: 3599.6 becomes 3600 and shows "01:00:00" at
    // size 21, while 3599 stays "59:59" at size 25.
    struct Case {
        double s;
        const char* text;
        int size;
    } cases[] = {
        {3600, "01:00:00", 21}, {3599, "59:59", 25}, {3599.6, "01:00:00", 21}, {0, "00:00", 25}};
    // One panel goes through the cases in turn, so the font size has to switch in both directions
    // and the text has to be centred again after each change.
    for (const auto& c : cases) {
        p->setTime(c.s);
        EXPECT_EQ(p->time->text(), c.text) << c.s;
        EXPECT_EQ(p->time->fontSize(), c.size) << c.s;
        EXPECT_NEAR(centre(*p->time).x, centre(*p->border).x, 1e-9);
        EXPECT_NEAR(centre(*p->time).y, centre(*p->border).y, 1e-9);
    }
    // Centre-anchored: the panel's middle is where it is placed.
    EXPECT_NEAR(centre(*p).x, 300, 1e-9);
    EXPECT_NEAR(centre(*p).y, 200, 1e-9);
}

TEST_F(PanelTest, OneFrameBoosterIsAButtonThatDoesNotShrink) {
    int pressed = 0;
    auto p =
        getTimePanel(*sheets, &e.stage(), TimeBooster{{"border_time_booster"}, [&] { ++pressed; }});
    p->x = 300;
    p->y = 200;
    p->setTime(125);
    // Read after setTime, since the text's width and position depend on the time shown.
    auto tb = p->time->contentBounds(), bb = p->border->contentBounds();
    EXPECT_NEAR(tb.xMin - bb.xMin, 8, 1e-9);
    EXPECT_NEAR(centre(*p->time).y, centre(*p->border).y, 1e-9);
    e.injectTouch(eng::TouchPhase::Began, 1, 300, 200);
    // Checked while the finger is still down, when a shrinking button would have a smaller scale.
    EXPECT_EQ(p->xScale, 1);
    e.injectTouch(eng::TouchPhase::Ended, 1, 300, 200);
    EXPECT_EQ(pressed, 1);
}

TEST_F(PanelTest, TwoFrameBoosterFollowsTheAdvert) {
    bool ready = true;
    auto p = getTimePanel(*sheets, &e.stage(),
                          TimeBooster{{"border_time_booster", "border_time"}, [] {}});
    p->rewardReady = [&] { return ready; };
    ASSERT_TRUE(p->border_2);
    p->setTime(600);
    EXPECT_TRUE(p->border->isVisible);
    EXPECT_FALSE(p->border_2->isVisible);
    // With the advert ready, the left inset depends on the form: 19 for the minutes of 600 s, 8
    // for the longer hour text of 7200 s.
    EXPECT_NEAR(p->time->contentBounds().xMin - p->border->contentBounds().xMin, 19, 1e-9);
    p->setTime(7200);
    EXPECT_NEAR(p->time->contentBounds().xMin - p->border->contentBounds().xMin, 8, 1e-9);
    ready = false;
    p->setTime(600);
    EXPECT_FALSE(p->border->isVisible);
    EXPECT_TRUE(p->border_2->isVisible);
    // Without an advert the text is centred on the second frame instead of being inset from the
    // left of the first.
    EXPECT_NEAR(centre(*p->time).x, centre(*p->border_2).x, 1e-9);
}

TEST_F(PanelTest, RayBurstTurnsEvenly) {
    auto rays = createRayEffect("circle_60", *sheets, 8, 0.5, eng::BlendMode::Add);
    ASSERT_EQ(rays->numChildren(), 8);
    EXPECT_EQ(rays->parent(), nullptr);
    for (int i = 0; i < 8; ++i) {
        const auto& r = rays->child(i);
        // Eight rays share 360 degrees, so the step is 45: the first child stands at 45 and the
        // last at 360.
        EXPECT_DOUBLE_EQ(r->rotation, 45.0 * (i + 1));
        EXPECT_EQ(r->alpha, 0.5);
        EXPECT_EQ(r->blendMode, eng::BlendMode::Add);
        EXPECT_EQ(r->anchorY, 1);
    }
    // The fan turns about the group's own position.
    rays->x = 100;
    rays->y = 100;
    // Opposite rays balance each other, so the middle of the fan's bounds must fall on the pivot.
    auto b = rays->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 100, 1e-6);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, 100, 1e-6);
}
