#include "game/controlbooster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlslots.h"
#include "game/inventory.h"
#include "game/pushevent.h"
#include "game/seedling.h"
#include "support/core_fixture.h"
#include "support/device_clock.h"
#include "support/hud_fixture.h"
#include "support/money_fixture.h"
#include "support/testdir.h"

namespace {

using ql::BoosterRow;
using Json = nlohmann::json;

std::vector<BoosterRow> catalogue() {
    auto row = [](std::string product, std::string type, std::optional<std::string> icon) {
        BoosterRow r;
        r.name = product;
        r.product = std::move(product);
        r.type = std::move(type);
        r.icon_game = std::move(icon);
        return r;
    };
    return {row("autopovar", "onTime", "booster_5_on"),
            row("superfinder", "onTime", "booster_2_on"),
            row("booster_x2", "onTime", "booster_4_on"),
            // The same product on a second shop row: it still starts once.
            row("booster_x2", "onTime", "booster_4_on"), row("boost_hat", "byPiece", std::nullopt)};
}

// A meadow that records what the drops asked for.
class FakeField : public ql::boosterField {
public:
    std::vector<Hungry> hungry;
    std::map<std::string, bool> piles;
    bool hatTaken = true;
    std::vector<std::string> calls;

    std::vector<Hungry> hungryBuddies() override { return hungry; }
    bool pileWithRoom(const std::string& food) override { return piles[food]; }
    bool dressHat(eng::Point, const std::string& picture) override {
        calls.push_back("hat " + picture);
        return hatTaken;
    }
    bool markSeeker(eng::Point) override { return false; }
    bool skipTime(eng::Point) override { return false; }
    bool feedBerry(eng::Point, const std::string&) override { return false; }
};

// The catalogue's booster rows are the table above; the inventory is a real one over its own
// folder, holding the first three foods.
class Boosters : public coretest::Core {
protected:
    Boosters() {
        auto& r = ql::R();
        auto cd = std::make_shared<ql::constdata>();
        cd->booster = catalogue();
        r.constdata = cd;
        restart();
        for (const char* food : {"food_1", "food_2", "food_3"})
            r.inventory->setItemValue(food, true);
    }
    testsupport::DeviceClock now = [this] {
        testsupport::DeviceClock c{e};
        c = 1'000'000;
        return c;
    }();
    std::filesystem::path dir = testsupport::freshDir("boosters");
    std::shared_ptr<FakeField> field = std::make_shared<FakeField>();
    ql::ScopedPlayerEventRecorder events;

    // The registry's inventory read afresh from its file, as a restart finds it.
    void restart() {
        auto inv = std::make_shared<ql::inventory>(dir, "salt");
        inv->setup();
        ql::R().inventory = inv;
    }
    static Json item(const std::string& k) {
        const Json* v = ql::R().inventory->getItemValue(k);
        return v ? *v : Json();
    }
    static void set(const std::string& k, Json v) {
        ql::R().inventory->setItemValue(k, std::move(v));
    }
    static bool has(const std::string& k) { return ql::R().inventory->getItemValue(k) != nullptr; }
    // What the inventory's file holds of an id: null when it was never written.
    Json saved(const std::string& k) const {
        ql::inventory file(dir, "salt");
        file.setup();
        const Json* v = file.getItemValue(k);
        return v ? *v : Json();
    }

    ql::BoosterLinks links() { return {.field = field}; }

    std::shared_ptr<ql::controlbooster> make() {
        auto c = std::make_shared<ql::controlbooster>(links());
        c->init({});
        return c;
    }
};

TEST_F(Boosters, TimedBoosterEndsJustAfterItsEndAndKeepsItsTimeOverARestart) {
    auto c = make();
    c->onBooster({{"product", "superfinder"}, {"hour", 0.25}});  // the free-booster window's grant
    ASSERT_EQ(item("superfinder"), (Json{{"active", true}, {"sec", now + 900}}));
    EXPECT_EQ(c->quest_booster, 3);
    EXPECT_TRUE(saved("superfinder").is_null()) << "a first grant waits for the next save";

    // Saved, then read back by a restart 600 s later: the booster runs on with what is left.
    ASSERT_TRUE(ql::R().inventory->saveItems());
    restart();
    ASSERT_TRUE(has("superfinder"));
    now += 600;
    auto again = make();
    ASSERT_EQ(again->list.size(), 1u);
    EXPECT_EQ(again->getTime("superfinder"), "00:05:00");
    EXPECT_EQ(again->quest_booster, 3);

    now += 300;  // exactly at its end: still running
    again->checkBooster();
    EXPECT_TRUE(again->running("superfinder"));
    now += 1;
    again->checkBooster();
    EXPECT_FALSE(again->running("superfinder"));
    EXPECT_EQ(again->quest_booster, 1);
    EXPECT_EQ(item("superfinder"), (Json{{"active", false}, {"sec", 0}}));
    EXPECT_EQ(again->getTime("superfinder"), std::nullopt);
}

TEST_F(Boosters, ABoosterThatEndedWhileClosedIsResetAtTheNextStart) {
    set("booster_x2", {{"active", true}, {"sec", now - 1}});
    auto c = make();
    EXPECT_TRUE(c->list.empty());
    EXPECT_FALSE(c->booster_x2.has_value());
    EXPECT_EQ(item("booster_x2"), (Json{{"active", false}, {"sec", 0}}));
}

TEST_F(Boosters, AGrantWhileRunningExtendsFromTheEndAndSavesAtOnce) {
    auto c = make();
    c->onBooster({{"product", "booster_x2"}, {"hour", 1}});
    now += 1800;
    EXPECT_TRUE(saved("booster_x2").is_null()) << "a first grant waits for the next save";
    c->onBooster({{"product", "booster_x2"}, {"hour", 2}});
    EXPECT_EQ(item("booster_x2")["sec"], now - 1800 + 3 * 3600);
    EXPECT_EQ(saved("booster_x2"), item("booster_x2")) << "the extension is written at once";
    ASSERT_EQ(c->list.size(), 1u) << "duplicate catalogue rows start the product once";
    EXPECT_EQ(c->list[0].sec, now - 1800 + 3 * 3600);
    EXPECT_EQ(c->booster_x2, 2);
}

// The candy bonus doubles the balance, an exchange adds its reward, seedlings join the stock.
TEST_F(Boosters, GrantsOfEachForm) {
    auto money = testsupport::installMoney({{"candys", "5000"}});
    auto seeds = std::make_shared<ql::seedling>();
    ql::R().seedling = seeds;
    const int seedsBefore = seeds->count();
    auto c = std::make_shared<ql::controlbooster>(links());
    c->onBooster({{"product", "bonus"}});
    EXPECT_EQ(money->candybobs.full, "10000");
    c->onBooster({{"product", "exchange"}, {"reward", "20"}});
    EXPECT_EQ(money->candybobs.full, "10020");
    c->onBooster({{"product", "seedling"}, {"count", 5}});
    EXPECT_EQ(seeds->count(), seedsBefore + 5);
    c->onBooster({{"product", "boost_hat"}, {"count", 3}, {"marketprice", 100}});
    c->onBooster({{"product", "unknown_timed"}, {"hour", 2}});  // no catalogue row
    EXPECT_EQ(money->candybobs.full, "10020");
    EXPECT_EQ(item("boost_hat"), 3);
    EXPECT_FALSE(has("unknown_timed"));
    EXPECT_TRUE(c->list.empty());
}

TEST_F(Boosters, ACountedBoosterSpendsOnePerUseAndOnlyWhenItFindsATarget) {
    ql::controlslots slots;
    auto c = make();
    c->registerSignals(slots);
    set("boost_hat", 2);
    ql::hudItem hat;
    hat.params.name = "boost_hat";
    hat.params.icon = "boost_hat";
    hat.at = eng::Point{100, 200};
    c->purjaseBooster(hat);
    EXPECT_EQ(item("boost_hat"), 1);
    field->hatTaken = false;  // a buddy that wears it already
    c->purjaseBooster(hat);
    EXPECT_EQ(item("boost_hat"), 1);
    EXPECT_EQ(events.names(), std::vector<std::string>{"game: using booster boost_hat"});
    // Through the bus, and a spend of an id outside the counted set does nothing.
    slots.call("use_booster", {{"product", "skipads"}, {"count", 1}});
    slots.call("use_booster", {{"product", "booster_x2"}, {"count", 1}});
    EXPECT_EQ(item("skipads"), -1);
    EXPECT_FALSE(has("booster_x2"));
}

TEST_F(Boosters, TheAutoFeederFliesOnePileAPassForAFoodThePlayerOwns) {
    std::vector<std::string> flown;
    auto fly = [&](const char* who) {
        return [&flown, who](const std::string& food) { flown.push_back(std::string(who) + food); };
    };
    field->hungry = {{"hat_3", fly("a:")},   // a cloth wish
                     {"food_5", fly("b:")},  // beyond the last food owned
                     {"food_2", fly("c:")},  // a pile with room lies there
                     {"food_3", fly("d:")},
                     {"food_1", fly("e:")}};
    field->piles["food_2"] = true;
    ASSERT_EQ(ql::R().constdata->getLastFood(), 3);
    auto c = make();
    c->onBooster({{"product", "autopovar"}, {"hour", 2}});
    EXPECT_EQ(flown, (std::vector<std::string>{"d:food_3"}));
    ASSERT_TRUE(c->timer_autofeeder);
    e.runFor(ql::controlbooster::kAutofeederMs + 20);
    EXPECT_EQ(flown.size(), 2u) << "the next pass came 1200 ms later";
    now += 2 * 3600 + 1;
    c->checkBooster();
    EXPECT_FALSE(c->timer_autofeeder);
}

// The extension is saved at once; the shop took its rubies just before. A kill right after must
// keep both: the file holds the balances as they were at the extension.
TEST_F(Boosters, AnExtensionFollowedByAKillKeepsTheRubySpend) {
    set("rubies", 500);
    set("booster_x2", Json{{"active", true}, {"sec", now + 60}});
    ASSERT_TRUE(ql::R().inventory->saveItems());
    ql::R().controlmoney = std::make_shared<ql::controlmoney>();  // reads the registry's inventory
    ql::R().controlmoney->init();
    ql::R().controlmoney->sub_rubies(180);  // the shop's price, in memory only

    auto c = std::make_shared<ql::controlbooster>(links());
    c->onBooster({{"product", "booster_x2"}, {"hour", 6}});

    // What a restart after a kill finds.
    EXPECT_EQ(saved("rubies"), 320);
    EXPECT_EQ(saved("booster_x2")["sec"], now + 60 + 6 * 3600);
}

TEST_F(Boosters, RunningBoostersShowTheirIconsInARowCentredOnTheScreen) {
    auto group = eng::newGroup();
    set("booster_x2", {{"active", true}, {"sec", now + 100}});
    set("superfinder", {{"active", true}, {"sec", now + 100}});
    auto c = std::make_shared<ql::controlbooster>(links());
    c->init({.group = group});
    ASSERT_EQ(c->icons.size(), 2u);
    EXPECT_DOUBLE_EQ(c->icons[1]->x - c->icons[0]->x, 68);
    EXPECT_DOUBLE_EQ(c->bosterGroup->y, 140);
    const double centre = e.screen().contentWidth / 2;
    EXPECT_DOUBLE_EQ(c->bosterGroup->x + 34, centre);
    EXPECT_FALSE(c->icons[0]->isVisible);
    e.runFor(700);
    EXPECT_TRUE(c->icons[1]->isVisible);
    EXPECT_DOUBLE_EQ(c->icons[1]->xScale, 1);
}

// The real HUD's booster strip follows the counts: a grant and a spend show the new count, and
// every drop, used or refused, re-checks the strip, so a booster spent to none greys out and
// one granted again lights up at the next drop.
struct BoosterStrip : hudt::Hud {
    std::shared_ptr<FakeField> field = std::make_shared<FakeField>();
    ql::hudItem hatDrop() const {
        ql::hudItem hat;
        hat.params.name = "boost_hat";
        hat.params.icon = "boost_hat";
        hat.at = eng::Point{100, 200};
        return hat;
    }
};

TEST_F(BoosterStrip, GrantsSpendsAndDropsShowOnTheHudsStrip) {
    stock("boost_hat", 1);
    build();
    auto c = std::make_shared<ql::controlbooster>(ql::BoosterLinks{.field = field});
    auto hat = itemOf("booster", "boost_hat");
    ASSERT_TRUE(hat && hat->priceText && hat->obj && hat->price);
    ASSERT_EQ(hat->priceText->text(), "1");
    // The strip's item with `count` shown: one can be pulled out while some are left.
    const auto expectShown = [&](const std::string& count, bool usable) {
        EXPECT_EQ(hat->priceText->text(), count);
        EXPECT_EQ(hat->dad, usable);
        EXPECT_DOUBLE_EQ(hat->obj->alpha, usable ? 1 : 0.4);
        EXPECT_EQ(hat->price->isVisible, usable);
    };

    c->purjaseBooster(hatDrop());  // taken: the last one is spent
    EXPECT_EQ(item("boost_hat"), 0);
    expectShown("0", false);

    c->onBooster({{"product", "boost_hat"}, {"count", 3}});
    EXPECT_EQ(hat->priceText->text(), "3");
    // Grants that are no counted booster leave the strip alone.
    c->onBooster({{"product", "seedling"}, {"count", 5}});
    c->onBooster({{"product", "unknown_timed"}, {"hour", 2}});
    EXPECT_EQ(hat->priceText->text(), "3");

    field->hatTaken = false;  // refused: nothing is spent, the strip is still re-checked
    c->purjaseBooster(hatDrop());
    EXPECT_EQ(item("boost_hat"), 3);
    expectShown("3", true);

    // The spend through the bus shows too.
    c->onUseBooster({{"product", "boost_hat"}, {"count", 1}});
    EXPECT_EQ(hat->priceText->text(), "2");
}

}  // namespace
