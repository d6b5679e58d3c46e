/*
 * Drives progress bars through filling, emptying, sliding and redrawing, running the engine's
 * clock between calls to see both the middle and the end of a transition. A bar keeps its fill in
 * a band, a cap at the band's end and a row of marks with their own timers, and a new fill has to
 * cancel what the previous one left running. The component finds bars by name and passes show,
 * hide and redraw on to them. Redraw also reads the settings and the registry, so those are filled
 * in before it is called.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/controlquest.h"
#include "game/progressbar.h"
#include "support/scene_fixture.h"

using namespace ql;

namespace {

class ProgressBarTest : public ext::Scene {
protected:
    // Owns the table of named bars that show, hide and redraw look in.
    progressbar pb;
    std::shared_ptr<ProgressBar> bar(const char* name = "forceegg") {
        return pb.create(sheets, &e.stage(), name);
    }

    // Flattens the marks' visibility into one list, so a whole row is compared at once.
    static std::vector<bool> shown(const ProgressBar& b) {
        std::vector<bool> v;
        for (auto& m : b.marks) v.push_back(m->isVisible);
        return v;
    }
};

using Marks = std::vector<bool>;

TEST_F(ProgressBarTest, ForceEggBarIsBuiltFromItsLook) {
    auto b = bar();
    ASSERT_TRUE(b->form);
    EXPECT_EQ(b->form->x, 0);
    ASSERT_EQ(b->marks.size(), 5u);
    EXPECT_EQ(b->marks[0]->width(), 24);  // "circ_20"
    EXPECT_EQ(b->marks[4]->x, 202);
    EXPECT_EQ(b->marks[4]->fill, b->band->fill);
    EXPECT_EQ(b->band->x, 25);
    EXPECT_EQ(b->band->height(), 8);
    // Band and cap stay hidden until a fill is set.
    EXPECT_FALSE(b->band->isVisible);
    ASSERT_TRUE(b->cap);
    EXPECT_FALSE(b->cap->isVisible);
    EXPECT_EQ(b->glow->numChildren(), 12);
    EXPECT_EQ(b->glow->child(0)->blendMode, eng::BlendMode::Add);
    EXPECT_EQ(b->glow->x, 252);
    EXPECT_EQ(b->x, e.screen().contentWidth / 2 + 18);
    // Its middle is its position.
    eng::Bounds cb = b->contentBounds();
    EXPECT_NEAR((cb.xMin + cb.xMax) / 2, b->x, 1);
    EXPECT_EQ(b->positionY, getYOffset() + 102);
    // A new bar waits 200 above its shown place, which matches the state "hide".
    EXPECT_EQ(b->y, b->positionY - 200);
    EXPECT_EQ(b->state, "hide");
    EXPECT_EQ(pb.listbar.at("forceegg"), b);
    // The glow turns a full circle in 12 s, without end.
    e.runFor(3000);
    // 3000 of 12000 ms is a quarter turn, 90 degrees. A further 12000 ms adds one full turn, and
    // the angle reads 90 again instead of growing to 450.
    EXPECT_NEAR(b->glow->rotation, 90, 2);
    e.runFor(12000);
    EXPECT_NEAR(b->glow->rotation, 90, 2);
}

TEST_F(ProgressBarTest, SetProgressReachesItsValueAfter500ms) {
    struct Case {
        double fraction, length;
        Marks marks;
    } cases[] = {
        {0.5, 105, {true, true, true, false, false}},
        {1.5, 210, {true, true, true, true, true}},  // counts as 1
        {1, 210, {true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        // A fresh bar per case makes the fill start from zero length, which the halfway limits
        // below rely on.
        auto b = bar();
        b->setProgress(c.fraction);
        EXPECT_TRUE(b->band->isVisible && b->cap->isVisible) << c.fraction;
        EXPECT_TRUE(b->marks[0]->isVisible) << "the first mark shows at once";
        EXPECT_FALSE(b->marks[1]->isVisible) << "later ones after their timers";
        // The target length is known at once, before the band has grown. A full bar is 210, so 0.5
        // gives 105, and 1.5 is cut to 1 and gives 210.
        EXPECT_EQ(b->needProc, c.length);
        e.runFor(250);
        EXPECT_GT(b->band->width(), c.length * 0.3) << c.fraction;
        EXPECT_LT(b->band->width(), c.length * 0.7) << c.fraction;
        // Brings the total to 520 ms, a little past the 500 ms of the fill, so the last frame has
        // certainly run.
        e.runFor(270);
        EXPECT_DOUBLE_EQ(b->band->width(), c.length) << c.fraction;
        // The cap overlaps the band's end by 2: for half a bar it stands at 25 + 105 - 2 = 128.
        EXPECT_DOUBLE_EQ(b->cap->x, 25 + c.length - 2) << c.fraction;
        EXPECT_EQ(shown(*b), c.marks) << c.fraction;
        EXPECT_EQ(b->marks[1]->xScale, 1) << "grown to full size";
        b->removeSelf();
    }
}

TEST_F(ProgressBarTest, SetMomentProgressAtOnce) {
    struct Case {
        double fraction, length;
        bool cap;
        Marks marks;
    } cases[] = {
        {0.5, 105, true, {true, true, true, false, false}},  // ends at x 130
        {0, 0, false, {false, false, false, false, false}},
        {2, 210, true, {true, true, true, true, true}},
    };
    // One bar goes from half to empty to full, so marks have to be hidden as well as shown, with
    // no time passing between the cases.
    auto b = bar();
    for (const auto& c : cases) {
        b->setMomentProgress(c.fraction);
        EXPECT_EQ(b->band->width(), c.length) << c.fraction;
        EXPECT_EQ(b->band->x + b->band->width(), 25 + c.length) << c.fraction;
        EXPECT_EQ(b->cap->x, 25 + c.length - 2) << c.fraction;
        EXPECT_EQ(b->cap->isVisible, c.cap) << c.fraction;
        EXPECT_EQ(shown(*b), c.marks) << c.fraction;
    }
    // A fill still under way is stopped, band and cap alike.
    b->setMomentProgress(0);
    b->setProgress(1);
    e.runFor(100);
    b->setMomentProgress(0.5);
    // Runs beyond the 500 ms of the interrupted fill; a transition still alive would have carried
    // the band on to 210.
    e.runFor(600);
    EXPECT_EQ(b->band->width(), 105);
    EXPECT_EQ(b->cap->x, 128);
}

TEST_F(ProgressBarTest, EmptyingKeepsTheBandAndHidesMarksAfterTheirTimers) {
    auto b = bar();
    b->setMomentProgress(1);
    b->setProgress(0);
    // Emptying over time leaves the cap visible, unlike setMomentProgress(0), which hides it.
    EXPECT_TRUE(b->band->isVisible && b->cap->isVisible);
    // One short frame, well before the first mark's timer of about 98 ms runs out.
    e.step(16);
    EXPECT_TRUE(b->marks[0]->isVisible);  // its timer is the longest: (5 - 210) / -210 * 100 ms
    e.runFor(600);
    EXPECT_EQ(b->band->width(), 0);
    EXPECT_TRUE(b->band->isVisible);
    EXPECT_EQ(shown(*b), Marks(5, false));
}

TEST_F(ProgressBarTest, RefillingWhileMarksShrinkShowsThemAgain) {
    auto b = bar();
    b->setMomentProgress(1);
    b->setProgress(0);
    e.runFor(150);  // every mark is shrinking now, still visible
    // The refill has to stop the shrinking under way, whose end would otherwise hide marks that
    // were just shown again.
    b->setProgress(1);
    e.runFor(600);
    EXPECT_EQ(shown(*b), Marks(5, true));
    for (auto& m : b->marks) EXPECT_EQ(m->xScale, 1);
}

TEST_F(ProgressBarTest, ALaterFillCancelsTheMarksStillToCome) {
    auto b = bar();
    b->setProgress(1);
    // No time passes between the two calls. Timers left from the first would bring marks up on an
    // empty bar.
    b->setProgress(0);  // the marks of the first call were still waiting
    e.runFor(600);
    EXPECT_EQ(shown(*b), Marks(5, false));
    b->setProgress(1);
    // The immediate form must cancel waiting marks too: a quarter is a length of 52.5, which
    // reaches two marks, and the other three must not appear later.
    b->setMomentProgress(0.25);
    e.runFor(600);
    EXPECT_EQ(shown(*b), (Marks{true, true, false, false, false}));
}

TEST_F(ProgressBarTest, ComponentShowsAndHidesOnlyWhatItCan) {
    auto b = bar();
    pb.show("forceegg");
    // The state changes at the call, while the slide itself still needs time to run.
    EXPECT_EQ(b->state, "show");
    e.runFor(1020);
    EXPECT_EQ(b->y, b->positionY);
    // Moved away on purpose, so that a second slide would be noticed.
    b->y = 5;
    pb.show("forceegg");  // already shown: nothing
    e.runFor(1020);
    EXPECT_EQ(b->y, 5);
    pb.hide("forceegg");
    e.runFor(1020);
    EXPECT_EQ(b->y, b->positionY - 200);
    EXPECT_EQ(b->state, "hide");

    eng::ScopedLogCapture log;
    // Set before the bar is created, because the message about the missing frame is logged during
    // creation.
    settings()["debug"] = true;
    auto blocker = bar("blocker");
    EXPECT_FALSE(blocker->form);  // no sheet holds its frame
    EXPECT_TRUE(log.contains("ERROR: element progressbarForm not found in sheets!"));
    // This bar has no show function, so the component has to check for one before calling; an
    // empty std::function would throw.
    EXPECT_FALSE(blocker->show);
    EXPECT_EQ(blocker->marks.back()->x, 280);
    pb.show("blocker");
    pb.redraw("blocker");
    pb.show("none");
    e.runFor(1020);
    // Neither the two calls on this bar nor the unknown name moved anything: it is still parked
    // above its place.
    EXPECT_EQ(blocker->y, blocker->positionY - 200);
    EXPECT_EQ(blocker->state, "hide");
    blocker->setMomentProgress(0.5);
    // Lengths belong to the look: half of this bar is 137, where half of "forceegg" is 105.
    EXPECT_EQ(blocker->band->width(), 137);

    // Created without a parent or name, the bar has no slide functions and is not listed, so the
    // table still holds two.
    auto plain = pb.create(sheets);
    EXPECT_EQ(plain->y, 0);
    EXPECT_FALSE(plain->show || plain->redraw || plain->setIcon);
    EXPECT_EQ(pb.listbar.size(), 2u);
    // A null parent gives no bar at all.
    EXPECT_FALSE(pb.create(sheets, nullptr, "other"));
}

// The ether and the catalogue are the real modules: the egg being unlocked is the catalogue's
// first open egg not owned, and 40 of the first level's 80 ether is half the bar.
TEST_F(ProgressBarTest, RedrawTakesTheEggAndTheFractionAndSlidesDown) {
    auto cd = std::make_shared<constdata>();
    cd->eggs = {{"egg_4c", "open"}};
    // Redraw reads the catalogue and the ether through the registry, so both are in place before
    // the first call.
    reg.registry().constdata = cd;
    reg.registry().controlquest = std::make_shared<controlquest>();
    auto b = bar();
    // The settings name an egg other than the catalogue's, which shows that theirs is preferred.
    settings()["forceegg"] = {{"n_egg", "egg_2a"}, {"ether", 40}};
    pb.redraw("forceegg");  // hidden: at once, then down
    ASSERT_TRUE(b->icon);
    EXPECT_EQ(*b->icon->field<std::string>("filepath"), "egg_2a_mini");
    eng::Bounds ib = b->icon->contentBounds(), box = b->iconBox->contentBounds();
    // The sum of both edges is twice the centre, so equal sums mean the icon is centred in its
    // box.
    EXPECT_NEAR(ib.xMin + ib.xMax, box.xMin + box.xMax, 1e-9);
    EXPECT_NEAR(ib.yMin + ib.yMax, box.yMin + box.yMax, 1e-9);
    EXPECT_EQ(b->band->width(), 105);
    EXPECT_EQ(b->state, "show");
    e.runFor(1020);
    EXPECT_EQ(b->y, b->positionY);

    // Shown: up first, the new picture and fill at the top, then down again. Without the
    // settings' egg the catalogue's one is taken.
    settings()["forceegg"] = {{"ether", 80}};
    pb.redraw("forceegg");
    e.runFor(500);
    // Halfway up, the old fill is still shown; the new one waits until the bar is out of the way.
    EXPECT_EQ(b->band->width(), 105);
    EXPECT_LT(b->y, b->positionY - 50);
    e.runFor(600);
    EXPECT_EQ(b->band->width(), 210);
    EXPECT_EQ(*b->icon->field<std::string>("filepath"), "egg_4c_mini");
    e.runFor(1000);
    EXPECT_EQ(b->y, b->positionY);
    // The second redraw has to remove the first icon, or the count would be 12.
    EXPECT_EQ(b->body->numChildren(), 5 + 5 + 1);  // glow, frame, band, cap, box, marks, one icon

    // Without the ether module the fill stays where it is.
    reg.registry().controlquest.reset();
    // Zero ether would empty the bar if it were read, so a band still at 210 shows that the fill
    // was skipped while the slide ran as usual.
    settings()["forceegg"] = {{"ether", 0}};
    pb.redraw("forceegg");
    e.runFor(2200);
    EXPECT_EQ(b->band->width(), 210);
    EXPECT_EQ(b->y, b->positionY);
}

}  // namespace
