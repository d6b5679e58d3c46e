#include <gtest/gtest.h>

#include "game/globals.h"
#include "game/loaderscreen.h"
#include "game/spinner.h"
#include "support/prelude_fixture.h"

using namespace eng;
using preludetest::Prelude;

TEST_F(Prelude, SpinnerTurnsInJumpsAndSwallowsTouchesWhileShown) {
    ql::loaderscreen ls;
    auto layer = newGroup(&engine->stage());
    int reached = 0;
    auto button = newRect(layer.get(), 300, 500, 200, 200);
    button->addTouchListener([&](TouchEvent&) {
        ++reached;
        return true;
    });
    button->addTapListener([&](TapEvent&) {
        ++reached;
        return true;
    });
    auto tap = [&] {
        engine->injectTouch(TouchPhase::Began, 1, 384, 568);
        engine->injectTouch(TouchPhase::Ended, 1, 384, 568);
    };

    ql::spinner sp;
    sp.hide();  // before init: nothing to hide, nothing breaks
    sp.show();
    sp.init(layer.get(), *ls.loadsheets);
    ASSERT_TRUE(sp.krug) << "the ring frame is in the common list";
    EXPECT_FALSE(sp.group->isVisible);
    EXPECT_DOUBLE_EQ(sp.krug->anchorX, 0.5);
    EXPECT_DOUBLE_EQ(sp.krug->x, 384);
    tap();
    EXPECT_EQ(reached, 3) << "hidden, the veil lets touches through";

    reached = 0;
    sp.show();
    sp.show();  // a second show keeps one chain of steps
    EXPECT_EQ(layer->children().back(), sp.group) << "in front of its layer";
    EXPECT_DOUBLE_EQ(sp.krug->rotation, 45) << "the first step at once";
    engine->runFor(750);
    // Steps every 75 ms, checked once a frame: 45 degrees per step, one chain.
    EXPECT_NEAR(sp.krug->rotation, 45 + 45 * 9, 45 + 1e-9);
    tap();
    EXPECT_EQ(reached, 0) << "shown, nothing under the veil reacts";

    sp.hide();
    double stopped = sp.krug->rotation;
    engine->runFor(500);
    EXPECT_DOUBLE_EQ(sp.krug->rotation, stopped) << "hidden, the ring stops";
    EXPECT_FALSE(sp.group->isVisible);
    tap();
    EXPECT_EQ(reached, 3);

    // A scene change ends the pending step; showing again starts a new chain.
    sp.show();
    ql::clean_scene();
    stopped = sp.krug->rotation;
    engine->runFor(300);
    EXPECT_DOUBLE_EQ(sp.krug->rotation, stopped);
    sp.show();
    engine->runFor(300);
    EXPECT_GT(sp.krug->rotation, stopped + 45);
}
