// The HUD's bottom bar: strips that open one at a time, items dragged onto the meadow or tapped,
// the price check while a strip is open, the teaser and the shop's booster rows.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/scrollmenu.h"
#include "support/hud_fixture.h"

using namespace ql;
using eng::TouchPhase;

namespace {

struct HudBar : hudt::Hud {
    void SetUp() override {
        hudt::Hud::SetUp();
        own({"food_1", "food_2", "cloth_1", "egg_1c"});
        stock("skip_time", 2);
        stock("boost_seeker", 0);
        stock("skipads", 4);
        settings["consumable_eggs"] = {{"vip_egg_1", 2}};
    }
    // Presses an item and drags it up and away, releasing at (x, y).
    void dragOut(const stripItem& item, double x, double y, int id = 7) {
        const auto at = centre(item);
        e.injectTouch(TouchPhase::Began, id, at.x, at.y);
        e.injectTouch(TouchPhase::Moved, id, at.x, at.y - 60);
        e.step(16);
        e.injectTouch(TouchPhase::Moved, id, x, y);
        e.step(16);
        e.injectTouch(TouchPhase::Ended, id, x, y);
    }
    bool open(const char* kind) { return hud->strip(kind)->isOpen(); }
};

}  // namespace

TEST_F(HudBar, StripsHoldWhatTheirRulesAllow) {
    build();
    auto names = [&](const char* kind) {
        std::vector<std::string> out;
        for (auto& i : hud->strip(kind)->sm->items) out.push_back(i->path);
        return out;
    };
    EXPECT_EQ(names("food"), (std::vector<std::string>{"food_1", "food_2"}));
    EXPECT_EQ(names("cloth"), std::vector<std::string>{"cloth_1"});
    // Open eggs when owned, the others while a count is held (and the badge shows it).
    EXPECT_EQ(names("eggs"), (std::vector<std::string>{"egg_1a", "egg_1c", "vip_egg_1"}));
    EXPECT_EQ(itemOf("eggs", "vip_egg_1")->priceText->text(), "2");
    EXPECT_EQ(names("booster"), (std::vector<std::string>{"skip_time", "boost_seeker",
                                                          "boost_berry", "boost_hat", "skipads"}));
    EXPECT_EQ(itemOf("booster", "skip_time")->priceText->text(), "2");
    EXPECT_EQ(hud->activebgs[2], hud->strip("eggs")) << "the third strip is the eggs'";
    for (auto& s : hud->activebgs) EXPECT_FALSE(s->isOpen());

    // The shop adds an unlocked egg through the strip's rule.
    auto& row = *catalogue->getDataFromNameEgg("egg_1b");
    hud->strip("eggs")->appendObject("egg_1b", row.button);
    EXPECT_EQ(names("eggs").size(), 3u) << "not owned yet";
    own({"egg_1b"});
    hud->strip("eggs")->appendObject("egg_1b", row.button);
    EXPECT_EQ(names("eggs").size(), 4u);
}

TEST_F(HudBar, StripsOpenOneAtATimeAndCloseWithTheirReports) {
    build();
    ASSERT_EQ(drumState(), "drummer") << "shown, as the main scene leaves it";
    hud->btns.food->onRelease();
    EXPECT_TRUE(open("food"));
    EXPECT_EQ(drumState(), "null") << "the drum slides away";
    EXPECT_EQ(tabs, std::vector<int>{1});
    EXPECT_EQ(tutorial, std::vector<std::string>{"butfoodpress"});
    EXPECT_EQ(reports(), std::vector<std::string>{"menu: open food"});
    EXPECT_EQ(sounds, std::vector<std::string>{"open"});
    e.runFor(100);
    EXPECT_DOUBLE_EQ(hud->strip("food")->itemsbg->yScale, 1) << "the pop has settled";

    forget();
    hud->btns.eggs->onRelease();
    EXPECT_FALSE(open("food"));
    EXPECT_TRUE(open("eggs"));
    EXPECT_EQ(count(reports(), "menu: close"), 1);
    EXPECT_EQ(count(reports(), "menu: open pip"), 1);
    EXPECT_EQ(hints, std::vector<std::string>{"eggs"}) << "no hint re-evaluation for the close";
    EXPECT_EQ(tutorial, std::vector<std::string>{"but_egg_press"});
    EXPECT_EQ(tabs, std::vector<int>{3});

    // A second tap on the button lands on the strip's active background and closes it.
    forget();
    e.runFor(500);
    tap(*hud->btns.eggs->btn);
    EXPECT_FALSE(open("eggs"));
    EXPECT_EQ(reports(), std::vector<std::string>{"menu: close"});
    EXPECT_EQ(tutorial, std::vector<std::string>{"hidebotmenu"});
    EXPECT_EQ(hints, (std::vector<std::string>{"-", "-"}));
    EXPECT_EQ(drumState(), "drummer") << "the drum is asked back";

    // Nothing open: no report, no hint, no tutorial event, but the drum is asked back.
    forget();
    hud->hideBotMenu();
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(hints.empty());
    EXPECT_TRUE(tutorial.empty());
    EXPECT_EQ(drumState(), "drummer");

    // The eggs button before tutorial step 8 leaves the shop's tab alone.
    settings["training"]["numberTrain"] = 7;
    forget();
    hud->btns.eggs->onRelease();
    EXPECT_TRUE(tabs.empty());
    EXPECT_TRUE(open("eggs"));

    // The tutorial switches the bar off and on.
    hud->disableButtons();
    for (auto& b : hud->btns.all()) EXPECT_FALSE(b->isVisible);
    hud->enableButtons();
    for (auto& b : hud->btns.all()) EXPECT_TRUE(b->isVisible);
}

TEST_F(HudBar, AnEmptyStripOpensTheShopAtItsTab) {
    stock("food_1", nullptr);
    stock("food_2", nullptr);
    build();
    hud->btns.food->onRelease();
    EXPECT_FALSE(open("food"));
    EXPECT_EQ(tabs, std::vector<int>{1});
    EXPECT_EQ(windowsOpened(), std::vector<std::string>{"shop"});
    EXPECT_EQ(hints, std::vector<std::string>{"store"});
    EXPECT_EQ(shopSeen->shown, 1);
    EXPECT_EQ(sounds, std::vector<std::string>{"open"});
    EXPECT_EQ(tutorial, std::vector<std::string>{"openshop"});
    // The booster strip always opens.
    hud->btns.booster->onRelease();
    EXPECT_TRUE(open("booster"));
}

// Without the shop, or without the window registry, the shop's queue entry goes at once with a
// log line, so no later window waits behind it.
TEST_F(HudBar, AMissingShopLeavesTheWindowQueueFree) {
    const struct {
        const char* what;
        bool registry;  // a window registry without the shop, or none
        const char* said;
    } cases[] = {
        {"no shop", true, "the window \"shop\""},
        {"no window registry", false, "controlwidget is absent"},
    };
    build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ql::R().controlwidget = nullptr;
        if (c.registry) {
            auto& made = ql::controlwidget::factories();
            const auto all = made;
            made.clear();
            windows = std::make_shared<ql::controlwidget>();
            windows->init({.sheets = sheets, .group = front});
            made = all;
            ql::R().controlwidget = windows;
        }
        eng::ScopedLogCapture log;
        e.runFor(500);  // past the store button's guard
        hud->btns.store->onRelease();
        EXPECT_TRUE(log.contains(c.said)) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(queue->data.empty());
        EXPECT_TRUE(queue->flag) << "the next window may open";
    }
}

TEST_F(HudBar, AnItemDraggedOutLandsOnTheMeadowThroughItsTaker) {
    build();
    hud->btns.food->onRelease();
    auto item = itemOf("food", "food_2");
    ASSERT_TRUE(item);
    dragOut(*item, 300, 500);
    ASSERT_EQ(food->items.size(), 1u);
    const hudItem& got = food->items[0];
    EXPECT_EQ(got.params.name, "food_2");
    EXPECT_EQ(got.params.price, catalogue->find_food_to_name("food_2")->button.price);
    EXPECT_TRUE(got.dragged);
    ASSERT_TRUE(got.at && got.bounds);
    EXPECT_NEAR(got.at->x, 300, 1) << "under the finger";
    EXPECT_NEAR(got.at->y, 470, 1) << "the copy hangs 30 units above the finger";
    EXPECT_NEAR((got.bounds->xMin + got.bounds->xMax) / 2, 300, 1);
    EXPECT_TRUE(open("food")) << "a food drop leaves the strip open";

    // A dragged cloth closes its strip during the drag and opens it again at the release.
    hud->btns.cloth->onRelease();
    auto shirt = itemOf("cloth", "cloth_1");
    ASSERT_TRUE(shirt);
    const auto at = centre(*shirt);
    e.injectTouch(TouchPhase::Began, 8, at.x, at.y);
    e.injectTouch(TouchPhase::Moved, 8, at.x, at.y - 60);
    EXPECT_FALSE(open("cloth"));
    EXPECT_EQ(tutorial.back(), "slide_cloth");
    e.injectTouch(TouchPhase::Ended, 8, 200, 600);
    EXPECT_EQ(cloth->items.size(), 1u);
    EXPECT_TRUE(open("cloth"));

    // A booster with none left and the skip-ads ticket never leave the strip.
    hud->btns.booster->onRelease();
    for (const char* name : {"boost_seeker", "skipads"})
        dragOut(*itemOf("booster", name), 300, 500);
    EXPECT_TRUE(boosters->items.empty());
    dragOut(*itemOf("booster", "skip_time"), 300, 500);
    EXPECT_EQ(boosters->items.size(), 1u);
}

TEST_F(HudBar, TapsBuyAtOnceOrSendThePlayerToTheShop) {
    stock("candys", "50");  // below every food's price
    settings["training"]["trainComplete"] = false;
    build();
    hud->btns.food->onRelease();
    auto pie = itemOf("food", "food_1");
    tap(*pie);
    EXPECT_TRUE(food->items.empty());
    EXPECT_TRUE(windowsOpened().empty())
        << "before the tutorial's end an unaffordable tap does nothing";

    settings["training"]["trainComplete"] = true;
    tap(*pie);
    EXPECT_EQ(windowsOpened(), std::vector<std::string>{"shop"});
    ASSERT_EQ(boosterActions.size(), 1u);
    EXPECT_EQ(boosterActions[0].first, "moveBot");

    EXPECT_FALSE(open("food")) << "the shop closed the strip";
    money->add_bobs("100000");
    e.runFor(500);
    hud->btns.food->onRelease();
    forget();
    tap(*pie);
    ASSERT_EQ(food->items.size(), 1u);
    const auto c = eng::Point{e.screen().contentWidth / 2, e.screen().contentHeight / 2};
    EXPECT_FALSE(food->items[0].dragged);
    ASSERT_TRUE(food->items[0].at);
    // A place drawn from -50..70 and -120..0 around the centre.
    EXPECT_GE(food->items[0].at->x, c.x - 50);
    EXPECT_LE(food->items[0].at->x, c.x + 70);
    EXPECT_GE(food->items[0].at->y, c.y - 120);
    EXPECT_LE(food->items[0].at->y, c.y);

    // An egg tap leaves the place to the egg controller.
    hud->btns.eggs->onRelease();
    tap(*itemOf("eggs", "egg_1a"));
    ASSERT_EQ(eggs->items.size(), 1u);
    EXPECT_FALSE(eggs->items[0].at);

    // A booster without a count opens the shop at its row; a held one does nothing.
    hud->btns.booster->onRelease();
    forget();
    e.runFor(500);
    tap(*itemOf("booster", "skip_time"));
    EXPECT_TRUE(boosterActions.empty());
    for (const char* name : {"boost_seeker", "skipads"}) {
        e.runFor(500);
        hud->btns.booster->onRelease();  // the shop closed it
        forget();
        tap(*itemOf("booster", name));
        ASSERT_EQ(boosterActions.size(), 1u) << name;
        EXPECT_EQ(boosterActions[0].first, "moveNumber");
        int row = 0;
        for (size_t i = 0; i < catalogue->booster.size(); ++i)
            if (catalogue->booster[i].name == name) row = static_cast<int>(i + 1);
        EXPECT_EQ(boosterActions[0].second, row) << name;
        EXPECT_EQ(tabs, std::vector<int>{4});
    }
}

TEST_F(HudBar, AnUnaffordableItemShowsItsPriceCheckWhileTheStripIsOpen) {
    stock("candys", "50");
    build();
    hud->btns.food->onRelease();
    auto pie = itemOf("food", "food_1");
    EXPECT_DOUBLE_EQ(pie->obj->alpha, 0.4) << "dimmed at the opening";
    EXPECT_FALSE(pie->dad);
    money->add_bobs("100000");
    e.runFor(450);
    EXPECT_DOUBLE_EQ(pie->obj->alpha, 0.4);
    e.runFor(100);
    EXPECT_DOUBLE_EQ(pie->obj->alpha, 1) << "the 500 ms check saw the new balance";
    EXPECT_TRUE(pie->dad);

    hud->hideBotMenu();
    EXPECT_FALSE(hud->strip("food")->timerCheckP);
    money->sub_bobs("100000");
    e.runFor(1200);
    EXPECT_DOUBLE_EQ(pie->obj->alpha, 1) << "no check while the strip is closed";

    // A controller re-checks once with the flag, arming nothing.
    hud->strip("food")->checkPrice(true);
    EXPECT_DOUBLE_EQ(pie->obj->alpha, 0.4);
    EXPECT_FALSE(hud->strip("food")->timerCheckP);
}

TEST_F(HudBar, TheTeaserIsAddedOnceAndOpensTheShopAtItsTab) {
    build();
    hud->checkAppendToTheLast("food");
    hud->checkAppendToTheLast("food");
    auto& sm = *hud->strip("food")->sm;
    ASSERT_TRUE(sm.lastItem);
    EXPECT_EQ(sm.lastItem->path, "food_3") << "the first food not owned";
    EXPECT_EQ(sm.count(), 3);

    hud->checkAppendToTheLast("cloth");
    EXPECT_EQ(hud->strip("cloth")->sm->lastItem->path, "cloth_2");

    hud->btns.food->onRelease();
    forget();
    e.runFor(500);
    tap(*sm.lastItem);
    EXPECT_EQ(tabs, std::vector<int>{1});
    EXPECT_EQ(windowsOpened(), std::vector<std::string>{"shop"});

    // The shop sells the food: the teaser goes and the next wish brings a new one.
    sm.remove_last();
    own({"food_3"});
    hud->checkAppendToTheLast("food");
    EXPECT_EQ(sm.lastItem->path, "food_4");
}

TEST_F(HudBar, ShowBoosterSelectsTheTabOpensTheShopAndMovesIt) {
    build();
    hud->showBooster("moveNumber", 2);
    EXPECT_EQ(tabs, std::vector<int>{4});
    EXPECT_EQ(windowsOpened(), std::vector<std::string>{"shop"});
    ASSERT_EQ(boosterActions.size(), 1u);
    EXPECT_EQ(boosterActions[0].second, 2);
    forget();
    e.runFor(500);
    hud->shopOpen("cloth");
    EXPECT_EQ(tabs, std::vector<int>{2});
    EXPECT_EQ(windowsOpened(), std::vector<std::string>{"shop"});
}
