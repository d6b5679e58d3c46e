#include "game/src/forest_mining.h"

#include <gtest/gtest.h>

#include <deque>

#include "game/bobsreward.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/imghelper_buttons.h"
#include "game/loaderscreen.h"
#include "game/object_reward.h"
#include "game/seedling.h"
#include "game/spawner.h"
#include "support/device_clock.h"
#include "support/field_fixture.h"
#include "support/money_fixture.h"

using nlohmann::json;
using ql::forest_mining;

namespace {

class ForestFinds : public fieldtest::Field {
protected:
    ForestFinds() {
        auto common = ih->collectSheets("res.common", ql::loaderscreen::sources());
        sheets = std::make_shared<ql::sheetList>(std::move(common));
        layer = eng::newGroup(&e.stage());
        reg.registry().constdata = catalogue;
        reg.registry().randomDraw = [this](int lo, int) {
            if (draws.empty()) return lo;
            const int v = draws.front();
            draws.pop_front();
            return v;
        };
    }
    // The payouts fly as the game's real flights: rubies and candies to the real balances, the
    // seed to the real seed stock.
    void realFlights() {
        auto& r = reg.registry();
        r.spawner = std::make_shared<ql::Spawner>(*ih, *sheets);
        money = testsupport::installMoney({{"candys", "0"}, {"rubies", 0}, {"egg_1a", true}});
        settings()["seedlings"] = {{"current", "s1"}, {"count", 0}};
        r.seedling = stock = std::make_shared<ql::seedling>();
        r.object_reward = std::make_shared<ql::object_reward>();
        r.object_reward->init(layer);
        r.bobsreward = std::make_shared<ql::bobsreward>();
        r.bobsreward->init(layer, layer);
    }
    // A fresh module, as a scene start makes it.
    void start() {
        fm = std::make_shared<forest_mining>();
        fm->init({.sheets = sheets, .group = layer.get()});
    }
    json& list() { return settings()["forest_mining"]["list"]; }
    void houses(int n) {
        settings()["buddy_house"] = json::array();
        for (int i = 0; i < n; ++i) settings()["buddy_house"].push_back(json::object());
    }

    testsupport::DeviceClock now{e};  // from 1700000000
    // The catalogue's difficulty the finds follow.
    std::shared_ptr<ql::constdata> catalogue = std::make_shared<ql::constdata>();
    std::deque<int> draws;
    std::shared_ptr<ql::controlmoney> money;
    std::shared_ptr<ql::seedling> stock;
    std::shared_ptr<forest_mining> fm;
    std::shared_ptr<ql::sheetList> sheets;
    eng::GroupPtr layer;
};

}  // namespace

TEST_F(ForestFinds, EligibleSpotsFollowTreesAndHouses) {
    struct Case {
        int trees, houses, last;
    };
    for (const Case& c : {Case{12, 0, 2}, Case{11, 0, 1}, Case{20, 2, 7}, Case{3, 0, -7}}) {
        setTreeCount(c.trees);
        houses(c.houses);
        EXPECT_EQ(forest_mining::lastSpot(), c.last) << c.trees << " trees, " << c.houses;
    }
    // tree_count 12: one spot, at x = 237.
    setTreeCount(12);
    houses(0);
    start();
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0]["x"], 237);
    // tree_count 11: nothing, and the clock of the last roll stays.
    settings()["forest_mining"] = {{"time", 0}, {"list", json::array()}};
    setTreeCount(11);
    start();
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(settings()["forest_mining"]["time"], 0);
}

TEST_F(ForestFinds, SpotChanceAndKindsFollowTheirThresholds) {
    setTreeCount(15);  // spots 2..5
    start();
    struct Case {
        int difficulty, roll;
        bool find;
    };
    for (const Case& c : {Case{1, 99, true}, Case{1, 100, false}, Case{3, 49, true},
                          Case{3, 50, false}, Case{6, 4, true}, Case{6, 5, false}}) {
        catalogue->difficulty_level_from_progress = c.difficulty;
        draws = {c.roll};
        EXPECT_EQ(fm->spotRoll(), c.find) << c.difficulty << " " << c.roll;
    }
    draws = {3};
    EXPECT_EQ(fm->getRandomElemnt(), "ruby");
    draws = {4};
    EXPECT_EQ(fm->getRandomElemnt(), "candy");
}

// Finds appear two hours apart, across a restart with time away.
TEST_F(ForestFinds, RegenerationTwoHoursApartAcrossRestarts) {
    setTreeCount(16);  // spots 2..6
    start();
    ASSERT_EQ(list().size(), 5u);
    EXPECT_EQ(fm->list_icons.size(), 5u);
    EXPECT_EQ(settings()["forest_mining"]["time"], std::int64_t(now));
    const json first = list();
    // Tap one, then restart an hour later: the saved finds are drawn again, none rolled.
    fm->tap(fm->list_icons[0]);
    ASSERT_EQ(list().size(), 4u);
    now += 3600;
    start();
    EXPECT_EQ(list().size(), 4u);
    EXPECT_EQ(fm->list_icons.size(), 4u);
    EXPECT_EQ(list()[0], first[1]);
    // A resume exactly 2 h after the roll keeps them; past 2 h they are rolled again.
    now = settings()["forest_mining"]["time"].get<std::int64_t>() + 7200;
    fm->create();
    EXPECT_EQ(list().size(), 4u);
    now += 1;
    draws = {1, 50, 3, 1, 50, 4, 1, 50, 4, 1, 50, 4, 1, 50, 4};  // roll, y, kind per spot
    fm->create();
    EXPECT_EQ(list().size(), 5u);
    EXPECT_EQ(fm->list_icons.size(), 5u);
    EXPECT_EQ(list()[0]["type"], "ruby");
    EXPECT_EQ(settings()["forest_mining"]["time"], std::int64_t(now));
}

TEST_F(ForestFinds, NewZoneNewHouseAndPayouts) {
    setTreeCount(13);         // spots 2..3
    draws = {100, 1, 50, 4};  // spot 2 empty, spot 3 a candy
    start();
    ASSERT_EQ(list().size(), 1u);
    const double x = list()[0]["x"].get<double>();
    // A grown tree adds one at the newest spot while fewer than the spots lie there.
    setTreeCount(14);
    draws = {1, 60, 3};
    fm->updateIsNewZone();
    ASSERT_EQ(list().size(), 2u);
    EXPECT_EQ(list()[1]["x"], 257 * 3 - 20);
    fm->updateIsNewZone();
    fm->updateIsNewZone();
    EXPECT_EQ(list().size(), 3u);
    fm->updateIsNewZone();
    EXPECT_EQ(list().size(), 3u);  // as many as the eligible spots
    // A new house moves every find one spot left.
    const double drawn = fm->list_icons[0]->x;
    fm->updateNewHome();
    EXPECT_EQ(list()[0]["x"], x - 257);
    EXPECT_DOUBLE_EQ(fm->list_icons[0]->x, drawn - 257);

    // An older save's seed find pays one seed; rubies pay two; a second tap pays nothing.
    list()[2]["type"] = "seed";
    start();
    ASSERT_EQ(fm->list_icons.size(), 3u);
    auto seed = fm->list_icons[2];
    auto ruby = fm->list_icons[1];
    auto candy = fm->list_icons[0];
    realFlights();
    const std::string candyPay =
        ql::currencyconvertor::mult_str_to_num(catalogue->getReward(), 0.6);
    ASSERT_NE(candyPay, "0");
    fm->tap(seed);
    EXPECT_EQ(stock->inFlight(), 1) << "one seed is on its way";
    fm->tap(ruby);
    EXPECT_EQ(money->rubiesInFlight, 2);
    fm->tap(candy);
    const std::string claimed = money->candiesInFlight;
    fm->tap(candy);
    EXPECT_EQ(money->candiesInFlight, claimed) << "a second tap pays nothing";
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(fm->list_icons.empty());
    e.runFor(6000);  // every flight lands
    EXPECT_EQ(stock->count(), 1);
    EXPECT_EQ(money->rubiesInFlight, 0);
    EXPECT_EQ(money->candybobs.full, claimed);
    EXPECT_EQ(money->rubies, 2);
    // 0.6 of the tree reward, paid once, in 18 candies each carrying its share cut to a whole
    // candy (at most one less than an even share).
    const long long paid = std::stoll(money->candybobs.full), pay = std::stoll(candyPay);
    EXPECT_LE(paid, pay);
    EXPECT_GE(paid, pay - 18);
}
