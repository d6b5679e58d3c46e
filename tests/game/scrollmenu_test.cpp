/*
 * Builds a strip of items on a test stage and checks its layout, touch handling, badges, free
 * tickets, teaser and scrolling with injected touches and stepped time. The strip works from
 * balances in the shared registry, so a test changes a balance there and then calls checkPrice()
 * before it looks at an item's dad flag and alpha. How far a touch moves decides whether it
 * becomes a tap, a pulled-out copy or a sideways scroll, and callbacks in the item's record report
 * the first two. Glides, fades and springs take time, so the engine has to run before their end
 * positions are compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include <filesystem>
#include "support/money_fixture.h"
#include "support/toolkit_fixture.h"

#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/inventory.h"
#include "game/scrollmenu.h"

using namespace ql;
using eng::TouchPhase;

namespace {

// The strip is built in panel, which sits in bar. The two are kept apart so that a test can tell
// an item that stays in the strip from a dragged copy, which is put straight into bar.
struct StripTest : tkt::Screen {
    std::shared_ptr<eng::Group> panel, bar;
    std::shared_ptr<scrollStrip> strip;
    int started = 0, ended = 0;
    std::vector<ItemButton> rows;  // the catalogue's records live as long as the strip

    void SetUp() override {
        tkt::Screen::SetUp();
        auto dir = std::filesystem::path(QL_TEST_TMP) / "toolkit" / "strip-balances";
        // Wiped before the inventory opens it, so no ticket count left by an earlier run can make
        // an egg usable.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        reg.registry().inventory = std::make_shared<inventory>(dir, "salt");
        // Enough for the default food price of 150, so items start usable. Tests that need greyed
        // items set the balance to "0" and call checkPrice().
        candies("1000000");
        bar = eng::newGroup(&e.stage());
        panel = eng::newGroup(bar.get());
        strip = scrollmenu().init({.sheets = sheets,
                                   .group = panel.get(),
                                   .x = 40,
                                   .y = 900,
                                   .w = 688,
                                   .h = 155,
                                   .fixed_position = true,
                                   .parent = bar.get(),
                                   .callback_start = [this] { ++started; },
                                   .callback_end = [this] { ++ended; }});
        // row() returns references into this vector and tests go on using them after adding to the
        // strip. Up to 32 records fit without a reallocation; a 33rd would move them and leave
        // those references dangling. The largest test adds 5 × 4 = 20.
        rows.reserve(32);
    }
    // The registry's candy balance.
    void candies(const std::string& amount) { testsupport::installMoney({{"candys", amount}}); }
    // Free-buddy tickets in the registry's inventory.
    void tickets(double n) { reg.registry().inventory->setItemValue("free_pip", n); }
    ItemButton& row(ItemButton b) {
        rows.push_back(std::move(b));
        return rows.back();
    }
    std::shared_ptr<stripItem> food(int pos, std::string price = "150") {
        return strip->add("food_" + std::to_string(pos),
                          row({.type = "food", .price = price, .position = pos}));
    }
    // An item's x is the middle of its slot, not its left edge: a 90-unit slot with x = 800 starts
    // at 755.
    double left(const stripItem& i) { return i.x - i.width() / 2; }
    // Taken from the drawn bounds rather than x and y, so the point can be passed straight to
    // injectTouch().
    eng::Point centre(const eng::DisplayObject& o) {
        auto b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
};

}  // namespace

// Slots stand 105 units apart. The view is 688 wide, and a long row has margins of 20 at both
// ends: six items need 20 + 6 × 105 + 20 = 670 and stay locked, while seven need 775 and unlock
// scrolling.
TEST_F(StripTest, ShortStripsAreCentredAndLockedLongOnesScroll) {
    for (int p : {3, 1, 2}) food(p);  // positions, not the order of adding, decide
    ASSERT_EQ(strip->count(), 3);
    EXPECT_EQ(strip->items[0]->path, "food_1");
    e.runFor(500);  // items that stood somewhere glide
    // A row this short gets a wide left margin instead of 20, and the scroll width is that margin
    // plus the slots: 189 + 3 × 105 = 504, still under 688.
    EXPECT_DOUBLE_EQ(strip->leftMargin->width(), 189);
    EXPECT_DOUBLE_EQ(left(*strip->items[0]), 189);
    EXPECT_DOUBLE_EQ(left(*strip->items[1]), 294);
    EXPECT_DOUBLE_EQ(left(*strip->items[2]), 399);
    EXPECT_DOUBLE_EQ(strip->scrollView->scrollWidth(), 504);
    EXPECT_TRUE(strip->scrollView->isLocked());
    // Top 12 units below the strip's top.
    EXPECT_DOUBLE_EQ(strip->items[0]->contentBounds().yMin, 912);

    for (int p : {4, 5, 6}) food(p);
    e.runFor(500);  // the old items glide to their new places
    EXPECT_DOUBLE_EQ(left(*strip->items[0]), 20);
    EXPECT_DOUBLE_EQ(strip->scrollView->scrollWidth(), 670);
    EXPECT_TRUE(strip->scrollView->isLocked());
    food(7);
    EXPECT_DOUBLE_EQ(strip->scrollView->scrollWidth(), 775);
    EXPECT_FALSE(strip->scrollView->isLocked());

    // The lock follows the count at once, with no frames run in between: back to six items, the
    // row is 670 wide again and fits.
    strip->remove(strip->items[6]);
    EXPECT_EQ(strip->count(), 6);
    EXPECT_TRUE(strip->scrollView->isLocked());
    // An unknown name is ignored, so callers need not check that the item is there.
    strip->removeItem("nobody");
    EXPECT_EQ(strip->count(), 6);
}

TEST_F(StripTest, PullOutUpwardsScrollSidewaysAndTap) {
    int taps = 0;
    std::vector<std::string> drops;
    auto& r = row({.type = "food", .price = "150", .position = 1});
    r.tapCallback = [&](stripItem&) { ++taps; };
    // The handler receives the dragged copy, not the strip's item. The copy has no badge and its
    // params are blank, so path is what tells the handler which item was dropped.
    r.dragEndCallback = [&](stripItem& copy) {
        drops.push_back(copy.path);
        EXPECT_FALSE(copy.inScroll);
        EXPECT_TRUE(copy._object);
        EXPECT_TRUE(copy.params.type.empty());
        EXPECT_FALSE(copy.price);
        auto b = copy.contentBounds();
        EXPECT_NEAR((b.xMin + b.xMax) / 2, 420, 1e-9);  // last frame's finger x
        EXPECT_NEAR(b.yMax, 700 - 30, 1e-9);
    };
    auto item = strip->add("food_1", r);
    EXPECT_EQ(r.name, "food_1");
    auto at = centre(*item);

    // A tap.
    e.injectTouch(TouchPhase::Began, 1, at.x, at.y);
    // Both offsets stay under 10 units, so the finger's small slip still counts as a tap.
    e.injectTouch(TouchPhase::Moved, 1, at.x + 9, at.y - 9);
    e.injectTouch(TouchPhase::Ended, 1, at.x + 9, at.y - 9);
    EXPECT_EQ(taps, 1);

    // Neither a tap nor a drag: 10 to 50 up, less than 46 sideways.
    e.injectTouch(TouchPhase::Began, 2, at.x, at.y);
    // Exactly 50 up is not yet a pull; the next touch shows that 51 is. The 30 sideways is also
    // too little to hand the touch to the scroll view.
    e.injectTouch(TouchPhase::Moved, 2, at.x + 30, at.y - 50);
    e.injectTouch(TouchPhase::Ended, 2, at.x + 30, at.y - 50);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(drops.empty());

    // A pull of 51 units up: a copy in the bar under the finger that follows it.
    e.injectTouch(TouchPhase::Began, 3, at.x, at.y);
    e.injectTouch(TouchPhase::Moved, 3, at.x, at.y - 51);
    auto copy = strip->dragged();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent(), bar.get());
    EXPECT_EQ(started, 1);
    // The copy is there from the first moment of the pull but starts transparent and fades in, so
    // an alpha of 0 here does not mean that the pull failed.
    EXPECT_EQ(copy->alpha, 0);
    EXPECT_NEAR(copy->x, at.x, 1e-9);
    // The copy's y is its lower edge, held 30 units above the finger so that the finger does not
    // cover it. At the drop from y = 700 its bounds therefore end at 670.
    EXPECT_NEAR(copy->y, at.y - 51 - 30, 1e-9);
    e.injectTouch(TouchPhase::Moved, 3, 420, 700);
    // The copy catches up with the finger on a frame, not inside the touch event, so one has to
    // pass before its position is compared. The 300 ms that follow let the fade finish.
    e.step(1000.0 / 60);
    e.runFor(300);
    EXPECT_EQ(copy->alpha, 1);
    EXPECT_NEAR(copy->x, 420, 1e-9);
    EXPECT_EQ(item->parent(), strip->itemsGroup.get());  // the item stays in the strip
    e.injectTouch(TouchPhase::Ended, 3, 420, 700);
    EXPECT_EQ(drops, std::vector<std::string>{"food_1"});
    EXPECT_TRUE(copy->removed());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(strip->dragged());
}

// Eight items make the row 20 + 8 × 105 + 20 = 880 wide, so it can scroll. A greyed item must
// refuse the pull without swallowing the touch, or a player could not scroll by starting on it.
TEST_F(StripTest, DisabledItemPullsNothingButScrollsSideways) {
    for (int p = 1; p <= 8; ++p) food(p);
    candies("0");
    strip->checkPrice();
    auto item = strip->items[0];
    EXPECT_FALSE(item->dad);
    EXPECT_DOUBLE_EQ(item->obj->alpha, 0.4);
    auto at = centre(*item);
    e.injectTouch(TouchPhase::Began, 1, at.x, at.y);
    e.injectTouch(TouchPhase::Moved, 1, at.x, at.y - 51);
    EXPECT_FALSE(strip->dragged());
    // The same touch, refused as a pull, now reaches 46 sideways and its focus passes to the
    // scroll view. The next move of 100 more units then drags the content.
    e.injectTouch(TouchPhase::Moved, 1, at.x - 46, at.y - 51);
    EXPECT_EQ(e.focusOf(1), strip->scrollView.get());
    e.injectTouch(TouchPhase::Moved, 1, at.x - 146, at.y - 51);
    EXPECT_LT(strip->scrollView->getContentPosition().x, -50);
    e.injectTouch(TouchPhase::Ended, 1, at.x - 146, at.y - 51);
}

// Two separate guards are covered: dad, which changes when checkPrice() runs, and empty(), which
// follows the count immediately. The second closes the gap between using the last piece and the
// next check.
TEST_F(StripTest, EmptyCountedItemGreysOutAndCannotBeDraggedEvenBeforeThePriceCheck) {
    int drops = 0;
    auto& r = row({.type = "booster", .position = 1, .count = 1, .ground = "circle"});
    r.dragEndCallback = [&](stripItem&) { ++drops; };
    auto item = strip->add("int_seed", r);
    ASSERT_TRUE(item->priceText);
    EXPECT_EQ(item->priceText->text(), "1");
    EXPECT_TRUE(item->dad);
    auto at = centre(*item);

    // The last piece is used up; the strip has not re-checked yet.
    strip->updateText("int_seed", "0");
    EXPECT_TRUE(item->dad);
    EXPECT_TRUE(item->empty());
    e.injectTouch(TouchPhase::Began, 1, at.x, at.y);
    // Well past the 50-unit limit and with dad still true, so it is the zero count alone that
    // stops the copy from being made.
    e.injectTouch(TouchPhase::Moved, 1, at.x, at.y - 80);
    EXPECT_FALSE(strip->dragged());
    e.injectTouch(TouchPhase::Ended, 1, at.x, at.y - 80);
    EXPECT_EQ(drops, 0);

    // A count is never shown below zero.
    strip->updateText("int_seed", "-1");
    EXPECT_EQ(item->priceText->text(), "0");
    EXPECT_EQ(item->params.count, 0);

    strip->checkPrice();
    EXPECT_FALSE(item->dad);
    EXPECT_DOUBLE_EQ(item->obj->alpha, 0.4);
    // At zero the badge is hidden, not removed, so a later refill can show the same one again.
    EXPECT_FALSE(item->price->isVisible);

    strip->updateText("int_seed", "3");
    strip->checkPrice();
    EXPECT_TRUE(item->dad);
    EXPECT_TRUE(item->price->isVisible);
    EXPECT_DOUBLE_EQ(item->obj->alpha, 1);
    strip->updateText("not_there", "5");  // nothing
}

TEST_F(StripTest, BadgesAndIcons) {
    auto priced = food(1, "1500000");
    ASSERT_TRUE(priced->pricePill);
    // The badge holds the shortened amount, so the expected text comes from the same converter
    // rather than from the raw price.
    EXPECT_EQ(priced->price_value, currencyconvertor::createShort("1500000"));
    EXPECT_EQ(priced->priceText->text(), priced->price_value);
    auto slot = priced->rectangle->contentBounds(), badge = priced->price->contentBounds();
    EXPECT_NEAR(badge.xMax, slot.xMax, 1e-9);  // bottom right corner
    EXPECT_NEAR(badge.yMax, slot.yMax, 1e-9);

    auto pill = strip->add("cloth_1", row({.type = "dress", .position = 2, .count = 4}));
    EXPECT_NE(pill->obj, nullptr);
    EXPECT_NEAR(pill->pricePill->border->width(), 60, 1e-9);
    // A count pill sits at the slot's top edge, unlike a price badge, which sits at the bottom.
    EXPECT_NEAR(pill->price->contentBounds().yMin, pill->rectangle->contentBounds().yMin, 1e-9);

    auto egg = strip->add("egg_1a", row({.type = "eggs", .price = "0", .position = 3}));
    EXPECT_FALSE(egg->price);  // a price of "0" has no badge
    EXPECT_DOUBLE_EQ(egg->obj->xScale, 0.8);
    EXPECT_TRUE(egg->dad);

    // With neither a price nor a count there is nothing for checkPrice() to judge, so it must not
    // grey the icon or turn dad back on against notouch.
    auto none = strip->add("food_2", row({.position = 4, .notouch = true}));
    EXPECT_FALSE(none->dad);
    candies("0");
    strip->checkPrice();
    EXPECT_FALSE(none->dad);  // neither price nor count: untouched
    EXPECT_DOUBLE_EQ(none->obj->alpha, 1);
}

// A booster's round count badge, 6 units below its slot's top at the slot's right edge, is a
// small circle round its number: the icon beneath it shows. Each booster icon of the strip, with
// counts of one to three digits, also after the count changes.
TEST_F(StripTest, TheRoundCountBadgeLeavesItsIconInSight) {
    const char* icons[] = {"ic_skiptime", "boost_seeker", "sugarberry", "boost_hat", "ic_skipads"};
    // Bounds that do not overlap intersect to an empty box, which counts as area 0 and so passes
    // the one-third limit below.
    auto area = [](const eng::Bounds& b) { return b.empty() ? 0.0 : b.width() * b.height(); };
    int pos = 0;
    for (const char* icon : icons)
        for (const char* counts : {"2", "12", "150>7", "3>240"}) {
            SCOPED_TRACE(std::string(icon) + " " + counts);
            // strcspn() stops at '>' or at the end of the string, so "12" gives "12" and "150>7"
            // gives "150".
            const std::string first(counts, std::strcspn(counts, ">"));
            auto item = strip->add(std::string(icon) + std::to_string(++pos),
                                   row({.icon = icon,
                                        .position = pos,
                                        .count = std::stoi(first),
                                        .ground = "circle"}));
            if (const char* next = std::strchr(counts, '>'))
                strip->updateText(item->path, next + 1);
            auto badge = std::dynamic_pointer_cast<eng::Group>(item->price);
            // The badge's first child is the circle, measured below, so the group's make-up is
            // checked before child(0) is used.
            ASSERT_TRUE(item->obj && badge && badge->numChildren() == 2);
            const eng::Bounds slot = item->rectangle->contentBounds();
            const eng::Bounds circle = badge->child(0)->contentBounds();
            const eng::Bounds count = item->priceText->contentBounds();
            const eng::Bounds pic = item->obj->contentBounds();
            EXPECT_NEAR(circle.yMin, slot.yMin + 6, 1e-6);
            EXPECT_NEAR(circle.xMax, slot.xMax, 1e-6);
            EXPECT_TRUE(count.xMin >= circle.xMin && count.xMax <= circle.xMax &&
                        count.yMin >= circle.yMin && count.yMax <= circle.yMax)
                << "the number inside its circle";
            EXPECT_LE(area(pic.intersect(circle)), area(pic) / 3) << "the icon hidden";
            EXPECT_EQ(item->priceText->fontSize(), 20);
        }
}

// In the strip a dress uses its "_menu" frame and an egg is scaled to 0.8. The pulled-out copy
// must drop both: plain frame for the dress, scale 1 for the egg.
TEST_F(StripTest, CopiesShowThePlainFrameAtFullSize) {
    auto cloth = strip->add("cloth_1", row({.type = "dress", .position = 1}));
    auto egg = strip->add("egg_1a", row({.type = "eggs", .position = 2}));
    std::map<std::string, std::pair<double, double>> seen;
    auto grab = [&](const std::shared_ptr<stripItem>& item, int id) {
        auto at = centre(*item);
        e.injectTouch(TouchPhase::Began, id, at.x, at.y);
        e.injectTouch(TouchPhase::Moved, id, at.x, at.y - 60);
        auto copy = strip->dragged();
        EXPECT_TRUE(copy);
        // Read while the finger is still down, because the release removes the copy.
        if (copy) seen[copy->path] = {copy->obj->width(), copy->obj->xScale};
        e.injectTouch(TouchPhase::Ended, id, at.x, at.y - 60);
    };
    grab(cloth, 1);
    grab(egg, 2);
    auto menu = ih->findInSheets("cloth_1_menu", *sheets),
         plain = ih->findInSheets("cloth_1", *sheets);
    EXPECT_EQ(seen["cloth_1"].first, plain->width());
    // Makes sure the two frames differ in width; otherwise the check above could not tell which
    // one the copy uses.
    EXPECT_NE(menu->width(), plain->width());
    EXPECT_EQ(seen["egg_1a"].second, 1);
}

// With boosterFree set, a ticket stands in for the price: no candies and one ticket leave a
// 5000-candy egg usable. onFree() and offFree() change the badge's text, while checkPrice()
// decides dad.
TEST_F(StripTest, FreeTicketsMakePricedEggsUsableAndReadFree) {
    strip->params.boosterFree = true;
    auto a = strip->add("egg_1a", row({.type = "eggs", .price = "5000", .position = 1}));
    candies("0");
    tickets(1);
    strip->checkPrice();
    EXPECT_TRUE(a->dad);
    strip->onFree();
    EXPECT_EQ(a->priceText->text(), "free!");
    auto slot = a->rectangle->contentBounds();
    // "free!" and the price differ in width, so the badge has to be aligned to the slot's right
    // edge again after each change of text.
    EXPECT_NEAR(a->price->contentBounds().xMax, slot.xMax, 1e-9);
    strip->offFree();  // tickets left: stays free
    EXPECT_EQ(a->priceText->text(), "free!");
    tickets(0);
    strip->checkPrice();
    EXPECT_FALSE(a->dad);
    // Now that no ticket is left, the same call that kept "free!" above puts the price text back.
    strip->offFree();
    EXPECT_EQ(a->priceText->text(), a->price_value);
    EXPECT_NEAR(a->price->contentBounds().xMax, slot.xMax, 1e-9);
}

// A teaser never yields a copy. Its dragEndCallback fires on release however far the finger went,
// here 120 up and then 15 sideways, both beyond what an ordinary item accepts as a tap.
TEST_F(StripTest, TeaserReactsToPressesOnly) {
    strip->remove_last();  // none yet: nothing
    food(1);
    int opened = 0;
    auto& r = row({.type = "dress", .position = 2});
    r.dragEndCallback = [&](stripItem& t) {
        ++opened;
        EXPECT_EQ(t.path, "cloth_2");
    };
    auto t = strip->addNewOpen("cloth_2", r);
    EXPECT_EQ(strip->lastItem, t);
    EXPECT_EQ(t->priceText->text(), "BUY!");
    EXPECT_DOUBLE_EQ(t->obj->xScale, 0.85);
    auto at = centre(*t);
    e.injectTouch(TouchPhase::Began, 1, at.x, at.y);
    e.injectTouch(TouchPhase::Moved, 1, at.x, at.y - 120);  // far up, still a press
    EXPECT_FALSE(strip->dragged());
    e.injectTouch(TouchPhase::Ended, 1, at.x, at.y - 120);
    EXPECT_EQ(opened, 1);
    e.injectTouch(TouchPhase::Began, 2, at.x, at.y);
    e.injectTouch(TouchPhase::Moved, 2, at.x + 15, at.y);
    e.injectTouch(TouchPhase::Ended, 2, at.x + 15, at.y);
    EXPECT_EQ(opened, 2);

    // Takes away the teaser alone and clears lastItem; the ordinary item stays.
    strip->remove_last();
    EXPECT_FALSE(strip->lastItem);
    EXPECT_EQ(strip->count(), 1);
    EXPECT_TRUE(t->removed());
}

// The teaser's slot stands where every slot stands, its top 12 units below the strip's top, the
// big circle behind it spilling round it; its "BUY!" pill at the slot's bottom lies inside the
// strip, where the player reads it.
TEST_F(StripTest, TheTeasersSlotStandsInTheRowAndItsBuyPillInsideTheStrip) {
    food(1);
    for (const char* type : {"food", "dress"}) {
        SCOPED_TRACE(type);
        auto t = strip->addNewOpen(std::string(type) == "food" ? "food_2" : "cloth_2",
                                   row({.type = type, .position = 2}));
        const eng::Bounds slot = t->rectangle->contentBounds();
        EXPECT_DOUBLE_EQ(slot.yMin, strip->items[0]->rectangle->contentBounds().yMin);
        EXPECT_DOUBLE_EQ(slot.yMin, 912);
        const eng::Bounds pill = t->price->contentBounds();
        EXPECT_NEAR(pill.yMax, slot.yMax, 1e-9);
        // The strip starts at y = 900 and is 155 high, so its lower edge is 1055.
        EXPECT_LE(pill.yMax, 900 + 155);
        // Removed inside the loop so that the second type is measured in the same row of one item
        // plus a teaser.
        strip->remove_last();
    }
}

TEST_F(StripTest, ScrollingToAnItem) {
    for (int p = 1; p <= 10; ++p) food(p);
    // Item 8 stands at x = 20 + 7 × 105 + 45 = 800; the row is 20 + 10 × 105 + 20 = 1090 wide.
    auto item8 = strip->items[7];
    EXPECT_DOUBLE_EQ(item8->x, 800);
    // This call both scrolls and answers with the item's x on screen, worked out for the position
    // just jumped to: 40 + 800 - 460 = 380. It does not allow for the later spring back, after
    // which the item stands at 438.
    double x = strip->getPositionObject("food_8");
    // Target 300 - 800 = -500, raised to the floor 630 - 1090 = -460; the jump is at once.
    EXPECT_DOUBLE_EQ(strip->scrollView->getContentPosition().x, -460);
    EXPECT_NEAR(x, 40 + 800 - 460, 1e-9);
    // The floor lies past the view's own end (688 wide: -402), where the view springs back to.
    e.runFor(900);
    EXPECT_DOUBLE_EQ(strip->scrollView->getContentPosition().x, -402);
    // In view (800 - 402 = 398): nothing moves.
    strip->scrollToObject("food_8");
    e.runFor(100);
    EXPECT_DOUBLE_EQ(strip->scrollView->getContentPosition().x, -402);
    // An item left of 360 goes back to the left end, in 800 ms.
    strip->scrollToObject("food_1");
    e.runFor(400);
    // Halfway through the 800 ms the content must be strictly between both ends, which shows that
    // this scroll glides where getPositionObject() jumps.
    EXPECT_LT(strip->scrollView->getContentPosition().x, -10);
    EXPECT_GT(strip->scrollView->getContentPosition().x, -402);
    e.runFor(500);
    EXPECT_DOUBLE_EQ(strip->scrollView->getContentPosition().x, 0);
    EXPECT_EQ(strip->getPositionObject("nothing"), 0);
}

// Sheets and group are the two parameters checked here; leaving out either one throws at init()
// rather than failing later in add().
TEST_F(StripTest, RequiredParams) {
    EXPECT_THROW(scrollmenu().init({.group = panel.get()}), std::invalid_argument);
    EXPECT_THROW(scrollmenu().init({.sheets = sheets}), std::invalid_argument);
}

TEST_F(StripTest, TicketsAreReadFromTheInventoryADamagedValueCountingAsNone) {
    // With no money object, checkPrice() must still run and treat the price as unaffordable, so
    // the tickets alone decide.
    reg.registry().controlmoney = nullptr;
    auto dir = std::filesystem::path(QL_TEST_TMP) / "toolkit" / "strip-inventory";
    std::filesystem::create_directories(dir);
    reg.registry().inventory = std::make_shared<inventory>(dir, "salt");
    auto eggs =
        scrollmenu().init({.sheets = sheets, .group = panel.get(), .w = 688, .boosterFree = true});
    auto egg = eggs->add("egg_1a", row({.type = "eggs", .price = "5000", .position = 1}));
    eggs->checkPrice();
    EXPECT_FALSE(egg->dad);  // no balances, no tickets
    reg.registry().inventory->setItemValue("free_pip", 1);
    eggs->checkPrice();
    EXPECT_TRUE(egg->dad);
    reg.registry().inventory->setItemValue("free_pip", "lots");  // a damaged value counts as none
    eggs->checkPrice();
    EXPECT_FALSE(egg->dad);
}
