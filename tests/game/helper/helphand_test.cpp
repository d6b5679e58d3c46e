// The pointing hand on the generated hand skeleton.

#include <cmath>

#include "game/helper/helphand.h"
#include "support/skel_fixture.h"

namespace {

// Drives a hand over two stage groups by stepping the test engine, so animation changes come at
// times the tests control. The hand is read from two sides: animname is the name it keeps itself,
// while playing() reads what track 0 of its animation state holds.
class Hand : public skt::Skel {
protected:
    void SetUp() override {
        sheets = std::make_shared<ql::sheetList>(
            ih->collectSheets("res.common", {"common_1", "common_2"}));
        gr_int = eng::newGroup(&e.stage());
        gr_game = eng::newGroup(&e.stage());
        // Two tests call SetUp again inside their loops. That replaces the groups and the hand, so
        // each round starts from a fresh, hidden one and no step of the previous round carries
        // over.
        hand = std::make_shared<ql::helphand>();
        hand->init({gr_int, gr_game, sheets});
        e.runFor(500);  // rests hidden on "h_out"
    }
    std::string playing() const {
        return hand->anim_hand->state->getCurrent(0)->animation()->name();
    }
    // Runs frames of `ms` until `done` holds; false after 10 s.
    template <class F>
    bool runUntil(F done, double ms = 1000.0 / 60) {
        // The condition is tested before the step, so one that already holds costs no frame, and
        // the clock stays at the frame where it came true. The slide test needs this when it reads
        // its start time.
        for (double t = 0; t < 10000; t += ms) {
            if (done()) return true;
            e.step(ms);
        }
        return done();
    }

    std::shared_ptr<ql::sheetList> sheets;
    std::shared_ptr<eng::Group> gr_int, gr_game;
    std::shared_ptr<ql::helphand> hand;
};

TEST_F(Hand, StartsHiddenInTheFieldLayer) {
    EXPECT_EQ(hand->group_hand->parent(), gr_game.get());
    EXPECT_EQ(hand->group_hand->alpha, 0);
    EXPECT_EQ(hand->animname, "h_out");
    EXPECT_FALSE(hand->get_state_vision());
    // Its pictures come from the sheets.
    EXPECT_GT(hand->anim_hand->skeleton->group->numChildren(), 0);

    hand->set_level_interface("interface");
    EXPECT_EQ(hand->group_hand->parent(), gr_int.get());
    // A sibling added while the hand is in the other group makes the last check count: coming back
    // must put the hand after it.
    eng::newGroup(gr_game.get());
    hand->set_level_interface("game");
    EXPECT_EQ(hand->group_hand->parent(), gr_game.get());
    EXPECT_EQ(gr_game->child(gr_game->numChildren() - 1), hand->group_hand);
}

TEST_F(Hand, HideWithoutALabelDoesNothing) {
    bool ran = false;
    hand->hide([&] { ran = true; });
    e.runFor(1000);
    EXPECT_FALSE(ran);
    EXPECT_EQ(hand->animname, "h_out");
}

TEST_F(Hand, ShowsThenTapsAndKeepsItsLabelUntilHiddenWithoutAction) {
    hand->set_position({100, 200});
    hand->show("tutorial", [this] { hand->clickbtn(); });
    EXPECT_EQ(hand->group_hand->alpha, 1);
    EXPECT_EQ(playing(), "h_in");
    EXPECT_EQ(*hand->get_state_vision(), "tutorial");
    e.runFor(400);
    EXPECT_EQ(playing(), "tap");
    EXPECT_TRUE(hand->anim_hand->state->getCurrent(0)->loop);
    e.runFor(3000);
    EXPECT_EQ(playing(), "tap");

    int runs = 0;
    // With an action the label is still there while h_out plays, and the action runs once
    // afterwards. The plain hide() below leaves no label.
    hand->hide([&] { ++runs; });
    EXPECT_EQ(playing(), "h_out");
    EXPECT_EQ(*hand->get_state_vision(), "tutorial");
    e.runFor(1000);
    EXPECT_EQ(runs, 1);
    hand->hide();
    EXPECT_FALSE(hand->get_state_vision());
}

TEST_F(Hand, HideShowMovesAHiddenHandAtOnceAndAVisibleOneThroughHOut) {
    hand->hide_show("egg", 50, 60, {});
    EXPECT_EQ(hand->group_hand->x, 50);
    EXPECT_EQ(playing(), "h_in");
    e.runFor(500);

    // A visible hand has to leave first: x stays 50 while h_out plays, and the new place is taken
    // by the time h_in starts.
    hand->hide_show("egg", 300, 400, {});
    EXPECT_EQ(playing(), "h_out");
    EXPECT_EQ(hand->group_hand->x, 50);
    ASSERT_TRUE(runUntil([&] { return hand->animname == "h_in"; }));
    EXPECT_EQ(hand->group_hand->x, 300);
    EXPECT_EQ(hand->group_hand->y, 400);
    EXPECT_EQ(*hand->get_state_vision(), "egg");
}

TEST_F(Hand, ASlideKeepsToItsPathsDurationWhateverTheFrameTimes) {
    for (double frameMs : {1000.0 / 60, 40.0}) {
        SCOPED_TRACE(frameMs);
        SetUp();
        hand->traject.clear();
        // 48 points at 60 a second make a path of 0.8 s, with x running from 0 to 470.
        for (int i = 0; i < 48; ++i) hand->traject.push_back({10.0 * i, 500});
        hand->start_move("buy_food");
        EXPECT_EQ(hand->group_hand->x, 0);
        EXPECT_EQ(*hand->get_state_vision(), "buy_food");
        ASSERT_TRUE(runUntil([&] { return hand->slideStart.has_value(); }, frameMs));
        const double start = e.millis();
        EXPECT_EQ(hand->group_hand->x, 0);
        e.step(frameMs);
        // Points are taken by time, so a late frame skips some.
        const double index = std::ceil(60 * frameMs / 1000 + 0.01);
        // A frame of 1000/60 ms gives ceil(1.01) = 2, the second point, x = 10; one of 40 ms gives
        // ceil(2.41) = 3, x = 20. The 0.01 keeps rounding around 1 from changing the index.
        EXPECT_EQ(hand->group_hand->x, 10 * (index - 1));
        ASSERT_TRUE(runUntil([&] { return hand->animname == "slide_out"; }, frameMs));
        const double followed = (e.millis() - start) / 1000;
        // The end is noticed on a frame, so the slide may overrun 0.8 s by up to one frame; 1e-9
        // absorbs rounding.
        EXPECT_GE(followed, 0.8 - 1e-9);
        EXPECT_LE(followed, 0.8 + frameMs / 1000 + 1e-9);
        if (frameMs < 20) {
            EXPECT_EQ(hand->group_hand->x, 470);  // at 60 frames a second it reached the last point
        }

        // And it starts over: out, back to the first point, in.
        ASSERT_TRUE(runUntil([&] { return hand->animname == "h_out"; }, frameMs));
        ASSERT_TRUE(runUntil([&] { return hand->animname == "h_in"; }, frameMs));
        EXPECT_EQ(hand->group_hand->x, 0);
        EXPECT_EQ(*hand->get_state_vision(), "buy_food");
    }
}

TEST_F(Hand, StopMoveEndsTheSlideInAnyStep) {
    // Stopped while appearing, while pressing and while following.
    for (const char* when : {"h_in", "slide_in", "follow"}) {
        SCOPED_TRACE(when);
        SetUp();
        hand->traject = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
        hand->start_move("tree");
        // "follow" is no animation name, so this step is recognised by slideStart receiving a
        // value.
        if (std::string(when) == "follow") {
            ASSERT_TRUE(runUntil([&] { return hand->slideStart.has_value(); }));
        } else {
            ASSERT_TRUE(runUntil([&] { return hand->animname == when; }));
        }
        hand->stop_move();
        EXPECT_EQ(playing(), "h_out");
        EXPECT_FALSE(hand->get_state_vision());
        // Long enough for a step still scheduled to restart the slide, which must not happen.
        e.runFor(5000);
        EXPECT_EQ(hand->animname, "h_out");
        EXPECT_FALSE(hand->slideStart);
    }
}

}  // namespace
