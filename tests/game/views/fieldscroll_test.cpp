/*
 * Checks how a horizontal touch scroll moves a wide field between its resting spot at R and 0, and
 * what that movement triggers in the HUD, the drum and the recorded player events. The fixture
 * builds a stage of plain groups around one 3000-unit ground, registers a HUD and a drum, and
 * hands the groups to the scroller. Tests then inject touches and advance the engine clock by
 * hand, so finger speed is simply units moved over the milliseconds stepped between touches. A
 * touch injected without a step in between happens at the same instant as the one before it.
 * Positions, state strings, event counts and open strips show the outcome.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "game/controlshdrum.h"
#include "game/globals.h"
#include "game/interface.h"
#include "game/pushevent.h"
#include "game/views/fieldscroll.h"
#include "support/forest_fixture.h"

using namespace ql;
using eng::TouchPhase;

namespace {

// A field of 3000 units on the stage: R = -(3000 - 772) = -2228.
class FieldScroll : public foresttest::Forest {
protected:
    void SetUp() override {
        // The base fixture goes first, because the stage and sheets used below are not created in
        // this class.
        Forest::SetUp();
        scrollGroup = eng::newGroup();
        glade = eng::newGroup();
        auto ground = std::make_shared<eng::Rect>(kWidth, 1136);
        // Anchoring at the top left lets the ground run from 0 to 3000 inside the glade, instead
        // of being centred on its origin.
        ground->anchorX = ground->anchorY = 0;
        glade->insert(ground);
        scrollGroup->insert(glade);
        interfaceLayer = eng::newGroup();
        firstPlan = eng::newGroup();
        front = eng::newGroup();
        block = eng::newGroup();
        for (const auto& g : {scrollGroup, interfaceLayer, firstPlan, block, front})
            e.stage().insert(g);
        // Any step other than 0 will do here; the test for tutorial step 0 overwrites this value
        // after set-up.
        settings["training"] = {{"numberTrain", 9}};
        // The HUD and the drum the scrolling tells of a touch and of the forest's back button.
        reg.registry().interface = hud;
        drumGroup = eng::newGroup(&e.stage());
        drum->init({.sheets = sheets.get(),
                    .drummer_group = drumGroup,
                    .btn = {.obj = eng::newRect(drumGroup.get(), 0, 0, 80, 80)}});
        reg.registry().controlshdrum = drum;
        scroll = std::make_shared<fieldscroll>();
        scroll->init({.scrollGroup = scrollGroup,
                      .scrollInterface = interfaceLayer,
                      .bg_1_plan = firstPlan,
                      .glade_group = glade,
                      .front_group = front,
                      .blockwindow = block,
                      .sheets = sheets,
                      .window = 772});
    }

    // A drag from (400, 600) by dx, one move per frame, `ms` long in all, then released.
    void drag(double dx, double ms, int moves = 10) {
        e.injectTouch(TouchPhase::Began, 1, 400, 600);
        for (int i = 1; i <= moves; ++i) {
            // Time passes before each move, so the finger has a finite speed: 600 ms over 10 moves
            // gives 60 ms a move. The release follows the last move with no step, so callers must
            // step further frames themselves to see what the scroll does afterwards.
            e.step(ms / moves);
            e.injectTouch(TouchPhase::Moved, 1, 400 + dx * i / moves, 600);
        }
        e.injectTouch(TouchPhase::Ended, 1, 400 + dx, 600);
    }
    // Counts exact name matches, so a test can prove that an event was reported once and not
    // repeated on later frames.
    int count(const std::string& name) const {
        const auto names = played.names();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }

    static constexpr double kWidth = 3000;
    static constexpr double R = -(kWidth - 772);
    ql::ScopedPlayerEventRecorder played;  // the player events of the scrolling
    // An item strip of the HUD open, as a touch on the field finds it.
    std::shared_ptr<itemStrip> openStrip() {
        auto strip = std::make_shared<itemStrip>();
        strip->isVisible = true;
        // The HUD's list and the returned pointer share the strip, so a test can still ask whether
        // it is open after the HUD has dealt with it.
        hud->activebgs.push_back(strip);
        return strip;
    }
    std::shared_ptr<interface> hud = std::make_shared<interface>();
    std::shared_ptr<controlshdrum> drum = std::make_shared<controlshdrum>();
    std::shared_ptr<eng::Group> drumGroup;
    std::shared_ptr<eng::Group> scrollGroup, glade, interfaceLayer, firstPlan, front, block;
    std::shared_ptr<fieldscroll> scroll;
};

}  // namespace

TEST_F(FieldScroll, StartsOnTheCurrentSpotWithTheFirstPlanAtTwiceTheField) {
    EXPECT_DOUBLE_EQ(scroll->rightEnd(), R);
    EXPECT_DOUBLE_EQ(scrollGroup->x, R);
    // The nearer plane moves twice as far as the field: 2 * -2228 = -4456.
    EXPECT_DOUBLE_EQ(firstPlan->x, 2 * R);
    EXPECT_EQ(scroll->state, "invisible");
}

TEST_F(FieldScroll, AShortDragPullsTheRubberBandHalfWayAndSnapsBackIn100Ms) {
    e.injectTouch(TouchPhase::Began, 1, 400, 600);
    for (int i = 1; i <= 10; ++i) {
        e.injectTouch(TouchPhase::Moved, 1, 400 + 10.0 * i, 600);
        e.step(16);
    }
    for (int i = 0; i < 5; ++i) e.step(16);
    // The finger went 100 units but the field only 50, so it stands at -2178 and the first plan at
    // -4356.
    EXPECT_DOUBLE_EQ(scrollGroup->x, R + 50);
    EXPECT_DOUBLE_EQ(interfaceLayer->x, R + 50);
    EXPECT_DOUBLE_EQ(firstPlan->x, 2 * (R + 50));
    EXPECT_EQ(drum->state, "drummer") << "the HUD closed its strips and asked the drum back";
    e.injectTouch(TouchPhase::Ended, 1, 500, 600);
    EXPECT_TRUE(scroll->returning());
    EXPECT_TRUE(scroll->blocker->isVisible);
    e.step(50);
    EXPECT_TRUE(scroll->returning());
    // 50 + 60 = 110 ms, just past the 100 ms return, while the check before it falls in the
    // middle.
    e.step(60);
    EXPECT_FALSE(scroll->returning());
    EXPECT_DOUBLE_EQ(scrollGroup->x, R);
    EXPECT_FALSE(scroll->blocker->isVisible);
    EXPECT_EQ(scroll->state, "invisible");
    // The band never let go of the spot, so neither an entry to the forest nor an exit may be
    // reported.
    EXPECT_TRUE(played.events.empty());
}

TEST_F(FieldScroll, ASlowLongDragFollowsTheFingerStaysAndEntersTheForestOnce) {
    // One move a frame, then the finger rests at 150 before it lifts.
    e.injectTouch(TouchPhase::Began, 1, 400, 600);
    for (int i = 1; i <= 30; ++i) {
        e.step(16);
        e.injectTouch(TouchPhase::Moved, 1, 400 + 5.0 * i, 600);
    }
    // Ten still frames, 160 ms, separate the last move from the release, so the lift adds no fling
    // and the field stays exactly where the finger left it.
    for (int i = 0; i < 10; ++i) e.step(16);
    e.injectTouch(TouchPhase::Ended, 1, 550, 600);
    for (int i = 0; i < 10; ++i) e.step(16);
    // Here the field moves the full 30 * 5 = 150 units, not half of them as in the short drag.
    EXPECT_DOUBLE_EQ(scrollGroup->x, R + 150);
    EXPECT_FALSE(scroll->frameRegistered());
    EXPECT_FALSE(scroll->paramsfone.gameWindowFocus);
    EXPECT_EQ(scroll->state, "visible");
    EXPECT_EQ(count("forest: entry"), 1);
    EXPECT_EQ(drum->state, "btnback");
    EXPECT_TRUE(drum->flagpointbtn);
    // The back button brings the view home in 1000 ms from this far.
    scroll->scrollToEnd();
    e.step(900);
    EXPECT_GT(scrollGroup->x, R);
    // 900 + 120 = 1020 ms, so the 1000 ms return has ended and the field must be exactly at R.
    e.step(120);
    EXPECT_DOUBLE_EQ(scrollGroup->x, R);
    EXPECT_EQ(count("forest: exit"), 1);
}

TEST_F(FieldScroll, FlingsAreClampedToTwoUnitsPerMsAndDecayPerFrame) {
    struct Case {
        double dx, dt, speed;
    };
    // 500 units in 100 ms would be 5 per ms and is cut to 2, with the sign kept; 100 in 200 stays
    // at 0.5. A zero duration gives 0 rather than a division by zero.
    for (const Case c : {Case{500, 100, 2}, Case{-500, 100, -2}, Case{100, 200, 0.5},
                         Case{100, 0, 0}, Case{-30, 0, 0}})
        EXPECT_DOUBLE_EQ(fieldscroll::generateSpeedScroll(c.dx, c.dt), c.speed)
            << c.dx << " in " << c.dt;

    // A fling into the forest after a slow drag away from the spot.
    drag(400, 600);
    const double before = scrollGroup->x;
    e.injectTouch(TouchPhase::Began, 1, 400, 600);
    e.step(10);
    // 300 units within 20 ms is at least 15 per ms, far over the limit, so the release must read
    // exactly 2.
    e.injectTouch(TouchPhase::Moved, 1, 700, 600);
    e.step(10);
    e.injectTouch(TouchPhase::Ended, 1, 700, 600);
    EXPECT_DOUBLE_EQ(*scroll->paramsfone.speedScroll.speed, 2);
    e.step(16);
    // Each frame multiplies the speed by 0.972: 2, then 1.944, then 1.889568.
    EXPECT_NEAR(*scroll->paramsfone.speedScroll.speed, 2 * 0.972, 1e-12);
    e.step(16);
    EXPECT_NEAR(*scroll->paramsfone.speedScroll.speed, 2 * 0.972 * 0.972, 1e-12);
    EXPECT_GT(scrollGroup->x, before);
    // The frame cap keeps a scroll that never settles from hanging the test; the check after the
    // loop tells the two endings apart.
    for (int i = 0; i < 400 && scroll->frameRegistered(); ++i) e.step(16);
    EXPECT_FALSE(scroll->frameRegistered());
    EXPECT_LE(scrollGroup->x, 0);
    EXPECT_GE(scrollGroup->x, R);
}

TEST_F(FieldScroll, AFlingTowardsTheSpotStopsAtTheEndAndLeavesTheForest) {
    drag(600, 600);
    // Lets the first drag play out for 480 ms, so the fling back starts from inside the forest.
    for (int i = 0; i < 30; ++i) e.step(16);
    ASSERT_EQ(scroll->state, "visible");
    e.injectTouch(TouchPhase::Began, 1, 600, 600);
    e.step(10);
    // Moving left lowers x towards R, the home end, where the fling must stop without
    // overshooting.
    e.injectTouch(TouchPhase::Moved, 1, 300, 600);
    e.step(10);
    e.injectTouch(TouchPhase::Ended, 1, 300, 600);
    for (int i = 0; i < 200 && scroll->frameRegistered(); ++i) e.step(16);
    EXPECT_DOUBLE_EQ(scrollGroup->x, R);
    EXPECT_TRUE(scroll->paramsfone.gameWindowFocus);
    EXPECT_EQ(scroll->state, "invisible");
    EXPECT_EQ(count("forest: exit"), 1);
}

TEST_F(FieldScroll, AZeroMsTapInTheForestStopsTheInertia) {
    drag(600, 600);
    for (int i = 0; i < 30; ++i) e.step(16);
    e.injectTouch(TouchPhase::Began, 1, 600, 600);
    // No step separates these touches, so 300 units are covered in 0 ms and the speed comes out as
    // 0. One frame is then enough for the scroller to stop listening.
    e.injectTouch(TouchPhase::Moved, 1, 900, 600);
    e.injectTouch(TouchPhase::Ended, 1, 900, 600);
    EXPECT_DOUBLE_EQ(*scroll->paramsfone.speedScroll.speed, 0);
    e.step(16);
    EXPECT_FALSE(scroll->frameRegistered());
}

TEST_F(FieldScroll, AtTutorialStepZeroTouchesDoNothing) {
    settings["training"]["numberTrain"] = 0;
    const auto strip = openStrip();
    const double x = scrollGroup->x;
    drag(300, 600);
    e.step(16);
    EXPECT_DOUBLE_EQ(scrollGroup->x, x);
    EXPECT_TRUE(strip->isOpen()) << "the HUD's strip stays open";
}

TEST_F(FieldScroll, AFieldObjectTapsOnceThenLetsTouchesScrollForFiveSeconds) {
    auto house = std::make_shared<eng::Rect>(100, 100);
    house->anchorX = house->anchorY = 0.5;
    scrollGroup->insert(house);
    // The field is at R: the object's centre under the finger in content units.
    house->x = 400 - R;
    house->y = 600;
    int taps = 0;
    scroll->appendTouch(house, [&] { ++taps; });
    const auto strip = openStrip();
    e.injectTouch(TouchPhase::Began, 1, 400, 600);
    // A wobble of 5 by 4 units, about 6.4 in all, still counts as a tap because it stays under the
    // 20-unit limit.
    e.injectTouch(TouchPhase::Moved, 1, 405, 604);
    e.injectTouch(TouchPhase::Ended, 1, 405, 604);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(strip->isOpen()) << "the object took the touch, not the field";
    e.step(1000);
    // Within 5000 ms the touch reaches the field instead.
    e.injectTouch(TouchPhase::Began, 1, 400, 600);
    e.injectTouch(TouchPhase::Ended, 1, 400, 600);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(strip->isOpen()) << "the touch reached the field, which closed the HUD's strip";
    // 6000 ms have now passed since the tap, so the object takes touches again and the next drag
    // really starts on it.
    e.step(5000);
    // A drag that starts on it passes to the field past 20 units.
    e.injectTouch(TouchPhase::Began, 1, 400, 600);
    e.step(16);
    // 30 units is already past the limit, so the field holds the finger's focus by the next move
    // and the release is not a second tap.
    e.injectTouch(TouchPhase::Moved, 1, 430, 600);
    e.step(16);
    e.injectTouch(TouchPhase::Moved, 1, 500, 600);
    EXPECT_EQ(e.focusOf(1), scrollGroup.get());
    e.step(16);
    e.injectTouch(TouchPhase::Ended, 1, 500, 600);
    EXPECT_EQ(taps, 1);
}
