// The HUD's signs: badges, info and speech bubbles, the text plate, the hint board and the old man.
#include <gtest/gtest.h>

#include "game/imghelper_layout.h"
#include "support/hud_fixture.h"

using namespace ql;
using eng::TouchPhase;

namespace {

// Finds signs by their owner. `p` has to be locked before it can be compared, and freed badges
// stay in the list for reuse, so the size of `alarms` does not tell which buttons wear one.
struct HudSigns : hudt::Hud {
    // Badges that belong to the button.
    int badgesOn(const std::shared_ptr<hudButton>& b) const {
        // Adds each comparison as 0 or 1, so a button badged twice would show up as 2.
        int n = 0;
        for (const auto& a : hud->alarms) n += a->p.lock() == b;
        return n;
    }
    std::shared_ptr<alarmBadge> badgeOf(const std::shared_ptr<hudButton>& b) const {
        for (const auto& a : hud->alarms)
            if (a->p.lock() == b) return a;
        return nullptr;
    }
    // `state` turns false as soon as a bubble starts to shrink, so null here does not mean the
    // bubble can be used again; isFree() tells that.
    std::shared_ptr<speechBubble> shownBubble() const {
        for (const auto& b : hud->bubbles)
            if (b->state) return b;
        return nullptr;
    }
};

}  // namespace

TEST_F(HudSigns, BadgeShownOnceAtTheTopRightAndClearedAfterItsShrink) {
    build();
    auto eggsBtn = hud->btns.eggs;
    hud->showAlarm({.p = eggsBtn, .group = eggsBtn.get()});
    hud->showAlarm({.p = eggsBtn, .group = eggsBtn.get()});
    ASSERT_EQ(hud->alarms.size(), 1u);
    auto badge = badgeOf(eggsBtn);
    ASSERT_TRUE(badge);
    e.runFor(200);  // popped in
    EXPECT_DOUBLE_EQ(badge->group->xScale, 1);
    // The frame scales with the button: one 120 wide would give 120 / 150 = 0.8.
    EXPECT_DOUBLE_EQ(badge->frame->xScale, eggsBtn->rectangle->width() / 150);
    const auto b = badge->group->contentBounds(), r = eggsBtn->rectangle->contentBounds();
    EXPECT_NEAR(b.yMin, r.yMin, 0.01);
    EXPECT_NEAR(b.xMax, r.xMax, 0.01);
    EXPECT_EQ(badge->group->parent(), eggsBtn.get());

    // Hiding takes time, and the badge keeps its owner until the shrink ends. The request made 60
    // ms in is therefore dropped, and the badge still ends up hidden and free.
    hud->hideAlarm(eggsBtn);
    e.runFor(60);
    hud->showAlarm({.p = eggsBtn});  // still its badge while it shrinks: nothing changes
    EXPECT_EQ(hud->alarms.size(), 1u);
    e.runFor(100);
    EXPECT_FALSE(badge->group->isVisible);
    EXPECT_TRUE(badge->isFree());
    // A free badge is reused; a button without one is left alone.
    hud->hideAlarm(hud->btns.food);
    hud->showAlarm({.p = hud->btns.cloth, .group = front.get(), .position = eng::Point{10, 20}});
    EXPECT_EQ(hud->alarms.size(), 1u);
    // The same badge object has changed owner, parent and place, which is why the list still has
    // one entry.
    EXPECT_EQ(badge->p.lock(), hud->btns.cloth);
    EXPECT_DOUBLE_EQ(badge->group->x, 10);
    EXPECT_EQ(badge->group->parent(), front.get());
}

TEST_F(HudSigns, BadgeOnAFoldedSideButtonAlsoBadgesTheDropDownsMainButton) {
    build();  // past the tutorial: missions, achievements and the map have joined
    auto& menu = *hud->other_btns;
    // Both checks are preconditions: the rule under test needs missions to sit inside the menu and
    // the main button to be on screen.
    ASSERT_TRUE(menu.holds(hud->missions.get()));
    ASSERT_TRUE(menu.main_btn->isVisible);
    hud->showAlarm({.p = hud->missions, .group = hud->missions.get()});
    EXPECT_EQ(badgesOn(hud->missions), 1);
    EXPECT_EQ(badgesOn(menu.main_btn), 1);

    // Opening takes the main button's badge off; a badge while open stays on its button only.
    tap(*menu.main_btn->btn);
    EXPECT_TRUE(menu.state);
    // Gives the main button's badge time to shrink; until then it would still count as worn.
    e.runFor(200);
    EXPECT_EQ(badgesOn(menu.main_btn), 0);
    hud->showAlarm({.p = hud->ahievment, .group = hud->ahievment.get()});
    EXPECT_EQ(badgesOn(hud->ahievment), 1);
    EXPECT_EQ(badgesOn(menu.main_btn), 0);
    // Badging the main button itself badges nothing else.
    hud->showAlarm({.p = menu.main_btn});
    // Missions and the main button took two badges, achievements reused the one the main button
    // gave up, and this last call needed a third. Without reuse there would be four.
    EXPECT_EQ(hud->alarms.size(), 3u);
    // The menu closes by itself 15 s after it opened.
    e.runFor(15000);
    EXPECT_FALSE(menu.state);
}

TEST_F(HudSigns, TwoBubblesAskedAtOnceAppearOneAfterTheOther) {
    build();
    using Texts = std::pair<std::string, std::string>;
    // Both requests come at the same instant: the first takes the bubble and the second has to
    // wait. The argument may be a pair of texts or a single one.
    hud->missions->bubbleShow(Texts{"Feed buddies", "3/10"}, "daily");
    hud->ahievment->bubbleShow("\u00abGardener\u00bb", "achive");
    ASSERT_EQ(hud->bubbles.size(), 1u) << "one speech bubble exists";
    EXPECT_EQ(hud->bubblesWaiting(), 1u);
    auto b = shownBubble();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->p.lock(), hud->missions);
    EXPECT_EQ(b->group->parent(), hud->topMenuGroup.get());

    // 180 ms in, 4000 ms shown, 120 ms out: free at 4300. The retries fall at 2000, 4000, 6000.
    e.runFor(4250);
    EXPECT_FALSE(shownBubble()) << "shrinking";
    // A waiting request is not woken when the bubble becomes free at 4300. It looks again at its
    // own 2000 ms steps, so it gets the bubble at 6000.
    EXPECT_EQ(hud->bubblesWaiting(), 1u);
    e.runFor(1700);  // 5950
    EXPECT_FALSE(shownBubble());
    e.runFor(100);  // 6050
    ASSERT_TRUE(shownBubble());
    EXPECT_EQ(shownBubble()->p.lock(), hud->ahievment);
    EXPECT_EQ(hud->bubblesWaiting(), 0u);

    // A touch that ends on the bubble hides it at once, cancelling its 4000 ms wait.
    e.runFor(300);
    tap(*shownBubble()->group, 5);
    EXPECT_FALSE(shownBubble());
    // A touch skips the rest of the display time but not the 120 ms shrink, so the bubble is free
    // only after this wait.
    e.runFor(200);
    EXPECT_TRUE(hud->bubbles[0]->isFree());
    EXPECT_EQ(hud->bubbles.size(), 1u);
}

TEST_F(HudSigns, WaitingBubblesShowInTheOrderTheyWereAsked) {
    build();
    using Texts = std::pair<std::string, std::string>;
    hud->missions->bubbleShow(Texts{"A", "1/2"}, "daily");  // shown, free at 4300
    e.runFor(1000);
    hud->missions->bubbleShow(Texts{"B", "1/2"}, "weekly");  // retries at 3000, 5000, ...
    e.runFor(1500);
    hud->ahievment->bubbleShow("C", "achive");  // retries at 4500, 6500, ...
    e.runFor(2100);  // 4600: C's retry found the bubble free, but B was asked first
    EXPECT_FALSE(shownBubble());
    EXPECT_EQ(hud->bubblesWaiting(), 2u);
    // B's retry at 5000 finds the bubble free and nobody ahead of it, so B is up by now.
    e.runFor(500);  // 5100
    ASSERT_TRUE(shownBubble());
    EXPECT_EQ(shownBubble()->p.lock(), hud->missions);
    // B appeared at 5000 and takes 180 + 4000 + 120 ms, so it is done at 9300. C's retries at 6500
    // and 8500 fell within that time.
    e.runFor(4300);  // 9400: B is free; C's retry comes at 10500
    EXPECT_FALSE(shownBubble());
    EXPECT_EQ(hud->bubblesWaiting(), 1u);
    e.runFor(1200);
    ASSERT_TRUE(shownBubble());
    EXPECT_EQ(shownBubble()->p.lock(), hud->ahievment);
}

TEST_F(HudSigns, InfoBubbleCountsAnArrivalAndARepeatRestartsIt) {
    build();
    auto boost = hud->btns.booster;
    infoSource one{.ic = "ic_skiptime_mini", .count = 1, .color = {0, 186, 175}};
    // The badge is placed in `front` before the info bubble, so the later bubble has to go in
    // beneath it. Sharing a parent is what makes the two indexInParent values comparable.
    hud->showAlarm({.p = boost, .group = front.get()});
    hud->showInfoInButton(boost, front.get(), one, boost->x, boost->y);
    ASSERT_EQ(hud->infoBtn.size(), 1u);
    auto bubble = hud->infoBtn[0];
    EXPECT_TRUE(bubble->state);
    // The circle follows the button's width: 120 would give 120 / 160 = 0.75.
    EXPECT_DOUBLE_EQ(bubble->circle->xScale, boost->width() / 160);
    EXPECT_GT(bubble->group->indexInParent(), -1);
    EXPECT_GT(badgeOf(boost)->group->indexInParent(), bubble->group->indexInParent())
        << "the badge stays in front";
    // 180 + 1200 + 120 ms; a second arrival at 1000 ms replaces the content and starts again.
    e.runFor(1000);
    hud->showInfoInButton(boost, front.get(), infoSource{.ic = "ic_skiptime_mini", .count = 2},
                          boost->x, boost->y);
    EXPECT_EQ(hud->infoBtn.size(), 1u);
    // This is 2400 ms after the first arrival, whose 1500 ms are over, but 1400 ms after the
    // second. The bubble can still be visible only if the second arrival restarted it.
    e.runFor(1400);
    EXPECT_TRUE(bubble->group->isVisible) << "the restarted bubble is still up";
    e.runFor(200);
    EXPECT_FALSE(bubble->group->isVisible);
    EXPECT_TRUE(bubble->isFree());
    EXPECT_FALSE(bubble->content);
}

TEST_F(HudSigns, TextPlateClosesAtItsTimeOrAtATouch) {
    build();
    auto& plate = *hud->paneltext;
    // state() reads the other way round from `state` on the bubbles and the board: true means that
    // no plate is showing.
    EXPECT_TRUE(plate.state());
    plate.show("Too many buddies!\nHatch later", 3000);
    EXPECT_FALSE(plate.state());
    e.runFor(2900);
    EXPECT_FALSE(plate.state());
    e.runFor(250);
    EXPECT_TRUE(plate.state());

    plate.show("Again", 3000);
    e.runFor(200);
    // Held in a local so that the old object can still be asked whether it was removed after the
    // plate has closed.
    auto obj = plate.object;
    ASSERT_TRUE(obj);
    EXPECT_DOUBLE_EQ(obj->xScale, 1);
    tap(*obj, 4);
    e.runFor(150);
    EXPECT_TRUE(plate.state()) << "closed before its time";
    EXPECT_TRUE(obj->removed());
}

TEST_F(HudSigns, HintBoardShrinksBeforeItShowsAgainAndTheOldManSlidesOnce) {
    build();
    auto& board = *hud->boardtext;
    int hidden = 0, shown = 0;
    // A caller that continues from this callback gets no call when the board was not up, so it
    // must not depend on one.
    board.hide({.callback = [&] { ++hidden; }});
    EXPECT_EQ(hidden, 0) << "not shown: no callback";
    board.setText({.txt = "Drag food\nonto the meadow"});
    board.show({.callback = [&] { ++shown; }});
    e.runFor(200);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(board.state);
    const auto at = centre(*board.ground);
    EXPECT_NEAR(at.x, e.screen().contentWidth / 2, 0.5);
    EXPECT_NEAR(at.y, hud->topMenuGroup->y + 270, 0.5);
    EXPECT_NEAR(centre(*board.content).x, at.x, 0.5) << "the text is centred on the board";

    int touches = 0;
    board.touchCallback = [&](const eng::TouchEvent&) { ++touches; };
    tap(*board.ground, 6);
    EXPECT_EQ(touches, 1);

    // Showing a board that is already up runs a shrink and then a fresh appearance, and the
    // callback comes once, at the end of both.
    board.show({.callback = [&] { ++shown; }});
    e.runFor(60);
    EXPECT_DOUBLE_EQ(board.anchorX, 0) << "shrinks towards the middle of its left edge";
    EXPECT_LT(board.xScale, 1);
    e.runFor(300);
    EXPECT_EQ(shown, 2);
    EXPECT_DOUBLE_EQ(board.xScale, 1);
    // The shrink moves the anchor to 0, so the board has to undo that shift or it would drift at
    // each repeat.
    EXPECT_NEAR(centre(*board.ground).x, at.x, 0.5) << "back where it stood";

    auto& man = *hud->oldman;
    int came = 0;
    // The second call arrives while he is already on his way: there is no second slide, and one
    // callback runs in all.
    man.show([&] { ++came; });
    man.show([&] { ++came; });
    e.runFor(150);
    EXPECT_EQ(came, 1);
    EXPECT_DOUBLE_EQ(man.x, visibleScreenRect().xMin - 42);
    man.hide();
    // `state` drops at once, while isVisible stays true until the slide out has ended, a full
    // image width left of the visible area.
    EXPECT_FALSE(man.state);
    e.runFor(150);
    EXPECT_FALSE(man.isVisible);
    EXPECT_DOUBLE_EQ(man.x, visibleScreenRect().xMin - man.image->width());
}
