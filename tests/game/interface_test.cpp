// The HUD's frame: the top panel's counters and taps, the experience bar, HUD buttons and the
// compact layout of narrow screens.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/globals.h"
#include "game/seedling.h"
#include "support/hud_fixture.h"

using namespace ql;
using eng::TouchPhase;

namespace {

// Both helpers subtract contentBounds, so a positive result is a margin inside the border and a
// negative one means the caption sticks out.
struct HudFrame : hudt::Hud {
    // The caption's edges relative to its counter's border.
    double captionLeft(const hudCounter& c) const {
        return c.text->contentBounds().xMin - c.border->contentBounds().xMin;
    }
    double captionRight(const hudCounter& c) const {
        return c.border->contentBounds().xMax - c.text->contentBounds().xMax;
    }
};

}  // namespace

TEST_F(HudFrame, CountersFollowACandyCreditARubySpendAndASeedUse) {
    build();
    auto& panel = *hud->inter_menu;
    EXPECT_EQ(panel.candybobs->text->text(), money->candybobs.short_);
    EXPECT_EQ(panel.rubys->text->text(), "12");
    EXPECT_EQ(panel.seedlings->text->text(), "1") << "until the seed stock says more";
    EXPECT_EQ(panel.egg->text->text(), "lvl. 1");

    const std::string before = panel.candybobs->text->text();
    // The stock starts at 6200 candies, so the total becomes 1506200; amounts are passed as
    // decimal strings, not numbers.
    money->add_bobs("1500000");
    EXPECT_EQ(money->candybobs.short_, currencyconvertor::createShort("1506200"));
    EXPECT_EQ(panel.candybobs->text->text(), money->candybobs.short_);
    EXPECT_NE(panel.candybobs->text->text(), before);

    money->sub_rubies(5);
    EXPECT_EQ(panel.rubys->text->text(), "7");

    // The seed stock shows itself in the registry's HUD: its count, then the countdown once the
    // last seed is planted, and a bounce when seeds come in.
    auto seeds = std::make_shared<seedling>();
    seeds->init();
    EXPECT_EQ(panel.seedlings->text->text(), "3");
    ASSERT_TRUE(seeds->use_seedlings());
    EXPECT_EQ(panel.seedlings->text->text(), "2");
    EXPECT_NEAR(captionRight(*panel.seedlings), 8, 0.01) << "right edge 8 inside the border";
    // The second and third use empty the stock (2, 1, 0); at 0 the caption turns into a countdown
    // from 3600 s, and 1100 ms later one second has gone.
    seeds->use_seedlings();
    seeds->use_seedlings();
    EXPECT_EQ(panel.seedlings->text->text(), seedling::convert_time(3600));
    // The countdown is wider than a digit, so this holds only if the caption is placed again from
    // its right edge when the text changes.
    EXPECT_NEAR(captionRight(*panel.seedlings), 8, 0.01);
    e.runFor(1100);
    EXPECT_EQ(panel.seedlings->text->text(), "59:59");
    seeds->append_seedlings(5);
    EXPECT_EQ(panel.seedlings->text->text(), "5");
    e.runFor(150);
    EXPECT_NEAR(panel.seedlings->icon->xScale, 1.4, 0.03) << "the counter bounces";
    e.runFor(100);
    EXPECT_NEAR(captionLeft(*panel.egg), 9, 0.01) << "the egg caption starts 9 inside";

    // A ruby gain bounces the icon: 1.4 after 150 ms, back to 1 after 75 more.
    money->add_rubies(3);
    EXPECT_EQ(panel.rubys->text->text(), "10");
    e.runFor(150);
    EXPECT_NEAR(panel.rubys->icon->xScale, 1.4, 0.03);
    e.runFor(100);
    EXPECT_DOUBLE_EQ(panel.rubys->icon->xScale, 1);
}

TEST_F(HudFrame, CandyNumberIsCentredInItsFreeWidthUnlessWider) {
    build();
    auto& c = *hud->inter_menu->candybobs;
    // The caption may use what is left after the icon, less 14 units on its left and 16 on its
    // right. With a border of 200 and an icon of 40, free is 130: a text 50 wide starts at 40 + 14
    // + 40 = 94, while one wider than 130 starts at 54 and grows to the right.
    const double iw = c.icon->width(), free = c.border->width() - (30 + iw);
    struct Case {
        const char* text;
        bool centred;
    } cases[] = {{"1", true}, {"999.9z", true}, {"123456789012345", false}};
    for (const auto& k : cases) {
        hud->inter_menu->setCandy(k.text);
        const double tw = c.text->width();
        // Checks the case before the position: if the font or the art changes so that a text no
        // longer falls on its side of the limit, the test stops here.
        ASSERT_EQ(tw < free, k.centred) << k.text;
        const double want = k.centred ? iw + 14 + (free - tw) / 2 : iw + 14;
        EXPECT_NEAR(captionLeft(c), want, 0.01) << k.text;
        EXPECT_NEAR(c.text->contentBounds().yMin - c.border->contentBounds().yMin,
                    (c.border->height() - c.text->height()) / 2, 0.01);
    }
}

TEST_F(HudFrame, ExperienceBarAtZeroHalfFullAndBeyond) {
    // Source of the bar's count text, so it is set before build() and again before the setProgress
    // that should show the new text.
    etherText = "20/40";
    build();
    auto& bar = *hud->progress;
    EXPECT_DOUBLE_EQ(bar.bottom->width(), 262) << "caps and middle make exactly the length";
    struct Case {
        // shown is the fraction times 262, held between 0 and 262; NaN counts as 0, so a division
        // 0/0 leaves the bar empty.
        double fraction, shown;
    } cases[] = {{0, 0},     {0.5, 131}, {1, 262},
                 {1.3, 262}, {-0.2, 0},  {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& k : cases) {
        hud->setProgress(k.fraction);
        EXPECT_DOUBLE_EQ(bar.top->width(), k.shown) << k.fraction;
    }
    // The count text follows the progress service and stays centred on the bar.
    etherText = "35/40";
    hud->setProgress(35.0 / 40);
    EXPECT_EQ(bar.count->text(), "35/40");
    const auto b = bar.bottom->contentBounds(), t = bar.count->contentBounds();
    EXPECT_NEAR((t.xMin + t.xMax) / 2, (b.xMin + b.xMax) / 2, 0.01);
    EXPECT_NEAR(bar.label->contentBounds().xMin - b.xMin, 13, 0.01);
    // Centred on the screen, 63 below the top of the visible area.
    EXPECT_NEAR((b.xMin + b.xMax) / 2, e.screen().contentWidth / 2, 0.01);
    EXPECT_NEAR(b.yMin, getYOffset() + 63, 0.01);

    // The shop's bars are made the same way.
    auto shop = hud->createProgressBar({.size = 475, .group = front.get()});
    EXPECT_DOUBLE_EQ(shop->bottom->width(), 475);
    // A bar scales by its own size, here 0.2 x 475 = 95, not by the HUD bar's 262.
    shop->setProgress(0.2);
    EXPECT_DOUBLE_EQ(shop->top->width(), 95);
}

TEST_F(HudFrame, CounterTapsWaitForTutorialStep9AndTakeTheTouch) {
    settings["training"]["numberTrain"] = 8;
    build();
    auto& panel = *hud->inter_menu;
    for (const auto& c : {panel.seedlings, panel.candybobs, panel.egg}) {
        // injectTouch returns true when something took the touch. Before step 9 the tap opens
        // nothing, yet it is still swallowed.
        EXPECT_TRUE(e.injectTouch(TouchPhase::Began, 1, centre(*c->border).x, centre(*c->border).y))
            << "the touch never reaches the meadow";
        e.injectTouch(TouchPhase::Ended, 1, centre(*c->border).x, centre(*c->border).y);
    }
    EXPECT_TRUE(windowsOpened().empty());
    EXPECT_TRUE(tabs.empty());
    // The ruby counter has no tap and lets the touch pass.
    EXPECT_FALSE(e.injectTouch(TouchPhase::Began, 2, centre(*panel.rubys->border).x,
                               centre(*panel.rubys->border).y));
    e.injectTouch(TouchPhase::Ended, 2, 0, 0);

    // Changed after build() and without a rebuild: the step is read when the counter is tapped.
    settings["training"]["numberTrain"] = 9;
    struct Case {
        std::shared_ptr<hudCounter> counter;
        int seeds;
        std::vector<std::string> ids;
        std::vector<int> tabs;
        const char* action;
    } cases[] = {
        {panel.seedlings, 0, {"noseeds"}, {}, nullptr},
        {panel.seedlings, 2, {"shop"}, {4}, "tellall"},
        {panel.candybobs, 2, {"shop"}, {4}, "moveBot"},
        {panel.egg, 2, {"shop"}, {3}, nullptr},
    };
    for (const auto& k : cases) {
        forget();
        settings["seedlings"]["count"] = k.seeds;
        // Several cases end in the shop, and without the pause the guard against quick repeats
        // could swallow the next opening.
        e.runFor(500);  // past the store button's guard
        e.injectTouch(TouchPhase::Began, 3, centre(*k.counter->border).x,
                      centre(*k.counter->border).y);
        EXPECT_EQ(windowsOpened(), k.ids) << "acts at the touch-down";
        // Released far from the counter, after the window check, so nothing here depends on where
        // the finger lifts.
        e.injectTouch(TouchPhase::Ended, 3, 0, 0);
        EXPECT_EQ(tabs, k.tabs);
        if (k.action) {
            ASSERT_EQ(boosterActions.size(), 1u);
            EXPECT_EQ(boosterActions[0].first, k.action);
        } else {
            EXPECT_TRUE(boosterActions.empty());
        }
    }
}

TEST_F(HudFrame, SecondReleaseWithin400msIsIgnored) {
    build();
    auto settingsBtn = hud->inter_menu->btn_settings;
    hud->btns.food->onRelease();  // the food strip is empty: the shop opens instead
    ASSERT_TRUE(hud->strip("booster"));
    hud->btns.booster->onRelease();
    ASSERT_TRUE(hud->strip("booster")->isOpen());
    // Drops the shop opening made during the setup, so only the settings taps are counted.
    forget();
    tap(*settingsBtn->btn);
    e.runFor(100);
    tap(*settingsBtn->btn);
    EXPECT_EQ(windowsOpened(), std::vector<std::string>{"mainmenu"}) << "the main menu opens once";
    EXPECT_FALSE(hud->strip("booster")->isOpen()) << "the settings tap closes the strips";
    // Now 450 ms after the first tap but only 350 after the ignored one, so an ignored release
    // must not restart the guard.
    e.runFor(350);
    tap(*settingsBtn->btn);
    EXPECT_EQ(windowsOpened(), (std::vector<std::string>{"mainmenu", "mainmenu"}));
    // The hit margin around the icon presses it too.
    auto bag = hud->btns.store;
    const auto r = bag->rectangle->contentBounds(), i = bag->btn->contentBounds();
    ASSERT_LT(r.xMin, i.xMin);
    e.runFor(500);
    forget();
    // Halfway between the left edges of the hit area and of the icon, so the point lies in the
    // margin and off the picture.
    tapAt({(r.xMin + i.xMin) / 2, (r.yMin + r.yMax) / 2});
    EXPECT_EQ(windowsOpened(), std::vector<std::string>{"shop"});
}

TEST_F(HudFrame, EggIconIsTheNextEggAndTheLastOneWhenAllAreOpen) {
    build();
    auto& egg = *hud->inter_menu->egg;
    EXPECT_EQ(egg.icon->name, "egg_1c_mini") << "the first open egg not owned";
    // The centre is compared, not x and y, because the two pictures may differ in size and anchor.
    const auto before = centre(*egg.icon);
    for (const auto& row : catalogue->eggs)
        if (row.type == "open") stock(row.name, true);
    hud->inter_menu->updateIconEgg();
    hud->inter_menu->updateLevel();
    EXPECT_EQ(egg.icon->name, "last_egg_small");
    EXPECT_NEAR(centre(*egg.icon).x, before.x, 0.01) << "at the same place, centred";
    EXPECT_NEAR(centre(*egg.icon).y, before.y, 0.01);
    EXPECT_EQ(egg.text->text(), "lvl. 15");
    // A replaced icon has to go in below the text, not at the end of the group, or it would cover
    // the caption.
    EXPECT_LT(egg.icon->indexInParent(), egg.text->indexInParent()) << "under the caption";
}

// Below 600 units of visible width the HUD takes the device's top inset and tightens its layout.
TEST_F(HudFrame, SafeAreaInsetAt590And610UnitsOfVisibleWidth) {
    struct Case {
        int pixelWidth;
        bool compact;
    } cases[] = {{590, true}, {610, false}};
    for (const auto& k : cases) {
        // Content and pixel height are both 1220, so one pixel is one unit and the visible width
        // equals the pixel width.
        auto& s = e.screen();
        s.contentHeight = 1220;
        s.setPixelSize(k.pixelWidth, 1220);
        ASSERT_DOUBLE_EQ(s.visibleWidth, k.pixelWidth);
        setInset(44);
        front->removeAll();
        build();
        SCOPED_TRACE(k.pixelWidth);
        EXPECT_EQ(hud->compact, k.compact);
        // The inset is 44 in both cases; the wide layout ignores it.
        EXPECT_DOUBLE_EQ(hud->topInset, k.compact ? 44 : 0);
        EXPECT_DOUBLE_EQ(hud->topMenuGroup->y, getYOffset() + (k.compact ? 44 : 0));
        const auto vis = visibleScreenRect();
        const double mid = (vis.xMin + vis.xMax) / 2;
        // Counted from the left edge of a 600-unit strip around the middle, not from the screen's
        // edge: at 590 the button is 74 in from the visible edge, at 610 it is 60.
        EXPECT_DOUBLE_EQ(hud->btns.store->x, mid - 300 + 55 + (k.compact ? 24 : 0));
        EXPECT_DOUBLE_EQ(hud->btns.food->x - hud->btns.store->x, k.compact ? 110.5 : 122.5);
        EXPECT_DOUBLE_EQ(hud->btns.eggs->xScale, k.compact ? 0.9 : 1);
        EXPECT_DOUBLE_EQ(hud->btns.eggs->y, vis.yMax - 96);
        EXPECT_DOUBLE_EQ(hud->strip("food")->sm->width(), k.compact ? 588 : 688);
        EXPECT_DOUBLE_EQ(hud->rightPanel->group->x,
                         s.contentWidth / 2 + 240 - (k.compact ? 10 : 0));
        // The plate's centre follows the inset too.
        hud->paneltext->show("full", 1000);
        ASSERT_TRUE(hud->paneltext->object);
        EXPECT_DOUBLE_EQ(hud->paneltext->object->y, getYOffset() + 320 + (k.compact ? 44 : 0));
        // Lets the 1000 ms message run out before the next case clears the HUD.
        e.runFor(1200);
    }
}
