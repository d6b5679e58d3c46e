// The shop: its window and tabs, the eggs tab with the grants of buddy kinds and single-use eggs,
// and the boosters tab, built through the window registry over a prepared save.
#include "game/widgets/wgt_shop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/controlbooster.h"
#include "game/controlmoney.h"
#include "game/controlslots.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/toolkit_support.h"
#include "game/watchdog.h"
#include "support/controltutorial_fake.h"
#include "support/layout_audit.h"
#include "support/png_reader.h"
#include "support/shop_fixture.h"
#include "support/smart_finger_fake.h"
#include "support/testdir.h"
#include "support/toolkit_fixture.h"

using namespace ql;
using json = nlohmann::json;

namespace {

using shoptest::ShopFixture;

// ---------------------------------------------------------------- window and tabs

class ShopWindow : public ShopFixture {};

// The tab number passed to showWidget() counts from 1 to 4, while current_open holds the chosen
// tab's name. A choice made on the closed shop must survive until the opening.
TEST_F(ShopWindow, ATabChosenWhileClosedIsTheOneThatOpensAndAStrayNumberChangesNothing) {
    build();
    auto s = shop();
    EXPECT_FALSE(s->shown());
    EXPECT_EQ(s->current_open, "btn_eda");
    s->showWidget(3);
    // 0 and 5 are the nearest numbers outside the range, so a range check off by one would move
    // current_open away from "btn_eggs" here.
    s->showWidget(0);
    s->showWidget(5);
    EXPECT_EQ(s->current_open, "btn_eggs");
    openShop();
    EXPECT_TRUE(s->shown());
    EXPECT_EQ(queueIds(), std::vector<std::string>{"shop"});
    // grounds and tabs are indexed from 0, so tab 3 is index 2 in both.
    EXPECT_TRUE(s->grounds[2]->isVisible);
    for (int i : {0, 1, 3}) EXPECT_FALSE(s->grounds[std::size_t(i)]->isVisible) << i;
    // The chosen tab stands 20 units higher than the others; y grows downwards, so the raised one
    // has the smaller value.
    EXPECT_EQ(s->tabs[2]->y, 2);
    EXPECT_EQ(s->tabs[0]->y, 22);
    const eng::Color eggs = tk::rgb255(81, 75, 170);
    ASSERT_FALSE(s->window_bg->children().empty());
    EXPECT_NEAR(s->window_bg->children().front()->fill.r, eggs.r, 1e-3);
    EXPECT_NEAR(s->window_bg->children().front()->fill.b, eggs.b, 1e-3);
}

TEST_F(ShopWindow, TheDimmerClosesOnlyAfterThePopInAndTheCloseSlowsTheRefresh) {
    build();
    auto s = shop();
    openShop();
    // The refresh delay is 1000 while the shop is open and must be 5000 once it has closed.
    EXPECT_EQ(s->timerDelay, 1000);
    frames(100);  // inside the 500 ms pop-in
    // This point lies outside the window, so the touch lands on the dimmer around it.
    const eng::Point corner{5, 5};
    e.injectTouch(eng::TouchPhase::Began, 1, corner.x, corner.y);
    e.injectTouch(eng::TouchPhase::Ended, 1, corner.x, corner.y);
    EXPECT_TRUE(s->shown());
    // Together with the 100 ms before, this makes 700 ms, past the pop-in. The same touch that was
    // ignored must now close the shop.
    frames(600);
    e.injectTouch(eng::TouchPhase::Began, 1, corner.x, corner.y);
    e.injectTouch(eng::TouchPhase::Ended, 1, corner.x, corner.y);
    EXPECT_FALSE(s->shown());
    EXPECT_EQ(s->timerDelay, 5000);
    EXPECT_TRUE(queueIds().empty());
}

// The shop can be opened with a shopBack, a queue id and a window to return to when it hides. The
// test checks that hide() follows it, and that a later show() without one replaces it.
TEST_F(ShopWindow, TheCallerComesBackAtOnceUnlessALaterOpeningDroppedIt) {
    build();
    auto s = shop();
    auto caller = std::make_shared<widgetWindow>();
    layer->insert(caller);
    // The caller starts hidden, so its being visible after hide() can come from nothing but the
    // return.
    caller->isVisible = false;
    // The show runs from a watchdog entry named "shop", so the queue holds the shop while it is
    // open and hide() has an entry to take away.
    R().watchdog->appendStart({"shop", [&] { s->show(shopBack{"missions", caller}); }});
    s->hide();
    // No frames run between hide() and this check, so the return has to happen inside hide()
    // itself and not on a timer.
    ASSERT_EQ(queueIds(), std::vector<std::string>{"missions"});
    EXPECT_TRUE(caller->isVisible);  // opened at once, not 2000 ms later

    // The returned caller still holds the queue. It has to leave before the shop is queued again,
    // or the empty queue expected at the end could not be reached.
    R().watchdog->delete_("missions");
    R().watchdog->appendStart({"shop", [&] { s->show(shopBack{"missions", caller}); }});
    s->show(std::nullopt);
    s->hide();
    EXPECT_TRUE(queueIds().empty());
}

TEST_F(ShopWindow, TheFirstRefreshRunsWhileHiddenAndTheTutorialHidesTabs) {
    // This is set before build() because the clothes tab's visibility is checked straight after
    // the set-up.
    settings()["training"]["trainComplete"] = false;
    build();
    auto s = shop();
    EXPECT_FALSE(s->tabs[1]->isVisible);  // no clothes tab before the tutorial is done
    // A reference to the catalogue's own record, not a copy: the refresh writes the reward there,
    // and the later check has to see it.
    auto& exchange = R().constdata->booster.back();
    EXPECT_EQ(exchange.reward, "20");  // the catalogue's own value until the first refresh
    EXPECT_EQ(s->boostersPanel->rows.back()->title->text(), "Candy exchange");
    frames(150);
    EXPECT_NE(exchange.reward, "20");  // the refresh ran 100 ms after set-up
    s->hideAllTabs();
    s->showFoodTab();
    EXPECT_TRUE(s->tabs[0]->isVisible);
    EXPECT_FALSE(s->tabs[3]->isVisible);
    // Tab 4 is index 3, which was just checked to be hidden.
    s->showWidget(4);  // callers can still select a hidden tab
    EXPECT_EQ(s->current_open, "booster");
    // The clothes tab appears on request although trainComplete is still false.
    s->showDressTab();
    EXPECT_TRUE(s->tabs[1]->isVisible);
}

TEST_F(ShopWindow, TabButtonsTellTheTutorialAndTheBoosterListRollsUp) {
    build();
    auto s = shop();
    // The tutorial answers false: the shop stays open.
    auto tutor = std::make_shared<testsupport::ControltutorialFake>();
    auto finger = std::make_shared<testsupport::SmartFingerFake>();
    // The fakes are linked after build(), so the shop has to look them up when a tab is pressed,
    // not keep what it found at set-up.
    R().controltutorial = tutor;
    R().smart_finger = finger;
    // This refers to the fake's live log, so each check below sees the reports added since the one
    // before.
    const std::vector<std::string>& tutorial = tutor->calls;
    openShop();
    frames(600);
    // The opening leaves the booster list at its bottom. The view is 755 high, so content 1500
    // high would stand at -745.
    EXPECT_NEAR(s->boostersPanel->scroll->getContentPosition().y,
                -s->boostersPanel->contentHeight() + 755, 0.5);
    // Takes an index from 0. The touch goes 6 below the tab's top edge, in the part that shows
    // above the window.
    auto press = [&](int i) {
        const auto b = s->tabs[std::size_t(i)]->contentBounds();
        const double x = (b.xMin + b.xMax) / 2, y = b.yMin + 6;
        e.injectTouch(eng::TouchPhase::Began, 1, x, y);
        e.injectTouch(eng::TouchPhase::Ended, 1, x, y);
        frames(200);
    };
    press(2);
    EXPECT_EQ(s->current_open, "btn_eggs");
    // The whole log is compared, so this also proves that opening the shop sent the tutorial no
    // report.
    EXPECT_EQ(tutorial, std::vector<std::string>{"tutorial tabegg"});
    press(3);
    EXPECT_EQ(s->current_open, "booster");
    frames(700);
    EXPECT_NEAR(s->boostersPanel->scroll->getContentPosition().y, 0, 0.5);
    // The count covers the opening and both presses together.
    EXPECT_EQ(finger->count("hint none"), 2);
    s->hide();
    EXPECT_EQ(tutorial.back(), "tutorial closeshop");
}

// The tabs, anchored at their bottom centres before they become press buttons (which centres
// them), stand with their middles 90 apart in a row centred on the window, 46 above its top for
// the raised tab and 26 for the others: all but their bottoms show above the window, the rest
// tucked behind it, and a touch on a tab's middle reaches it.
TEST_F(ShopWindow, TabsShowAboveTheWindowAndTuckOnlyTheirBottomsBehindIt) {
    build();
    auto s = shop();
    s->showWidget(4);
    openShop();
    frames(600);
    const eng::Bounds win = s->window_bg->contentBounds();
    std::vector<double> middles;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("tab " + std::to_string(i + 1));
        const eng::Bounds b = s->tabs[std::size_t(i)]->contentBounds();
        middles.push_back((b.xMin + b.xMax) / 2);
        // The chosen tab, index 3, has its middle 20 higher than the rest, the same step as
        // between the y values 2 and 22.
        EXPECT_NEAR(win.yMin - (b.yMin + b.yMax) / 2, i == 3 ? 44 : 24, 0.5);
        EXPECT_GT(b.yMax, win.yMin) << "its bottom is tucked behind the window";
    }
    // Each middle is measured from the first tab, giving 90, 180 and 270, so small errors between
    // neighbours cannot add up unnoticed.
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(middles[std::size_t(i)] - middles[0], 90.0 * i, 0.5);
    EXPECT_NEAR((middles.front() + middles.back()) / 2, (win.xMin + win.xMax) / 2, 0.5);

    const eng::Bounds eggs = s->tabs[2]->contentBounds();
    // The eggs tab is not raised, so its middle is nearer the window than the chosen tab's. The
    // touch must still reach the tab and not the window.
    const double x = (eggs.xMin + eggs.xMax) / 2, y = (eggs.yMin + eggs.yMax) / 2;
    e.injectTouch(eng::TouchPhase::Began, 1, x, y);
    e.injectTouch(eng::TouchPhase::Ended, 1, x, y);
    frames(200);
    EXPECT_EQ(s->current_open, "btn_eggs");
}

TEST_F(ShopWindow, CountersFollowTheBalances) {
    build();
    auto s = shop();
    money().sub_rubies(123);
    // The prepared save holds 500 rubies: 500 - 123 = 377.
    EXPECT_EQ(s->ruby->count->text(), "377");
    money().add_bobs("5000");
    EXPECT_EQ(s->candy->count->text(), money().candybobs.short_);
    // The candy counter is placed from the end of the ruby number plus 50, so it has to move
    // whenever that number changes its width.
    EXPECT_NEAR(s->candy->x, s->ruby->x + s->ruby->count->x + s->ruby->count->width() + 50, 1e-9);
}

// ---------------------------------------------------------------- eggs tab

class ShopEggs : public ShopFixture {
protected:
    shopEggsPanel& panel() { return *shop()->eggsPanel; }
    // Finds the cell by egg name at each call. Opening an egg rebuilds its row, so a test must ask
    // again afterwards and not go on with the earlier pointer.
    std::shared_ptr<shopEggCell> cell(const std::string& egg) { return panel().cellOf(egg); }
};

TEST_F(ShopEggs, EachRowShowsItsKindForThePreparedSave) {
    build();
    using K = shopEggCell::Kind;
    // Every egg of the catalogue has a row, closed ones included.
    ASSERT_EQ(panel().list_view.size(), R().constdata->eggs.size());
    struct Case {
        const char* egg;
        K kind;
        bool vip;
    };
    for (const Case& c :
         {Case{"egg_1a", K::Upgrade, false}, Case{"egg_1c", K::Upgrade, false},
          Case{"egg_1b", K::Closed, false}, Case{"vip_egg_1", K::Unique, true},
          Case{"free_egg_1", K::Closed, false}, Case{"real_egg_1", K::Unique, false}}) {
        auto row = cell(c.egg);
        ASSERT_TRUE(row) << c.egg;
        EXPECT_EQ(row->kind, c.kind) << c.egg;
        EXPECT_EQ(row->vip, c.vip) << c.egg;
    }
    // Stacked by their own heights, the last without its separator.
    double top = 0;
    // Each row starts where the heights of the rows above it end. Closed and open cells differ in
    // height, so a fixed step would not do.
    for (auto& row : panel().list_view) {
        EXPECT_EQ(row->y, top);
        top += row->cellHeight;
    }
    EXPECT_FALSE(panel().list_view.back()->separator->isVisible);
    // The closed third "open" egg says when it joins.
    auto third = cell("egg_1b");
    std::string description;
    // The text is found by its child name. If there were no such child, description would stay
    // empty and the search for '3' would fail.
    for (auto& c : third->children())
        if (c->name == "description") description = std::static_pointer_cast<eng::Text>(c)->text();
    EXPECT_NE(description.find('3'), std::string::npos) << description;
    EXPECT_EQ(description.find("№"), std::string::npos) << description;
    // The level badge of a kind at level 3.
    EXPECT_EQ(cell("egg_1a")->badge->text(), "3");
}

// The kind's picture on an upgrade card and a plain unique card stands inside its round bubble:
// the oval the picture's box holds is within the bubble's circle.
TEST_F(ShopEggs, TheKindsPictureStaysInsideItsBubble) {
    build();
    for (const char* egg : {"egg_1a", "egg_1c", "real_egg_1"}) {
        SCOPED_TRACE(egg);
        auto row = cell(egg);
        ASSERT_TRUE(row && row->bubble && row->picture);
        const eng::Bounds bub = row->bubble->contentBounds(), pic = row->picture->contentBounds();
        const double r = (bub.xMax - bub.xMin) / 2;
        const double dx = (pic.xMin + pic.xMax) / 2 - (bub.xMin + bub.xMax) / 2;
        const double dy = (pic.yMin + pic.yMax) / 2 - (bub.yMin + bub.yMax) / 2;
        // Half the longer side is the radius of a circle that holds the whole oval, so the
        // distance between the centres plus this must not exceed the bubble's radius. With a
        // radius of 50, a half of 40 allows a shift of up to 10.
        const double half = std::max(pic.xMax - pic.xMin, pic.yMax - pic.yMin) / 2;
        EXPECT_LE(std::hypot(dx, dy) + half, r) << "the picture runs over the bubble's edge";
        // The lower bound keeps the check above from passing on a picture that is merely tiny: for
        // a radius of 50, half must exceed 30.
        EXPECT_GT(half, r * 0.6) << "the picture shrank out of sight";
    }
}

TEST_F(ShopEggs, AnUpgradeTheBalanceDoesNotCoverChangesNothing) {
    // Both balances are set too low before build(), so one cell can show the refusal for candies
    // and for rubies.
    inv().setItemValue("candys", "10");
    inv().setItemValue("rubies", 1);
    build();
    auto row = cell("egg_1a");
    const std::string candyPrice = row->_candy.full;
    EXPECT_FALSE(row->candyOn);
    EXPECT_FALSE(panel().upgradeForCandy(*row));
    EXPECT_FALSE(panel().upgradeForRuby(*row));
    // A refusal must leave the level, both balances and the shown price as they were; a partial
    // change would show in one of these.
    EXPECT_EQ(R().constdata->getLevelEgg("pok1"), 3);
    EXPECT_EQ(money().candybobs.full, "10");
    EXPECT_EQ(money().rubies, 1);
    EXPECT_EQ(row->_candy.full, candyPrice);
}

TEST_F(ShopEggs, AnUpgradeTakesThePriceRaisesTheLevelAndRepricesTheCell) {
    build();
    auto row = cell("egg_1a");
    // The price is copied because the upgrade reprices the cell, and the balance check needs the
    // amount that was paid.
    const std::string price = row->_candy.full;
    EXPECT_EQ(price, R().modules->getPriceUpdatePip("pok1", 3));
    EXPECT_TRUE(row->candyOn);
    ASSERT_TRUE(panel().upgradeForCandy(*row));
    EXPECT_EQ(R().constdata->getLevelEgg("pok1"), 4);
    // The prepared save starts with 1000000 candies. Candy amounts are decimal strings, so they
    // are subtracted by the converter and not as numbers.
    EXPECT_EQ(money().candybobs.full, currencyconvertor::subtract_str_str("1000000", price));
    EXPECT_EQ(row->_candy.full, R().modules->getPriceUpdatePip("pok1", 4));
    EXPECT_EQ(row->badge->text(), "4");

    const long long rubies = money().rubies;
    const int rubyPrice = row->_ruby;
    ASSERT_TRUE(panel().upgradeForRuby(*row));
    EXPECT_EQ(money().rubies, rubies - rubyPrice);
    EXPECT_EQ(R().constdata->getLevelEgg("pok1"), 5);
}

TEST_F(ShopEggs, PastLevelSixtyTheBarIsFullAndTheRubyPriceStaysCapped) {
    // One level short of 60, so the first upgrade below crosses the mark and the second goes past
    // it.
    settings()["levels_egg"]["pok1"] = 59;
    inv().setItemValue("rubies", 5000);
    build();
    auto row = cell("egg_1a");
    EXPECT_LT(*row->bar->field<double>("fraction"), 1);
    ASSERT_TRUE(panel().upgradeForRuby(*row));
    EXPECT_EQ(*row->bar->field<double>("fraction"), 1);
    EXPECT_EQ(row->barText->text(), "Maximum tree level");
    // A full bar does not stop the sale: the level still rises, from 60 to 61.
    ASSERT_TRUE(panel().upgradeForRuby(*row));
    EXPECT_EQ(R().constdata->getLevelEgg("pok1"), 61);
    // At level 61 the price may still be below the cap, so this is an upper bound; the exact 1001
    // is checked at a far higher level.
    EXPECT_LE(row->_ruby, 1001);
    settings()["levels_egg"]["pok1"] = 400;
    // Writing the setting does not touch the cell. update() raises the level to 401 and reprices
    // the row.
    panel().update("pok1", 1);
    EXPECT_EQ(row->_ruby, 1001);
}

TEST_F(ShopEggs, OpenJoinsAKindOnceAndRebuildsItsRow) {
    build();
    auto before = cell("free_egg_2");
    ASSERT_EQ(before->kind, shopEggCell::Kind::Closed);
    const double belowBefore = cell("free_egg_3")->y;
    shop()->open(eggOpen{.name = "free_egg_2"});
    EXPECT_TRUE(R().constdata->owned("free_egg_2"));
    auto after = cell("free_egg_2");
    EXPECT_EQ(after->kind, shopEggCell::Kind::Unique);
    EXPECT_FALSE(after->vip);
    // A closed row is 140 high and an opened unique one 400, so everything below moves down by
    // 260.
    EXPECT_EQ(cell("free_egg_3")->y, belowBefore + 400 - 140);  // the rows below moved down
    // The map record of the zone has the buddy type.
    EXPECT_NE(settings().dump().find("pokfree2"), std::string::npos);

    shop()->open(eggOpen{.name = "free_egg_2"});  // once only
    // The same cell object shows that a repeated grant did not rebuild the row.
    EXPECT_EQ(cell("free_egg_2"), after);
    shop()->open(eggOpen{.type = "food", .name = "egg_1b"});  // not an egg grant
    EXPECT_FALSE(R().constdata->owned("egg_1b"));
    // The same egg opens once the type is left at its default, so the refusal above came from the
    // type alone. It becomes an upgrade card, not a unique one like the free egg.
    shop()->open(eggOpen{.name = "egg_1b"});
    EXPECT_EQ(cell("egg_1b")->kind, shopEggCell::Kind::Upgrade);
}

TEST_F(ShopEggs, ALevelGivenWithoutAPriceRaisesTheStoredLevelAlsoWithoutACell) {
    build();
    const long long rubies = money().rubies;
    // The second argument is the number of levels to add, not the level to reach: 3 + 2 = 5.
    panel().update("pok1", 2);
    EXPECT_EQ(R().constdata->getLevelEgg("pok1"), 5);
    EXPECT_EQ(cell("egg_1a")->badge->text(), "5");
    panel().update("pokvip1", 3);  // a unique kind has no upgrade cell
    // The kind stood at level 1, so adding 3 gives 4, although no cell shows it.
    EXPECT_EQ(R().constdata->getLevelEgg("pokvip1"), 4);
    EXPECT_EQ(money().rubies, rubies);
}

TEST_F(ShopEggs, SingleUseEggsAddUpAndAPackIsBoughtOnlyWhenTheRubiesCoverIt) {
    build();
    const EggRow& row = *R().constdata->getDataFromNameEgg("vip_egg_1");
    // Grants of the same egg add up under its name, 2 + 3 = 5, and a grant of another type is
    // ignored.
    shop()->append({.name = row.name, .button = row.button, .count = 2});
    shop()->append({.name = row.name, .button = row.button, .count = 3});
    EXPECT_EQ(settings()["consumable_eggs"]["vip_egg_1"], 5);
    shop()->append({.type = "cloth", .name = row.name, .button = row.button, .count = 3});
    EXPECT_EQ(settings()["consumable_eggs"]["vip_egg_1"], 5);

    // Leaves exactly one ruby less than the price. With 500 rubies and a price of 100, 401 would
    // go and 99 stay.
    money().sub_rubies(money().rubies - (*row.ruby_price - 1));
    auto vip = cell("vip_egg_1");
    EXPECT_FALSE(panel().buyPack(*vip));
    EXPECT_EQ(settings()["consumable_eggs"]["vip_egg_1"], 5);
    EXPECT_EQ(money().rubies, *row.ruby_price - 1);
    // Now the balance equals the price exactly, which must be enough and leaves 0.
    money().add_rubies(1);
    EXPECT_TRUE(panel().buyPack(*vip));
    EXPECT_EQ(money().rubies, 0);
    EXPECT_EQ(settings()["consumable_eggs"]["vip_egg_1"], 5 + *row.count_egg);
}

// ---------------------------------------------------------------- boosters tab

class ShopBoosters : public ShopFixture {
protected:
    shopBoostersPanel& panel() { return *shop()->boostersPanel; }
};

TEST_F(ShopBoosters, ABoosterTheRubiesDoNotCoverIsNotSold) {
    // One ruby short of the price of 100.
    inv().setItemValue("rubies", 99);
    build();
    ASSERT_EQ(panel().rows.size(), 10u);
    // buy() takes an index from 0. Checking the product first makes a reordered catalogue fail
    // here, and not as a puzzling price mismatch below.
    EXPECT_EQ(R().constdata->booster[6].product, "skipads");
    EXPECT_FALSE(panel().buy(6));
    // A refused sale must not send the booster signal, since its listeners would act on it.
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(money().rubies, 99);
    money().add_rubies(1);
    EXPECT_TRUE(panel().buy(6));
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0]["product"], "skipads");
    EXPECT_EQ(signals[0]["count"], 10);
    EXPECT_EQ(money().rubies, 0);
}

TEST_F(ShopBoosters, AnExtensionSavedByTheBoosterControllerKeepsTheRubySpendAfterAKill) {
    inv().setItemValue("rubies", 150);
    // Puts 150 rubies in the file, so a spend that never reached the disk would show as 150 at the
    // end.
    ASSERT_TRUE(inv().saveItems());
    build();
    // The booster controller extends a timed booster and saves the inventory at once.
    R().controlslots->append("booster", [](const SignalEvent& s) {
        // This runs inside the signal and writes the inventory as it stands at that moment. Rubies
        // taken after the signal would be missing from this save, while the booster was already
        // extended.
        if (s.params.contains("hour")) R().inventory->saveItems();
    });
    ASSERT_EQ(R().constdata->booster[3].product, "autopovar");
    ASSERT_TRUE(panel().buy(3));
    EXPECT_EQ(money().rubies, 50);
    // Killed here: the next launch reads the file.
    inventory after(dir, "salt");
    // A second inventory over the same directory knows nothing but what was saved, unlike the one
    // still in memory.
    after.setup();
    const json* rubies = after.getItemValue("rubies");
    ASSERT_TRUE(rubies);
    EXPECT_EQ(*rubies, 50);
}

TEST_F(ShopBoosters, TheExchangeFollowsTheFurthestCandyKindAndItsLevel) {
    build();
    panel().checkPrice();
    constdata& cd = *R().constdata;
    const auto& exchange = cd.booster.back();
    ASSERT_TRUE(exchange.reward);
    // The exchange pays 20 times the current reward, multiplied by the difficulty factor.
    const std::string expected = currencyconvertor::mult_str_to_num(
        cd.getReward(), 20.0 * cd.difficulty_level_from_progress);
    EXPECT_EQ(*exchange.reward, expected);
    EXPECT_NE(panel().rows.back()->title->text().find(currencyconvertor::createShort(expected)),
              std::string::npos);
    cd.appendLevelEgg("pok2", 5);  // egg_1c is the furthest candy kind owned
    panel().checkPrice();
    // The two checks together mean strictly more, whether or not the comparison also accepts equal
    // amounts.
    EXPECT_TRUE(currencyconvertor::isThereMore_str(*exchange.reward, expected));
    EXPECT_NE(*exchange.reward, expected);
    ASSERT_TRUE(panel().buy(9));
    // The signal must carry the very reward the row offers, or the player would get another amount
    // than the one shown.
    EXPECT_EQ(signals.back()["reward"], *exchange.reward);
}

TEST_F(ShopBoosters, TimedRowsShowTheRemainingTimeOnlyWhileTheBoosterRuns) {
    build();
    auto boosters = std::make_shared<ql::controlbooster>();
    // sec is the moment the booster ends, not its length. 9000 seconds from now are 2.5 hours,
    // shown as 02:30:00.
    boosters->list.push_back({.name = "autopovar", .sec = e.clock().now() + 9000});
    R().controlbooster = boosters;
    panel().checkPrice();
    EXPECT_EQ(panel().rows[3]->timeLine->text(), "02:30:00");
    // A timed booster that is not running keeps its line with empty text; an untimed one has no
    // line at all, so code must check timeLine before using it.
    EXPECT_EQ(panel().rows[7]->timeLine->text(), "");
    EXPECT_FALSE(panel().rows[1]->timeLine);
}

TEST_F(ShopBoosters, ScrollingToARow) {
    build();
    const double C = panel().contentHeight();
    struct Case {
        int n;
        double y;
    };
    // moveNumber() counts rows from 1, so 5 is rows[4]. That row comes to stand 302 below the top
    // of the view: a top of 1000 gives -698. Rows 2 and 9 would scroll past an end and are held at
    // 0 and at the bottom.
    for (const Case& c : {Case{2, 0}, Case{9, -C + 755}, Case{5, -panel().rows[4]->top + 302}}) {
        panel().moveNumber(c.n);
        frames(700);
        EXPECT_NEAR(panel().scroll->getContentPosition().y, c.y, 0.5) << c.n;
    }
    panel().moveBot();
    // 50 ms are enough because moveBot() jumps, while the moves above are given 700 ms to glide.
    frames(50);
    EXPECT_NEAR(panel().scroll->getContentPosition().y, -C + 755, 0.5);
    // Opening on another tab jumps the list to its bottom; the tab button rolls it up.
    panel().tellall();
    frames(700);
    EXPECT_NEAR(panel().scroll->getContentPosition().y, 0, 0.5);
    openShop();
    frames(50);
    EXPECT_NEAR(panel().scroll->getContentPosition().y, -C + 755, 0.5);
}

// ---------------------------------------------------------------- what the player sees

class ShopPicture : public ShopFixture {};

TEST_F(ShopPicture, TheEggsAndBoostersTabs) {
    build();
    auto s = shop();
    const auto out = testsupport::freshDir("shop_pictures");
    struct Case {
        int tab;
        const char* file;
        std::array<double, 3> colour;
    };
    for (const Case& c :
         {Case{3, "shop_eggs.png", {81, 75, 170}}, Case{4, "shop_boosters.png", {255, 149, 21}}}) {
        s->showWidget(c.tab);
        openShop();
        // Past the 500 ms pop-in, so the picture and the measured bounds show the window at its
        // final size.
        frames(700);
        const std::string path = (out / c.file).string();
        ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
        // What a player sees: inside the frame, readable, its buttons where they are drawn.
        EXPECT_EQ(layoutaudit::checkWindows(e, "shop-picture"), "");
        // A counted booster's badge keeps clear of its row's name, so both read.
        for (const auto& row :
             c.tab == 4 ? s->boostersPanel->rows : std::vector<std::shared_ptr<shopBoosterRow>>{}) {
            auto* pic = dynamic_cast<eng::Group*>(row->picture.get());
            ASSERT_TRUE(pic);
            for (const auto& child : pic->children()) {
                // Rows without a counted badge pass through unchecked.
                if (child->name != "badge") continue;
                const eng::Bounds badge = child->contentBounds();
                const eng::Bounds title = row->title->contentBounds();
                EXPECT_GE(title.xMin - badge.xMax, 10) << row->name << ": the badge is too close";
            }
        }
        testpng::Png png(path);
        ASSERT_TRUE(png.ok());
        // The window's own colour just inside its left edge, below the counters.
        const auto& scr = e.screen();
        // Content coordinates become pixels by taking off the screen's origin and multiplying by
        // the scale: with an origin of -10 and a scale of 2, content 40 is pixel 100.
        const double k = scr.scale;
        const eng::Point p = s->body->localToContent(8, 820);
        const auto px = png.at((p.x - scr.screenOriginX) * k, (p.y - scr.screenOriginY) * k);
        // The colour is the chosen tab's own, so this also shows that the window was repainted for
        // the tab.
        EXPECT_NEAR(px[0], c.colour[0], 10) << c.file;
        EXPECT_NEAR(px[1], c.colour[1], 10) << c.file;
        EXPECT_NEAR(px[2], c.colour[2], 10) << c.file;
        // The next tab is then chosen on a closed shop and goes through a full opening of its own.
        s->hide();
    }
}

}  // namespace
