/*
 * Injects touches and keys into an engine and records which listeners hear them. A touch goes to
 * the front-most object under it and on to those behind until a listener returns true, unless an
 * object holds the focus for that touch id, which then gets the rest of the gesture wherever the
 * finger is. Taps are derived from a began and ended pair, and keys pass along their listeners in
 * the order these were added. Each test has its own engine, so no focus or listener carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine.h"

using namespace eng;

TEST(Touch, FrontMostFirstAndUnhandledFallsThrough) {
    Engine e;
    std::vector<std::string> got;
    auto back = newRect(&e.stage(), 0, 0, 100, 100);
    auto front = newRect(&e.stage(), 0, 0, 100, 100);
    back->addTouchListener([&](TouchEvent&) {
        got.push_back("back");
        return true;
    });
    front->addTouchListener([&](TouchEvent&) {
        got.push_back("front");
        return false;
    });
    e.injectTouch(TouchPhase::Began, 1, 50, 50);
    EXPECT_EQ(got, (std::vector<std::string>{"front", "back"}));
    got.clear();
    front->isVisible = false;  // hidden objects do not take touches
    e.injectTouch(TouchPhase::Began, 2, 50, 50);
    EXPECT_EQ(got, (std::vector<std::string>{"back"}));
    got.clear();
    // Still invisible, but this flag lets it take touches again, ahead of the one behind.
    front->isHitTestable = true;
    e.injectTouch(TouchPhase::Began, 3, 50, 50);
    EXPECT_EQ(got, (std::vector<std::string>{"front", "back"}));
}

TEST(Touch, FocusTakesTheRestOfTheGestureAndCanBePassedOn) {
    Engine e;
    std::vector<std::string> got;
    auto tree = newRect(&e.stage(), 0, 0, 100, 100);
    auto field = newRect(&e.stage(), 200, 0, 100, 100);
    tree->addTouchListener([&](TouchEvent& ev) {
        got.push_back(std::string("tree ") + toString(ev.phase));
        // Focus is held per touch id, so another finger would be unaffected.
        if (ev.phase == TouchPhase::Began) e.setFocus(tree.get(), ev.id);
        if (ev.phase == TouchPhase::Moved)
            e.setFocus(field.get(), ev.id);  // a tap that turns into a drag
        return true;
    });
    field->addTouchListener([&](TouchEvent& ev) {
        got.push_back(std::string("field ") + toString(ev.phase) + (ev.focused ? " focused" : ""));
        return true;
    });
    e.injectTouch(TouchPhase::Began, 7, 50, 50);
    e.injectTouch(TouchPhase::Moved, 7, 500, 500);  // far outside both: focus still delivers
    e.injectTouch(TouchPhase::Moved, 7, 600, 600);
    e.injectTouch(TouchPhase::Ended, 7, 600, 600);
    // The first move reaches the tree, which had the focus when it came. The handover made inside
    // that call counts from the next event, so the field first hears the move to 600.
    EXPECT_EQ(got, (std::vector<std::string>{"tree began", "tree moved", "field moved focused",
                                             "field ended focused"}));
    // The end of the gesture releases the focus without any call from the listener.
    EXPECT_EQ(e.focusOf(7), nullptr);
}

TEST(Touch, FocusedObjectRemovedMidGestureIsDropped) {
    Engine e;
    int calls = 0;
    auto r = newRect(&e.stage(), 0, 0, 100, 100);
    r->addTouchListener([&](TouchEvent& ev) {
        ++calls;
        e.setFocus(r.get(), ev.id);
        return true;
    });
    e.injectTouch(TouchPhase::Began, 1, 10, 10);
    r->removeSelf();
    // The point lies inside the old bounds, so neither the focus nor an ordinary hit may reach the
    // removed object.
    e.injectTouch(TouchPhase::Moved, 1, 20, 20);
    EXPECT_EQ(calls, 1);
}

TEST(Touch, TapOnlyWhenTheFingerStaysPut) {
    Engine e;
    int taps = 0;
    auto r = newRect(&e.stage(), 0, 0, 100, 100);
    r->addTapListener([&](TapEvent&) {
        ++taps;
        return true;
    });
    e.injectTouch(TouchPhase::Began, 1, 10, 10);
    e.injectTouch(TouchPhase::Ended, 1, 15, 12);
    e.injectTouch(TouchPhase::Began, 2, 10, 10);
    // This touch ends 50 units from its start yet still inside the rectangle, so it is the
    // distance that rules out the tap. The first moved only 5 and 2 units.
    e.injectTouch(TouchPhase::Ended, 2, 60, 10);
    EXPECT_EQ(taps, 1);
}

TEST(Keys, FirstHandlerThatHandlesStopsTheKey) {
    Engine e;
    std::vector<int> got;
    e.addKeyListener([&](const KeyEvent&) {
        got.push_back(1);
        return true;
    });
    e.addKeyListener([&](const KeyEvent&) {
        got.push_back(2);
        return true;
    });
    // The result tells the caller whether some listener handled the key.
    EXPECT_TRUE(e.injectKey("back", false));
    EXPECT_EQ(got, (std::vector<int>{1}));
}
