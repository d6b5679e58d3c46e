// Candy flights and ground candies, ruby, seed and ether tokens: what they credit and when.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/bobsreward.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper_buttons.h"
#include "game/inventory.h"
#include "game/object_reward.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/seedling.h"
#include "game/spawner.h"
#include "game/views/yasli.h"
#include "support/candy_counter.h"
#include "support/money_fixture.h"
#include "support/testdir.h"
#include "support/toolkit_fixture.h"

using nlohmann::json;

namespace {

class Flights : public tkt::Screen {
protected:
    void SetUp() override {
        tkt::Screen::SetUp();
        reg.registry().spawner = std::make_shared<ql::Spawner>(*ih, *sheets);
        money = testsupport::installMoney({{"candys", "0"}, {"rubies", 0}});
        front = eng::newGroup(&e.stage());
        field = eng::newGroup(&e.stage());
        // The seed stock and the egg-unlock bar credit what lands, on a real settings record.
        flightInv = std::make_shared<ql::inventory>(flightDocs, "salt");
        reg.registry().inventory = flightInv;
        reg.registry().GD = std::make_shared<ql::globdata>(flightDocs, *flightInv);
        reg.registry().GD->settings = {{"seedlings", {{"current", "s1"}, {"count", 0}}},
                                       {"forceegg", {{"ether", 0}}}};
        stock = std::make_shared<ql::seedling>();
        reg.registry().seedling = stock;
        quest = std::make_shared<ql::controlquest>();
        reg.registry().controlquest = quest;
        // The candies head for the real HUD's counter and bounce it.
        counter.emplace(sheets, &e.stage());
        counter->forget();
        bobs = std::make_shared<ql::bobsreward>();
        ql::setCurrentSortList(sort);  // the scene's depth sort
        bobs->init(field, front);
        tokens = std::make_shared<ql::object_reward>();
        tokens->init(front);
    }
    std::string candies() const { return money->candybobs.full; }

    std::shared_ptr<ql::controlmoney> money;
    std::shared_ptr<ql::bobsreward> bobs;
    std::shared_ptr<ql::object_reward> tokens;
    eng::GroupPtr front, field;
    std::shared_ptr<ql::sortList> sort = std::make_shared<ql::sortList>();
    const ql::sortList& sorted = *sort;
    ql::ScopedPlayerEventRecorder hub;  // the player events sent
    std::optional<testsupport::CandyCounter> counter;
    int bounces() const { return counter->bounces(); }
    std::filesystem::path flightDocs = testsupport::freshDir("flights");
    std::shared_ptr<ql::inventory> flightInv;
    std::shared_ptr<ql::seedling> stock;
    std::shared_ptr<ql::controlquest> quest;
    long long etherBefore = 0;

    // What landed in the stock and the bar, and what was held at the launches, landed or not.
    int seeds() { return stock->count(); }
    int seedsHeld() { return stock->inFlight() + seeds(); }
    long long ether() const { return (long long)quest->ether() - etherBefore; }
    long long etherHeld() const { return quest->etherInFlight() + ether(); }
};

TEST_F(Flights, HundredCandiesInFourteenPiecesCreditSevenAtEachArrival) {
    bobs->pushBobsRewards({.value = "100", .type = "subscibe", .count = 14, .x = 400, .y = 600});
    EXPECT_EQ(candies(), "0");
    // Claimed at once: until they land the saves count them as in flight.
    EXPECT_EQ(money->candiesInFlight, "98");
    // The first piece starts after 50 ms and flies 0.8 s: nothing is credited before it lands.
    e.runFor(800);
    EXPECT_EQ(candies(), "0");
    std::vector<std::string> seen;
    for (int f = 0; f < 120 && seen.size() < 15; ++f) {
        e.step(1000.0 / 60);
        if (seen.empty() || seen.back() != candies()) seen.push_back(candies());
    }
    ASSERT_EQ(seen.size(), 15u);  // "0", then one step per arrival
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], std::to_string(7 * i));
    EXPECT_EQ(candies(), "98");  // the remainder of 100 / 14 is not credited
    EXPECT_EQ(money->candiesInFlight, "0");
    EXPECT_EQ(bounces(), 14);
    e.runFor(500);
    EXPECT_EQ(candies(), "98");
}

TEST_F(Flights, ForestIncomeFliesFiveOrFourteenAndAZeroStillFlies) {
    struct Case {
        std::string value;
        size_t pieces;
        std::string credited;
    };
    for (const Case& c : {Case{"999", 5, "995"}, Case{"1000", 14, "994"}, Case{"0", 5, "0"}}) {
        SCOPED_TRACE(c.value);
        ql::currencyconvertor::setnumber(money->candybobs, "0");
        counter->forget();
        bobs->fromTheForest(c.value);
        e.runFor(50 * 14 + 1000);
        EXPECT_EQ(bounces(), int(c.pieces));
        EXPECT_EQ(candies(), c.credited);
    }
}

TEST_F(Flights, ASceneChangeCancelsCandiesInTheAir) {
    bobs->pushBobsRewards({.value = "140", .type = "offline", .count = 14});
    e.runFor(900);
    const std::string before = candies();
    ql::clean_scene();
    e.runFor(2000);
    EXPECT_EQ(candies(), before);
    EXPECT_NE(before, "140");
    // What never landed is still the player's: the next save counts it (fourteen pieces of 9,
    // the share of 140 as the flights cut it).
    EXPECT_EQ(ql::currencyconvertor::amount_str_str(before, money->candiesInFlight), "126");
}

TEST_F(Flights, AGroundCandyWaitsForATapOrTwoSeconds) {
    auto candy = bobs->toTheGround({140, 300}, {300, 500}, {60, 40}, "25");
    ASSERT_TRUE(candy);
    auto button = ql::getPressButton(*candy);
    ASSERT_TRUE(button);
    EXPECT_EQ(sorted.size(), 1u);
    // Falling and rebounding (0.8 s): taps refused.
    e.runFor(400);
    EXPECT_TRUE(button->disableClick);
    e.runFor(450);
    EXPECT_FALSE(button->disableClick);
    EXPECT_EQ(*candy->field<std::string>("flag"), "outTree");
    // Lying on the ground: it leaves by itself after 2 s and credits on arrival.
    e.runFor(1900);
    EXPECT_EQ(candies(), "0");
    e.runFor(200);
    EXPECT_EQ(*candy->field<std::string>("flag"), "inBobs");
    EXPECT_TRUE(button->disableClick);
    e.runFor(500);
    EXPECT_EQ(candies(), "25");
    EXPECT_TRUE(sorted.empty());

    // A tap while it lies sends it at once.
    auto second = bobs->toTheGround({140, 300}, {300, 500}, {60, 40}, "5");
    e.runFor(900);
    ql::getPressButton(*second)->onRelease({});
    EXPECT_EQ(*second->field<std::string>("flag"), "inBobs");
    e.runFor(500);
    EXPECT_EQ(candies(), "30");
}

TEST_F(Flights, RubyTokensCreditOnArrival) {
    tokens->fly_ruby({.x = 400, .y = 600, .count = 5, .value = 4});
    e.runFor(80);
    EXPECT_EQ(money->rubies, 0);
    EXPECT_EQ(money->rubiesInFlight, 20) << "a save now keeps them";
    e.runFor(2000);
    EXPECT_EQ(money->rubies, 20);
    EXPECT_EQ(money->rubiesInFlight, 0);
    const auto events = hub.names();
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(),
                      [](const std::string& s) { return s.rfind("ruby: received ", 0) == 0; }),
        5);
}

TEST_F(Flights, AFractionalValuePerTokenCreditsWholeUnitsAndTheCallsTotal) {
    // A tenth of five rubies on each of ten tokens: whole rubies only, five in all.
    tokens->fly_ruby({.x = 400, .y = 600, .count = 10, .value = 0.5});
    e.runFor(3000);
    EXPECT_EQ(money->rubies, 5);
    tokens->fly_seed({.x = 400, .y = 600, .count = 10, .value = 0.3});
    EXPECT_EQ(seedsHeld(), 3) << "held at the launch, for the saves";
    EXPECT_EQ(seeds(), 0);
    e.runFor(3000);
    EXPECT_EQ(seeds(), 3);
    EXPECT_EQ(seedsHeld(), 3);

    struct Case {
        double value;
        int count;
        std::vector<long long> shares;
    };
    for (const Case& c : {Case{0.5, 4, {0, 0, 0, 2}}, Case{4, 3, {4, 4, 4}},
                          Case{2.5, 3, {2, 2, 4}}, Case{1, 0, {}}}) {
        EXPECT_EQ(ql::wholeShares(c.value, c.count), c.shares) << c.value << " x " << c.count;
    }
}

TEST_F(Flights, EtherTokensCarryTheRoundedUpShareAndCountZeroFliesNothing) {
    tokens->fly_ether({.x = 400, .y = 600, .count = 10, .value = 7});
    EXPECT_EQ(etherHeld(), 10) << "held at the launch, for the saves";
    EXPECT_EQ(ether(), 0);
    e.runFor(3000);
    EXPECT_EQ(ether(), 10);
    EXPECT_EQ(etherHeld(), 10);
    tokens->fly_ruby({.x = 400, .y = 600, .count = 0, .value = 3});
    tokens->fly_seed({.x = 400, .y = 600, .count = 2.7, .value = 1});
    e.runFor(3000);
    EXPECT_EQ(money->rubies, 0);
    EXPECT_EQ(seeds(), 2);
    EXPECT_EQ(seedsHeld(), 2);
    // A part beyond any bar, or none, holds nothing it cannot land.
    etherBefore = (long long)quest->ether();
    tokens->fly_ether({.x = 400, .y = 600, .count = 2, .value = -8});
    tokens->fly_ether({.x = 400, .y = 600, .count = 2, .value = std::nan("")});
    e.runFor(3000);
    EXPECT_EQ(etherHeld(), 0);
    EXPECT_EQ(ether(), 0);
}

// Seeds and ether in flight with the real stock and bar: the record holds them from the launch,
// so a save made in the air keeps them; the landing moves them into the stock and the bar, and a
// scene change leaves what was in the air held for the next start to credit.
TEST_F(Flights, SeedsAndEtherInTheAirAreHeldInTheRecordsUntilTheyLand) {
    json& settings = reg.registry().GD->settings;
    settings = {{"seedlings", {{"current", "s1"}, {"count", 1}}}, {"forceegg", {{"ether", 0}}}};
    ql::controlquest& quest = *this->quest;

    tokens->fly_seed({.x = 400, .y = 600, .count = 3});
    tokens->fly_ether({.x = 400, .y = 600, .count = 10, .value = 40});
    e.runFor(100);
    EXPECT_EQ(settings["seedlings"], (json{{"current", "s1"}, {"count", 1}, {"inflight", 3}}));
    EXPECT_EQ(settings["forceegg"], (json{{"ether", 0}, {"inflight", 40}}));
    e.runFor(3000);
    EXPECT_EQ(settings["seedlings"], (json{{"current", "s1"}, {"count", 4}}));
    EXPECT_EQ(settings["forceegg"], (json{{"ether", 40}}));

    tokens->fly_seed({.x = 400, .y = 600, .count = 3});
    tokens->fly_ether({.x = 400, .y = 600, .count = 10, .value = 40});
    e.runFor(700);
    ql::clean_scene();
    e.runFor(3000);
    const auto seedsLanded = settings["seedlings"]["count"].get<int>() - 4;
    const auto etherLanded = quest.ether() - 40;
    EXPECT_LT(seedsLanded + etherLanded, 3 + 40) << "cut short in the air";
    EXPECT_EQ(seedsLanded + stock->inFlight(), 3);
    EXPECT_EQ(etherLanded + double(quest.etherInFlight()), 40);
    // The next start credits what the scene change kept from landing.
    stock->init();
    quest.init();
    EXPECT_EQ(settings["seedlings"], (json{{"current", "s1"}, {"count", 7}}));
    EXPECT_EQ(settings["forceegg"], (json{{"ether", 80}}));
}

}  // namespace

// The offline payout flies its whole amount, the remainder with the last candy, and takes the pool
// off as the candies land: a run ended mid-flight leaves the unpaid part waiting.
TEST_F(Flights, OfflinePayoutIsWholeAndEmptiesThePoolAsCandiesLand) {
    auto docs = testsupport::freshDir("offline_payout", ".documents");
    auto inv = std::make_shared<ql::inventory>(docs, "salt");
    reg.registry().GD = std::make_shared<ql::globdata>(docs, *inv);
    json& s = reg.registry().GD->settings;
    struct Case {
        std::string value, pool;
        int pieces;
    };
    for (const Case& c : {Case{"3", "3", 5}, Case{"2002", "1001", 14}, Case{"999", "500", 5}}) {
        SCOPED_TRACE(c.value);
        ql::currencyconvertor::setnumber(money->candybobs, "0");
        counter->forget();
        s["candy_for_lack_of"] = c.pool;
        bobs->payOffline(c.value, c.pool);
        e.runFor(50 * 14 + 1000);
        EXPECT_EQ(bounces(), c.pieces);
        EXPECT_EQ(candies(), c.value);
        EXPECT_EQ(s["candy_for_lack_of"], "0");
    }

    // Cut short: what has landed is credited, the rest of the pool still waits.
    ql::currencyconvertor::setnumber(money->candybobs, "0");
    s["candy_for_lack_of"] = "1400";
    bobs->payOffline("1400", "1400");
    EXPECT_TRUE(bobs->timerGetCandyToMin) << "the forest's minute income has started";
    e.runFor(900);
    ql::clean_scene();
    e.runFor(2000);
    const std::string paid = candies();
    EXPECT_NE(paid, "0");
    EXPECT_NE(paid, "1400");
    EXPECT_EQ(
        ql::currencyconvertor::amount_str_str(paid, s["candy_for_lack_of"].get<std::string>()),
        "1400");
}

// A chest's candies start from the gift box of the scene's depth-sort list, 36 % into its width
// and 60 above its foot; without a box there, from the screen's centre.
TEST_F(Flights, AChestsCandiesStartFromTheGiftBoxOfTheSortList) {
    auto box = eng::newRect(field.get(), 100, 900, 100, 100);
    box->anchorX = box->anchorY = 0;
    box->fields["id"] = std::string("box");
    const eng::Bounds b = box->contentBounds();
    const eng::Point atBox{b.xMin + 0.36 * b.width(), b.yMax - 60};
    const eng::Screen s = e.screen();
    const eng::Point centre{s.contentWidth / 2, s.contentHeight / 2};
    for (const bool withBox : {true, false}) {
        SCOPED_TRACE(withBox ? "a box" : "no box");
        *sort = withBox ? ql::sortList{box} : ql::sortList{};
        const auto before = front->children().size();
        bobs->pushBobsRewards({.value = "10", .type = "chest", .count = 1});
        e.runFor(70);  // its timer, then its first frame
        std::shared_ptr<eng::Image> candy;
        for (std::size_t i = before; i < front->children().size(); ++i)
            if (auto img = std::dynamic_pointer_cast<eng::Image>(front->children()[i]))
                if (img->isVisible) candy = img;
        ASSERT_TRUE(candy) << front->children().size() - before << " new on the flight layer";
        const eng::Point start = withBox ? atBox : centre;
        EXPECT_NEAR(candy->x, start.x, 12);
        EXPECT_NEAR(candy->y, start.y, 12);
        e.runFor(1500);
    }
}
