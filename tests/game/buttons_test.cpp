/*
 * Drives buttons with injected touches and a clock run by hand, then checks the object's scale,
 * the number of releases and which touches get past the button. The fixture joins a display object
 * to a release counter and lays a touchable rectangle behind it, whose own counter rises when a
 * touch is not swallowed. Unless the multi-click filter is off, the clock has to run between two
 * taps that should both count. The pill tests need no touches: they build sliced backgrounds
 * around text or an icon and compare sheets, widths and bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/runtime/engine.h"
#include "game/imghelper_buttons.h"
#include "support/toolkit_fixture.h"

using namespace ql;
using eng::TouchPhase;

namespace {

// GoogleTest builds a new fixture for each test, so the counters start at 0. The engine is
// declared first and therefore destroyed last, after the rectangle pointer has been let go.
struct ButtonTest : ::testing::Test {
    eng::Engine e{tkt::resConfig()};
    int released = 0;
    std::shared_ptr<eng::Rect> behind;
    int behindTouches = 0;

    // A 60 × 20 object at (100, 40), top-left anchored, with something touchable under it.
    std::shared_ptr<eng::Rect> makeObject() {
        // Added before the object, so the object lies in front. It covers 0 to 400 on both axes;
        // buttons placed at 500 or 600 have nothing behind them.
        behind = eng::newRect(&e.stage(), 0, 0, 400, 400);
        behind->addTouchListener([this](eng::TouchEvent&) {
            ++behindTouches;
            return true;
        });
        return eng::newRect(&e.stage(), 100, 40, 60, 20);
    }
    // Overwrites btn and onRelease in its own copy of the parameters, so a test passes just the
    // options it cares about. Several tests drop the returned pointer and the button still
    // answers, so its life does not hang on the caller.
    std::shared_ptr<pressButton> make(const eng::ObjectPtr& obj, ButtonParams p = {}) {
        p.btn = obj;
        p.onRelease = [this](const eng::TouchEvent&) { ++released; };
        return newButtonFromElement(p);
    }
    // Does not run the clock, so two taps in a row fall within the same multi-click block.
    void tap(double x, double y, int id = 1) {
        e.injectTouch(TouchPhase::Began, id, x, y);
        e.injectTouch(TouchPhase::Ended, id, x, y);
    }
};

}  // namespace

TEST_F(ButtonTest, TopLeftObjectKeepsItsPlaceWithCentredAnchors) {
    auto obj = makeObject();
    make(obj);
    // The centre is 100 + 60 / 2 = 130 and 40 + 20 / 2 = 50. The bounds below must still start at
    // 100 and end at 60, which shows that nothing moved on screen.
    EXPECT_EQ(obj->x, 130);
    EXPECT_EQ(obj->y, 50);
    EXPECT_EQ(obj->anchorX, 0.5);
    auto b = obj->contentBounds();
    EXPECT_EQ(b.xMin, 100);
    EXPECT_EQ(b.yMax, 60);

    // A plain group (not anchoring its children) moves by half its size.
    auto g = eng::newGroup(&e.stage());
    eng::newRect(g.get(), 0, 0, 40, 10);
    make(g);
    EXPECT_EQ(g->x, 20);
    EXPECT_EQ(g->y, 5);
}

TEST_F(ButtonTest, ShrinksWhilePressedAndReleaseElsewhereStillCalls) {
    auto obj = makeObject();
    make(obj);
    e.injectTouch(TouchPhase::Began, 1, 130, 50);
    EXPECT_DOUBLE_EQ(obj->xScale, 0.8);
    // The point (300, 300) is outside the button but over the rectangle behind, so a touch that
    // leaked through would be counted there. With no scroll view set, even this long move keeps
    // the press alive.
    e.injectTouch(TouchPhase::Moved, 1, 300, 300);
    e.injectTouch(TouchPhase::Ended, 1, 300, 300);
    EXPECT_EQ(released, 1);
    EXPECT_DOUBLE_EQ(obj->xScale, 1);
    EXPECT_EQ(behindTouches, 0);  // swallowed
}

TEST_F(ButtonTest, MultiClickBlockAfterEachRelease) {
    auto obj = makeObject();
    make(obj);
    tap(130, 50);
    ASSERT_EQ(released, 1);
    // The tap at 50 ms is ignored and the one at 150 ms counts, so the default block ends
    // somewhere between the two.
    e.runFor(50);
    e.injectTouch(TouchPhase::Began, 2, 130, 50);
    EXPECT_DOUBLE_EQ(obj->xScale, 1);  // not even shrinking
    e.injectTouch(TouchPhase::Ended, 2, 130, 50);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(behindTouches, 0);  // still swallowed
    e.runFor(100);
    tap(130, 50, 3);
    EXPECT_EQ(released, 2);

    // Longer block, and none at all.
    auto slow = eng::newRect(&e.stage(), 500, 500, 50, 50);
    // Taps come 300 and 450 ms after the counted release. The second counts although it is only
    // 150 ms after the ignored one, so an ignored tap does not start the 400 ms again.
    auto sb = make(slow, {.filterMultiClick_timeout = 400});
    tap(525, 525, 4);
    e.runFor(300);
    tap(525, 525, 5);
    EXPECT_EQ(released, 3);
    e.runFor(150);
    tap(525, 525, 6);
    EXPECT_EQ(released, 4);

    auto quick = eng::newRect(&e.stage(), 600, 600, 50, 50);
    make(quick, {.filterMultiClick = false});
    tap(625, 625, 7);
    tap(625, 625, 8);
    EXPECT_EQ(released, 6);
}

// The limits are strict and apply to each axis alone: more than 5 sideways or more than 20 up or
// down. The move (4, 19) is over 19 units long but passes neither limit, so it stays with the
// button.
TEST_F(ButtonTest, MovingTouchIsHandedToTheScrollViewAfterTheThresholds) {
    struct Case {
        double dx, dy;
        bool handed;
    } cases[] = {{6, 0, true},  {5, 0, false},  {-6, 0, true}, {0, 20, false},
                 {0, 21, true}, {0, -21, true}, {4, 19, false}};
    for (const auto& c : cases) {
        // A new engine for each case keeps the focus taken by the view from reaching the next one.
        eng::Engine local{tkt::resConfig()};
        auto obj = eng::newRect(&local.stage(), 100, 40, 60, 20);
        int took = 0, rel = 0;
        auto b =
            newButtonFromElement({.btn = obj, .onRelease = [&](const eng::TouchEvent&) { ++rel; }});
        auto view = eng::newGroup(&local.stage());
        b->scrollView = [&](const eng::TouchEvent& ev) {
            ++took;
            // Once the view holds the focus for this touch id, the Ended event goes to it, which
            // is why a handed-over touch leaves rel at 0.
            local.setFocus(view.get(), ev.id);  // a scroll view takes the focus
        };
        local.injectTouch(TouchPhase::Began, 1, 130, 50);
        local.injectTouch(TouchPhase::Moved, 1, 130 + c.dx, 50 + c.dy);
        EXPECT_EQ(took, c.handed ? 1 : 0) << c.dx << "," << c.dy;
        EXPECT_DOUBLE_EQ(obj->xScale, c.handed ? 1 : 0.8) << "back to scale at once";
        local.injectTouch(TouchPhase::Ended, 1, 130 + c.dx, 50 + c.dy);
        EXPECT_EQ(rel, c.handed ? 0 : 1) << c.dx << "," << c.dy;
    }
}

// The lock arrives between press and release, when the object is already at 0.8. Disabling must
// suppress the callback but not the clean-up, or the button would stay small and keep the touch
// focus.
TEST_F(ButtonTest, ReleaseAfterDisableClickStillRestoresTheScale) {
    auto obj = makeObject();
    auto b = make(obj);
    for (auto phase : {TouchPhase::Ended, TouchPhase::Cancelled}) {
        e.injectTouch(TouchPhase::Began, 1, 130, 50);
        EXPECT_DOUBLE_EQ(obj->xScale, 0.8);
        b->disableClick = true;  // a window locks its buttons while the finger is down
        e.injectTouch(phase, 1, 130, 50);
        EXPECT_DOUBLE_EQ(obj->xScale, 1);
        EXPECT_DOUBLE_EQ(obj->yScale, 1);
        EXPECT_EQ(released, 0) << "a disabled button calls nothing";
        EXPECT_EQ(behindTouches, 0);
        b->disableClick = false;
        e.runFor(200);
    }
    tap(130, 50);  // the touch focus was let go: the next tap works as usual
    EXPECT_EQ(released, 1);
    EXPECT_DOUBLE_EQ(obj->xScale, 1);
}

TEST_F(ButtonTest, DisableClickSwallowsEverythingAndClickScaleOneNeverScales) {
    auto obj = makeObject();
    auto b = make(obj);
    b->disableClick = true;
    e.injectTouch(TouchPhase::Began, 1, 130, 50);
    EXPECT_DOUBLE_EQ(obj->xScale, 1);
    e.injectTouch(TouchPhase::Ended, 1, 130, 50);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(behindTouches, 0);
    b->disableClick = false;
    // Follows the disabled release without running the clock and still counts, so a release that
    // called nothing starts no multi-click block.
    tap(130, 50);
    EXPECT_EQ(released, 1);

    auto still = eng::newRect(&e.stage(), 500, 500, 50, 50);
    // A starting scale other than 1 would reveal a button that writes 1 back on release instead of
    // leaving the scale alone.
    still->xScale = still->yScale = 1.5;
    make(still, {.clickScale = 1});
    e.injectTouch(TouchPhase::Began, 9, 525, 525);
    EXPECT_DOUBLE_EQ(still->xScale, 1.5);
    e.injectTouch(TouchPhase::Ended, 9, 525, 525);
    EXPECT_DOUBLE_EQ(still->xScale, 1.5);
    EXPECT_EQ(released, 2);
}

TEST_F(ButtonTest, NoCancelEventLeavesTouchesUnhandled) {
    auto obj = makeObject();
    make(obj, {.noCancelEvent = true});
    int unhandled = 0;
    e.addGlobalTouchListener([&](eng::TouchEvent&) {
        ++unhandled;
        return true;
    });
    tap(130, 50);
    EXPECT_EQ(released, 1);
    // One tap is two events, Began and Ended, and both must arrive.
    EXPECT_EQ(unhandled, 2);
}

// Pressing the second button takes the press away from the first, even with another finger. The
// first finger is lifted first, so the order of pressing decides, not the order of release.
TEST_F(ButtonTest, OnlyTheLatestPressedButtonReleases) {
    auto a = eng::newRect(&e.stage(), 0, 0, 50, 50);
    auto b = eng::newRect(&e.stage(), 100, 0, 50, 50);
    int ra = 0, rb = 0;
    newButtonFromElement({.btn = a, .onRelease = [&](const eng::TouchEvent&) { ++ra; }});
    newButtonFromElement({.btn = b, .onRelease = [&](const eng::TouchEvent&) { ++rb; }});
    e.injectTouch(TouchPhase::Began, 1, 25, 25);
    e.injectTouch(TouchPhase::Began, 2, 125, 25);
    e.injectTouch(TouchPhase::Ended, 1, 25, 25);
    e.injectTouch(TouchPhase::Ended, 2, 125, 25);
    EXPECT_EQ(ra, 0);
    EXPECT_EQ(rb, 1);
}

TEST_F(ButtonTest, RequiredParams) {
    EXPECT_THROW(newButtonFromElement({.onRelease = [](const eng::TouchEvent&) {}}),
                 std::invalid_argument);
    EXPECT_THROW(newButtonFromElement({.btn = eng::newRect(nullptr, 0, 0, 1, 1)}),
                 std::invalid_argument);
}

TEST_F(ButtonTest, TextPillDefaultKindAndWidths) {
    auto pill = getButtonGround({.txt = "BUY!", .font = "res/fonts/bold_16.fnt"});
    ASSERT_TRUE(pill->text);
    double tw = pill->text->width();
    EXPECT_GT(tw, 10);
    // Sheets are compared by address, so this checks that the pill uses the very entry of the
    // table and not an equal copy.
    EXPECT_EQ(&pill->borderSheet(), &sheet_button().at("white_180"));
    EXPECT_EQ(&pill->groundSheet(), &sheet_button().at("white_156"));
    EXPECT_NEAR(pill->border->width(), tw + 72, 1e-9);
    EXPECT_NEAR(pill->ground->width(), tw + 72 - 12, 1e-9);
    // The ground is centred in the border, the text exactly centred on it.
    auto bb = pill->border->contentBounds(), gb = pill->ground->contentBounds(),
         cb = pill->content->contentBounds();
    EXPECT_NEAR(gb.xMin - bb.xMin, 6, 1e-9);
    EXPECT_NEAR(gb.yMin - bb.yMin, 6, 1e-9);
    EXPECT_NEAR((cb.xMin + cb.xMax) / 2, (bb.xMin + bb.xMax) / 2, 1e-9);
    EXPECT_NEAR((cb.yMin + cb.yMax) / 2, (bb.yMin + bb.yMax) / 2, 1e-9);
    // The three slices meet.
    EXPECT_NEAR(pill->border->right->x, pill->border->center->x + pill->border->center->width(),
                1e-9);

    pill->setText("A much longer label");
    // The slices are measured again after the text has changed. The check reads the content's
    // present width, because tw still belongs to the old label.
    pill->reSize();
    EXPECT_NEAR(pill->border->width(), pill->content->width() + 72, 1e-9);
}

// The border is the content's width plus a margin that depends on the size: 120 gives 100 + 30 =
// 130. The unlisted size 7 falls back to the same sheets and margin as a pill without a size.
TEST_F(ButtonTest, PillKindsBySize) {
    struct Case {
        int size;
        const char *border, *ground;
        double margin;
    } cases[] = {{156, "white_156", "white_132", 60},
                 {120, "white_120", "white_104", 30},
                 {90, "white_90", "white_90", 12},
                 {76, "white_76", "white_76", 28},
                 {322, "bubble_160_off", "bubble_160_on", 84},
                 {7, "white_180", "white_156", 72}};
    for (const auto& c : cases) {
        auto icon = eng::newRect(nullptr, 0, 0, 100, 20);
        auto pill = getButtonGround({.content = icon, .size = c.size});
        EXPECT_EQ(&pill->borderSheet(), &sheet_button().at(c.border)) << c.size;
        EXPECT_EQ(&pill->groundSheet(), &sheet_button().at(c.ground)) << c.size;
        EXPECT_NEAR(pill->border->width(), 100 + c.margin, 1e-9) << c.size;
        EXPECT_EQ(pill->children().back(), icon) << "content in front";
    }
    // A given width is used as it is, with no margin added, and needs no content. Without content,
    // text or width there is nothing to measure, so the call throws.
    auto fixed = getButtonGround({.size = 76, .width = 60});
    EXPECT_NEAR(fixed->border->width(), 60, 1e-9);
    EXPECT_THROW(getButtonGround({.size = 76}), std::invalid_argument);
}

TEST_F(ButtonTest, PillColoursAndNewContent) {
    auto pill = getButtonGround({.txt = "12", .font = "res/fonts/medium_20.fnt", .size = 156});
    pill->set_color({255, 255, 255}, {0, 139, 46});
    for (auto& c : pill->border->children()) EXPECT_EQ(c->fill, (eng::Color{1, 1, 1, 1}));
    for (auto& c : pill->ground->children()) {
        // Colours go in as 0 to 255 and are stored as 0 to 1: 139 / 255 is about 0.545 and 46 /
        // 255 about 0.180.
        EXPECT_NEAR(c->fill.g, 0.545, 1e-3);
        EXPECT_NEAR(c->fill.b, 0.18, 1e-3);
        EXPECT_EQ(c->fill.r, 0);
    }
    auto old = pill->content;
    auto icon = eng::newRect(nullptr, 0, 0, 100, 30);
    pill->updateContent(icon, true);
    EXPECT_TRUE(old->removed());
    // The new icon is 100 wide and size 156 adds 60, which leaves 30 on each side.
    EXPECT_NEAR(pill->border->width(), 160, 1e-9);
    auto bb = pill->border->contentBounds(), ib = icon->contentBounds();
    EXPECT_NEAR(ib.xMin - bb.xMin, 30, 1e-9);
}
