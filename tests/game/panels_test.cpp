/*
 * Checks the geometry and colour of a rounded panel assembled from simple shapes, and how
 * full-screen covers treat touches. The panel test measures the corner disc first and derives the
 * expected parts from its width, so child order matters when the list is compared by index. The
 * cover test replaces the fixture's engine with one of a known pixel size, then sends the same tap
 * with the blocking cover shown and hidden.
 */
#include <gtest/gtest.h>

#include "game/loaderscreen.h"
#include "support/prelude_fixture.h"

using namespace eng;
using preludetest::Prelude;

TEST_F(Prelude, RoundedPanelIsSevenPartsOfOneColour) {
    ql::loaderscreen ls;
    auto corner = ih().findInSheets("corners", *ls.loadsheets);
    ASSERT_TRUE(corner);
    const double d = corner->width(), W = 550, H = 825;
    EXPECT_EQ(d, 78) << "the disc frame's size: right-hand corners at x 472, strips 39 to 511";
    auto panel = ih().drawRoundedRectangle("corners", *ls.loadsheets, {0, 0.75, 0.7, 0.5}, W, H);
    ASSERT_EQ(panel->numChildren(), 7);
    EXPECT_EQ(panel->parent(), nullptr) << "inserted nowhere";
    struct Part {
        double x, y, w, h;
    };
    // With d = 78, the bottom discs and strip start at y 747, and the body runs from y 39 to 786.
    // The body thus overlaps both strips up to the middle of the discs, leaving just the corners
    // round.
    const Part want[] = {
        {0, 0, d, d},         {W - d, 0, d, d},
        {0, H - d, d, d},     {W - d, H - d, d, d},      // corner discs
        {d / 2, 0, W - d, d}, {d / 2, H - d, W - d, d},  // strips
        {0, d / 2, W, H - d},                            // body
    };
    for (int i = 0; i < 7; ++i) {
        auto b = panel->child(i)->contentBounds();
        EXPECT_DOUBLE_EQ(b.xMin, want[i].x) << "part " << i;
        EXPECT_DOUBLE_EQ(b.yMin, want[i].y) << "part " << i;
        EXPECT_DOUBLE_EQ(b.width(), want[i].w) << "part " << i;
        EXPECT_DOUBLE_EQ(b.height(), want[i].h) << "part " << i;
        // The fourth value passed in is 0.5, yet the fill of a part has alpha 1; overlapping
        // translucent parts would show darker seams.
        EXPECT_EQ(panel->child(i)->fill, (Color{0, 0.75f, 0.7f, 1})) << "part " << i;
    }
    auto b = panel->contentBounds();
    EXPECT_DOUBLE_EQ(b.width(), W);
    EXPECT_DOUBLE_EQ(b.height(), H);

    panel->setFillColor(1, 0, 0);
    for (auto& c : panel->children())
        EXPECT_EQ(c->fill, (Color{1, 0, 0, 1})) << "no part keeps the old colour";
    EXPECT_EQ(panel->fill, (Color{1, 1, 1, 1})) << "the group itself is not tinted on top";

    // A missing disc frame leaves a square-cornered panel rather than no panel.
    auto square = ih().drawRoundedRectangle("no_such_frame", *ls.loadsheets, {1, 1, 1}, 100, 60);
    EXPECT_DOUBLE_EQ(square->contentBounds().width(), 100);
    EXPECT_DOUBLE_EQ(square->contentBounds().height(), 60);
}

TEST_F(Prelude, ScreenCoversAndTheBlockingCover) {
    // Releases the old engine first; assigning the new one directly would construct it while the
    // old one is still alive.
    engine = nullptr;
    engine = std::make_unique<Engine>(
        EngineConfig{.pixelWidth = 640, .pixelHeight = 1136, .resourceDir = QL_RES_DIR});
    auto cover = ih().getFullScreenRect(&engine->stage());
    auto b = cover->contentBounds();
    // The visible area starts at content x 64 here, so a cover of the right width placed at 0
    // would leave a strip open on the right.
    EXPECT_DOUBLE_EQ(b.xMin, 64);
    EXPECT_DOUBLE_EQ(b.width(), 640);
    EXPECT_DOUBLE_EQ(b.height(), 1136);
    EXPECT_FLOAT_EQ(cover->fill.a, 0.01f);
    EXPECT_FALSE(cover->hasTouchListeners());

    int pressed = 0, tapped = 0;
    auto button = newRect(&engine->stage(), 300, 500, 100, 100);
    // Counts both phases of a touch, so one complete tap adds 2 here and 1 in the tap listener.
    button->addTouchListener([&](TouchEvent&) {
        ++pressed;
        return true;
    });
    button->addTapListener([&](TapEvent&) {
        ++tapped;
        return true;
    });
    // Created after the button on the same stage, so it lies in front of it.
    auto block = ih().getBlockFullScreenRect(&engine->stage());

    auto tap = [&] {
        engine->injectTouch(TouchPhase::Began, 1, 350, 550);
        engine->injectTouch(TouchPhase::Ended, 1, 350, 550);
    };
    tap();
    EXPECT_EQ(pressed, 0) << "shown, the cover stops touches, also over buttons";
    EXPECT_EQ(tapped, 0);
    block->isVisible = false;
    tap();
    EXPECT_EQ(pressed, 2) << "hidden, it lets them through";
    EXPECT_EQ(tapped, 1);
}
