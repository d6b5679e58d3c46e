/*
 * Drives the drum controller through a fixture of fakes and checks what reaches them. Some tests
 * call the drum's press directly, for speed, bursts, notes and sound; others inject touches, which
 * also bring in missions, hints, haptics and focus. Time decides much of the outcome: a tap counts
 * for one second, a burst stays busy for up to 300 ms, and a second without a press ends the
 * streak, resetting the notes, the dance and the loop together. The clock moves only when a test
 * steps it, so the order of press, step and check matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/controlshdrum.h"
#include "game/sfx.h"
#include "support/audio_recorder.h"
#include "support/field_fakes.h"
#include "support/field_fixture.h"

using ql::controlshdrum;

namespace {

// Members with initialisers, including the fakes declared at the bottom, are built before the
// constructor body runs, so the body can hand them out at once. The audio recorder likewise exists
// before the sfx object is made on the same audio.
class DrumTest : public fieldtest::Field {
protected:
    testsupport::AudioRecorder audio{e.audio()};
    DrumTest() {
        sheets = ih->collectSheets("res.common",
                                   {ql::SheetSource::record("res.common.other.other"), "common_3"});
        reg.registry().sfx = std::make_shared<ql::sfx>(e.audio());
        // The touch test reads its pulses from e.device().haptics, so the haptics have to go to
        // the device here.
        reg.registry().haptics.kind = ql::Haptics::Kind::Device;
        ctl = std::make_shared<controlshdrum>();
        reg.registry().controlshdrum = ctl;
        ctl->links.buddies = buddies;
        ctl->links.blocker = blocker;
        ctl->links.tree = tree;
        // One fake stands for missions, achievements and hints, so its single call list also shows
        // the order of calls across the three.
        reg.registry().missions = goals;
        reg.registry().achievement = goals;
        ctl->links.smart_finger = goals;
        layer = eng::newGroup(&e.stage());
        btn = ih->findInSheets("btn_back", sheets, 0, 0, layer.get());
        EXPECT_TRUE(btn);
        // The links are filled in before init. The button's pair is its shown x, 600, and its
        // hidden x, 800; the next line puts it at the hidden one.
        ctl->init({.sheets = &sheets, .drummer_group = layer, .btn = {btn, 600, 800}});
        btn->x = 800;
        e.step(1);
    }
    ql::Drum& drum() { return *ctl->drummers.at(0); }
    // Presses without a touch or a release: no mission or hint is reported, the squash adds up,
    // and with no step between them all n presses fall at the same moment.
    void press(int n = 1) {
        for (int i = 0; i < n; ++i) ctl->drum().press(drum());
    }
    // A tap of the finger in the middle of the shown drum.
    eng::Point middle() {
        // The bounds are those of the moment, so callers let the 400 ms slide-in finish first; a
        // point taken during it would miss the drum later.
        auto b = drum().img->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    ql::sheetList sheets;
    std::shared_ptr<controlshdrum> ctl;
    eng::GroupPtr layer;
    eng::ObjectPtr btn;
    std::shared_ptr<testsupport::FakeBuddies> buddies =
        std::make_shared<testsupport::FakeBuddies>();
    std::shared_ptr<testsupport::FakeBigBlocker> blocker =
        std::make_shared<testsupport::FakeBigBlocker>();
    std::shared_ptr<testsupport::FakeTree> tree = std::make_shared<testsupport::FakeTree>();
    std::shared_ptr<testsupport::FakeGoals> goals = std::make_shared<testsupport::FakeGoals>();
};

}  // namespace

TEST_F(DrumTest, BuiltHiddenAtItsPlacement) {
    // The hidden state is the text "null", so tests can set it by hand to make the next show start
    // from hidden.
    EXPECT_EQ(ctl->state, "null");
    ASSERT_EQ(ctl->drummers.size(), 1u);
    const auto& p = ctl->params_drummers[0];
    EXPECT_EQ(p.x_start, 768 + 10);
    EXPECT_EQ(p.x_end, 768 + 370);
    EXPECT_EQ(p.y_start, 1136);
    EXPECT_EQ(p.y_end, 1136 + 370);
    // Hidden means parked at the end of its slide, 360 to the right of the start (1138 against
    // 778) and 370 below it (1506 against 1136).
    EXPECT_EQ(drum().x, p.x_end);
    EXPECT_EQ(drum().y, p.y_end);
    EXPECT_EQ(drum().rotation, -30);
    ASSERT_TRUE(drum().img);
    EXPECT_EQ(drum().visibleNote(), 1);
    EXPECT_EQ(drum().emitDrumTrue.size(), 5u);
    EXPECT_EQ(ctl->get_speed(), 1);
}

TEST_F(DrumTest, SpeedFollowsTheLiveTapsWithoutBound) {
    // The values fit 1 + 1.2 x taps rounded down: 4 taps give 5.8, so 5, while 5 taps give exactly
    // 7. That is why 6 and 12 are skipped, and why 40 taps below give 49.
    const int speed[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13};
    for (int taps = 0; taps <= 10; ++taps) {
        // All rounds run within one second, so the earlier taps would still count if they were not
        // cleared. The step is needed because the count is refreshed by a frame, not by the press.
        drum().taps.clear();
        press(taps);
        e.step(1);
        EXPECT_EQ(ctl->count_taps, taps);
        EXPECT_EQ(ctl->get_speed(), speed[taps]) << taps << " taps";
    }
    drum().taps.clear();
    press(40);
    e.step(1);
    EXPECT_EQ(ctl->get_speed(), 49);  // no upper bound
}

TEST_F(DrumTest, ATapCountsForExactlyOneSecondFromTheFirstFrameThatSawIt) {
    press();
    e.step(5);  // this frame stamps the tap: it lives until now + 1000 ms
    EXPECT_EQ(ctl->get_speed(), 2);
    e.step(995);
    EXPECT_EQ(ctl->get_speed(), 2);
    e.step(5);  // exactly 1000 ms after the stamping frame
    EXPECT_EQ(ctl->get_speed(), 2);
    e.step(1);
    EXPECT_EQ(ctl->get_speed(), 1);
}

TEST_F(DrumTest, FiveBurstsInTurnAndASixthPressWithin300msShowsNone) {
    auto first = drum().emitDrumTrue.front().emitter;
    press(5);
    EXPECT_TRUE(drum().emitDrumTrue.empty());
    EXPECT_EQ(drum().emitDrumFalse.size(), 5u);
    EXPECT_TRUE(first->isEmitting());
    // The particle count of the last burst is taken before the sixth press, to show that the press
    // does not restart a busy burst either.
    const auto liveBefore = drum().emitDrumFalse.back().emitter->system().liveCount();
    press();  // the sixth: nothing free
    EXPECT_EQ(drum().emitDrumFalse.size(), 5u);
    EXPECT_EQ(drum().emitDrumFalse.back().emitter->system().liveCount(), liveBefore);
    e.step(301);
    EXPECT_EQ(drum().emitDrumTrue.size(), 5u);
    EXPECT_FALSE(first->isEmitting());
    press();  // the first freed is used again
    // Freed bursts return to the list in the order they were used, so the next press takes the
    // same emitter as the very first one.
    EXPECT_EQ(drum().emitDrumFalse.front().emitter, first);
    // The press squashes the drum; the release puts it back.
    EXPECT_NEAR(drum().xScale, std::pow(1.1, 7), 1e-9);
    ctl->drum().release(drum());
    EXPECT_EQ(drum().xScale, 1);
    EXPECT_EQ(drum().yScale, 1);
}

TEST_F(DrumTest, NotesFollowTheStreakAndAQuietSecondResetsIt) {
    std::vector<int> seen;
    // No time passes in this loop, so the quiet second cannot break the streak and the note
    // depends on the press number alone.
    for (int n = 1; n <= 72; ++n) {
        press();
        seen.push_back(drum().visibleNote());
    }
    for (int n = 1; n <= 72; ++n) {
        // Between two notes lies a stretch where they alternate: presses 21 to 29 give note 2 on
        // odd numbers and 1 on even ones, and 61 to 69 do the same with 3 and 2.
        int want = 1;
        if (n >= 21 && n <= 29) want = n % 2 ? 2 : 1;
        if (n >= 30 && n <= 60) want = 2;
        if (n >= 61 && n <= 69) want = n % 2 ? 3 : 2;
        if (n >= 70) want = 3;
        EXPECT_EQ(seen[static_cast<size_t>(n - 1)], want) << "press " << n;
    }
    EXPECT_TRUE(ctl->play);
    e.step(999);
    EXPECT_EQ(drum().clickcount, 72);
    e.step(2);
    EXPECT_EQ(drum().clickcount, 0);
    EXPECT_EQ(drum().visibleNote(), 1);
    EXPECT_FALSE(ctl->play);
}

TEST_F(DrumTest, BuddiesDanceOrCheerAndTheBlockerCountsWorkers) {
    press();
    EXPECT_EQ(buddies->calls, (std::vector<std::string>{"danceAll"}));
    e.step(1001);
    EXPECT_EQ(buddies->calls.back(), "stopDanceAll");
    // Phase 2 of the blocker turns dancing into cheering, with a worker for each press. Back in
    // phase 1 the buddies dance again, so danceAll ends at 2: the first press and the last.
    settings()["blocker"] = {{"current_phase", 2}, {"healpoints", {3, 3}}};
    press(2);
    EXPECT_EQ(buddies->count("cheerAll"), 2);
    EXPECT_EQ(blocker->count("createWorker"), 2);
    settings()["blocker"]["current_phase"] = 1;
    press();
    EXPECT_EQ(buddies->count("danceAll"), 2);
}

TEST_F(DrumTest, TheLoopPlaysOnChannelTenAndFadesAfterAQuietSecond) {
    press(3);
    EXPECT_EQ(audio.count("play 10 "), 1);  // one loop for the whole streak
    EXPECT_TRUE(audio.has("play 10 " + reg.registry().sfx->drummer->path + " loops=-1"));
    EXPECT_EQ(e.audio().getVolume(10), 1);
    e.step(1001);
    EXPECT_NEAR(e.audio().getVolume(10), 0.9, 1e-9);  // the fade's first step at once
    EXPECT_TRUE(e.audio().isChannelPlaying(10));
    e.step(200);
    // A streak begun during the fade takes the channel back at full volume.
    press();
    EXPECT_EQ(e.audio().getVolume(10), 1);
    // Had the old fade survived the new press, the volume would have dropped again by now.
    e.step(500);
    EXPECT_TRUE(e.audio().isChannelPlaying(10));
    EXPECT_EQ(e.audio().getVolume(10), 1);
    e.runFor(1000 + 500);  // quiet, then the whole fade
    EXPECT_FALSE(e.audio().isChannelPlaying(10));
}

// The sound switch is read when a streak begins. Turning it on or off later changes nothing until
// a quiet second has ended that streak.
TEST_F(DrumTest, SoundsOffAtTheFirstPressKeepTheStreakSilent) {
    settings()["soundOn"] = false;
    press();
    settings()["soundOn"] = true;
    press(3);
    EXPECT_FALSE(e.audio().isChannelPlaying(10));
    e.step(1001);
    press();  // a new streak hears the switch
    EXPECT_TRUE(e.audio().isChannelPlaying(10));
    settings()["soundOn"] = false;
    press();
    EXPECT_TRUE(e.audio().isChannelPlaying(10));  // not before the quiet second
}

TEST_F(DrumTest, CleanUpStopsTheLoopAndThePendingQuietTimer) {
    press();
    ASSERT_TRUE(e.audio().isChannelPlaying(10));
    ql::clean_scene();
    EXPECT_FALSE(e.audio().isChannelPlaying(10));
    buddies->calls.clear();
    e.step(2000);
    EXPECT_TRUE(buddies->calls.empty());  // the quiet timer never fired
    EXPECT_EQ(ctl->get_speed(), 1);
    // A fade that was running is stopped as well.
    ctl->init({.sheets = &sheets, .drummer_group = layer, .btn = {btn, 600, 800}});
    press();
    // 1101 ms is past the quiet second but not past the fade, so the clean-up meets a fade in
    // progress.
    e.step(1101);
    ASSERT_TRUE(e.audio().isFading(10));
    ql::clean_scene();
    EXPECT_FALSE(e.audio().isFading(10));
    EXPECT_FALSE(e.audio().isChannelPlaying(10));
}

TEST_F(DrumTest, ATouchReportsPulsesCountsAndHandsItsFocusBack) {
    settings()["training"]["trainComplete"] = true;
    ctl->show("drummer");
    e.runFor(500);
    const auto m = middle();
    EXPECT_TRUE(e.injectTouch(eng::TouchPhase::Began, 1, m.x, m.y));
    EXPECT_EQ(goals->calls,
              (std::vector<std::string>{R"(mission {"count":1,"id":"touch_drum"})",
                                        R"(achievement {"id":"touch_drum","value":1})",
                                        R"(hint {"step":3})"}));
    EXPECT_EQ(e.focusOf(1), &drum());
    EXPECT_EQ(drum().clickcount, 1);
    e.step(250);
    EXPECT_EQ(e.device().haptics, (std::vector<std::string>{"heavy", "heavy", "heavy"}));
    EXPECT_TRUE(e.injectTouch(eng::TouchPhase::Ended, 1, m.x, m.y));
    // The tap is counted on release, and only when the finger lifts on the drum. The press itself
    // has already counted for speed, which is why the slide-off below leaves this at 1 but brings
    // count_taps to 2.
    EXPECT_EQ(reg.registry().tupsToDrum, 1);
    EXPECT_EQ(e.focusOf(1), nullptr);

    // Sliding off the drum releases it; lifted elsewhere, it adds nothing to "drum: tap".
    e.injectTouch(eng::TouchPhase::Began, 2, m.x, m.y);
    e.injectTouch(eng::TouchPhase::Moved, 2, 10, 10);
    EXPECT_EQ(drum().xScale, 1);
    EXPECT_EQ(e.focusOf(2), nullptr);
    e.injectTouch(eng::TouchPhase::Ended, 2, 10, 10);
    EXPECT_EQ(reg.registry().tupsToDrum, 1);
    e.step(1);
    EXPECT_EQ(ctl->count_taps, 2);  // both taps count for the speed

    // At tutorial step 6 no hint; with a growing tree only a stuck blocker reports.
    goals->calls.clear();
    settings()["training"]["numberTrain"] = 6;
    e.injectTouch(eng::TouchPhase::Began, 3, m.x, m.y);
    e.injectTouch(eng::TouchPhase::Ended, 3, m.x, m.y);
    settings()["training"]["numberTrain"] = 9;
    tree->growing = true;
    e.injectTouch(eng::TouchPhase::Began, 4, m.x, m.y);
    e.injectTouch(eng::TouchPhase::Ended, 4, m.x, m.y);
    blocker->stuck = true;
    settings()["blocker"] = {{"current_phase", 1}};
    e.injectTouch(eng::TouchPhase::Began, 5, m.x, m.y);
    e.injectTouch(eng::TouchPhase::Ended, 5, m.x, m.y);
    EXPECT_EQ(goals->count(R"(hint {"step":3})"), 1);
}

TEST_F(DrumTest, TheTutorialGateAndTheBackButton) {
    struct G {
        int step;
        bool growing;
        bool shows;
    };
    const G gates[] = {{0, false, false}, {3, false, false}, {4, true, true},  {5, false, false},
                       {6, false, true},  {6, true, false},  {7, true, false}, {8, true, true}};
    for (const G& g : gates) {
        settings()["training"]["numberTrain"] = g.step;
        tree->growing = g.growing;
        // withTutorial follows the step, and the table pairs it with a growing tree at steps 4 and
        // 8. Step 6 is the reverse: the drum shows only while the tree is not growing.
        tree->withTutorial = g.step == 4 || g.step > 7;
        ctl->state = "null";
        ctl->show("drummer");
        EXPECT_EQ(*ctl->state == "drummer", g.shows) << "step " << g.step;
    }
    // Shown: the drum slides to its corner in 400 ms.
    tree->growing = false;
    // The loop leaves numberTrain at 8 and withTutorial true, so this show passes the gate
    // although the tree no longer grows.
    ctl->state = "null";
    ctl->show("drummer");
    e.runFor(420);
    EXPECT_NEAR(drum().x, drum().xStart, 1e-6);
    EXPECT_NEAR(drum().y, drum().yStart, 1e-6);
    // While the back button is up, the drum is refused.
    ctl->flagpointbtn = true;
    // With flagpointbtn set, the request for the button is refused and the drum stays; once it is
    // cleared, the same call switches over.
    ctl->show("btnback");
    EXPECT_EQ(ctl->state, "drummer");
    ctl->flagpointbtn = false;
    ctl->show("btnback");
    EXPECT_EQ(ctl->state, "btnback");
    e.runFor(200);
    EXPECT_GT(drum().x, drum().xStart);  // the drum goes first
    EXPECT_EQ(btn->x, 800);
    e.runFor(620);
    EXPECT_NEAR(drum().x, drum().xEnd, 1e-6);
    EXPECT_NEAR(btn->x, 600, 1e-6);  // then the button comes in
    // hide applies only to what is shown.
    bool called = false;
    // The button is showing, so hiding the drum does nothing at all: even the completion callback
    // is not called.
    ctl->hide("drummer", [&] { called = true; });
    e.runFor(400);
    EXPECT_FALSE(called);
    EXPECT_EQ(ctl->state, "btnback");
}

TEST_F(DrumTest, SetImgDrummerRedrawsOnlyAShownDrum) {
    auto old = drum().img;
    settings()["achievement"]["touch_drum"] = {{"style", 3}};
    ctl->setImgDrummer(2);  // not shown: nothing changes
    e.runFor(1000);
    EXPECT_EQ(drum().img, old);
    settings()["training"]["trainComplete"] = true;
    ctl->show("drummer");
    e.runFor(500);
    ctl->setImgDrummer(2);
    // The state drops to "null" at once, while the drum is still on its way out, and returns to
    // "drummer" when it slides back in.
    EXPECT_EQ(ctl->state, "null");
    e.runFor(320);  // slid out, redrawn, sliding in again
    EXPECT_NE(drum().img, old);
    EXPECT_TRUE(old->removed());
    EXPECT_EQ(drum().child(0), drum().img);  // behind the notes and bursts
    EXPECT_EQ(ctl->state, "drummer");
    EXPECT_EQ(ql::drummer::pictureName(), "bong_3");
    e.runFor(500);
    EXPECT_NEAR(drum().x, drum().xStart, 1e-6);
}

TEST_F(DrumTest, AutoPressPressesEvery100msUntilTheFingerLifts) {
    settings()["training"]["trainComplete"] = true;
    ctl->show("drummer");
    e.runFor(500);
    ctl->drum().booster = true;
    const auto m = middle();
    e.injectTouch(eng::TouchPhase::Began, 1, m.x, m.y);
    e.runFor(1000);
    // A press every 100 ms, each wait rounded up to whole frames.
    EXPECT_GE(drum().clickcount, 8);
    EXPECT_LE(drum().clickcount, 11);
    e.injectTouch(eng::TouchPhase::Ended, 1, m.x, m.y);
    // The following 500 ms are shorter than the quiet second, so clickcount is not reset and an
    // unchanged value proves that the presses stopped.
    const int after = drum().clickcount;
    e.runFor(500);
    EXPECT_EQ(drum().clickcount, after);
    e.injectTouch(eng::TouchPhase::Began, 2, m.x, m.y);
    // The touch itself presses once, hence after + 1. Ending the booster before the first 100 ms
    // wait is over cancels the repeats, though the finger is still down.
    ctl->drum().endBooster();
    e.runFor(300);
    EXPECT_FALSE(ctl->drum().booster);
    EXPECT_EQ(drum().clickcount, after + 1);
}
