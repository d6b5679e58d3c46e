#include "game/controlmoney.h"

#include "game/facebookapi.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"
#include "support/hud_fixture.h"
#include "support/missions_fake.h"
#include "support/testdir.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// The metrics client of the real social client, recording what reaches it.
struct MetricsRecorder : ql::MetricsClient {
    // Keeps a reference to the caller's log and not a copy, so the log must outlive the recorder.
    explicit MetricsRecorder(std::vector<std::string>& calls) : calls(calls) {}
    // Only the event's name is logged, its data is dropped. The callback runs after the entry is
    // added, and while the caller is still inside its report, which is how a test looks at
    // half-finished changes.
    void reportEvent(const std::string& name, const json&) override {
        calls.push_back("social " + name);
        if (seen) seen();
    }
    std::vector<std::string>& calls;
    std::function<void()> seen;  // what the test reads of the world at the report
};

class Money : public ::testing::Test {
protected:
    ql::RegistryScope reg;
    std::shared_ptr<ql::inventory> inventory;
    // The missions stand-in keeps the one log every collaborator writes to, in order.
    std::shared_ptr<testsupport::MissionsFake> missions =
        std::make_shared<testsupport::MissionsFake>();
    // Refers into missions, so it must stay declared below it.
    std::vector<std::string>& calls = missions->calls;
    ql::controlmoney money;

    void SetUp() override {
        // Installs an inventory without any keys, so a test that stocks nothing still has one to
        // read.
        stock({});
        reg.registry().missions = missions;
        reg.registry().facebookapi = std::make_shared<ql::facebookapi>();
        reg.registry().metricsClient = std::make_shared<MetricsRecorder>(calls);
    }

    // A fresh real inventory (never saved) holding `items`.
    void stock(const json& items) {
        // A new directory each time keeps values of an earlier stock out of the next one, which
        // matters where a test stocks in a loop.
        inventory = std::make_shared<ql::inventory>(testsupport::freshDir("money"), "salt");
        for (const auto& [k, v] : items.items()) inventory->setItemValue(k, v);
        reg.registry().inventory = inventory;
    }

    // Has to follow stock, which changes the inventory but not the balances already read. The log
    // is emptied after init, so it then holds just what the test itself causes.
    void load() {
        money.init();
        calls.clear();
    }
};

TEST_F(Money, BalancesComeFromTheInventory) {
    struct Case {
        json candys, rubies;
        const char* full;
        const char* shortForm;
        long long rubyBalance;
    };
    // The short form cuts and does not round: 12345 gives 12.3a, and the 20 digits starting 98765
    // give 98.7f, f standing for 18 digits dropped. That last amount is beyond 64 bits, so it must
    // survive as text. A ruby count of 7.9 is cut to 7.
    const Case cases[] = {
        {json(), json(), "6200", "6200", 0},  // keys missing from an existing inventory
        {0, 0, "0", "0", 0},                  // the first run writes numbers
        {"12345", 40, "12345", "12.3a", 40},
        {12345, -5, "12345", "12.3a", 0},  // a negative ruby count is raised to 0
        {"98765432101234567890", 7.9, "98765432101234567890", "98.7f", 7},
    };
    for (const auto& c : cases) {
        json items = json::object();
        // A null in the table means the key is left out altogether, which is a different case from
        // a stored 0.
        if (!c.candys.is_null()) items["candys"] = c.candys;
        if (!c.rubies.is_null()) items["rubies"] = c.rubies;
        stock(items);
        load();
        EXPECT_EQ(money.candybobs.full, c.full) << c.candys.dump();
        EXPECT_EQ(money.candybobs.short_, c.shortForm) << c.candys.dump();
        EXPECT_EQ(money.rubies, c.rubyBalance) << c.rubies.dump();
    }
    EXPECT_TRUE(
        calls.empty());  // loading redraws nothing: the HUD reads the fields when it is built

    // Capturing starts after the well-formed cases, so the messages looked for below come from the
    // damaged values.
    eng::ScopedLogCapture log;
    // What can be read is kept: leading zeros and spaces go, a fraction is cut, and "000" keeps a
    // single zero. A text with no digits falls back to the 6200 that a missing key gives.
    const std::pair<json, const char*> damaged[] = {
        {"0042", "42"}, {"12 345", "12345"}, {"900.5", "900"},
        {"000", "0"},   {"lots", "6200"},    {"", "6200"},
    };
    for (const auto& [stored, read] : damaged) {
        stock({{"candys", stored}});
        load();
        EXPECT_EQ(money.candybobs.full, read) << stored.dump();
    }
    EXPECT_TRUE(log.contains("\"candys\" \"0042\" is read as 42"));
    EXPECT_TRUE(log.contains("\"candys\" holds no amount (\"lots\")"));

    // Values of the wrong kind, an object for candies and a text for rubies, fall back to 6200 and
    // 0.
    stock({{"candys", {{"value", 5}}}, {"rubies", "many"}});
    load();
    EXPECT_EQ(money.candybobs.full, "6200");
    EXPECT_EQ(money.rubies, 0);
    EXPECT_TRUE(log.contains("\"candys\" is not an amount"));
    EXPECT_TRUE(log.contains("\"rubies\" is not a number"));
}

TEST_F(Money, CandyPriceTest) {
    stock({{"candys", "5000"}});
    load();
    // A price equal to the balance is covered; 5001 against 5000 is not.
    EXPECT_TRUE(money.isThereMoreCandy("5000"));
    EXPECT_TRUE(money.isThereMoreCandy("5000.99"));  // only the whole part counts
    EXPECT_FALSE(money.isThereMoreCandy("5001"));
    EXPECT_TRUE(money.isThereMoreCandy(4999));
    EXPECT_FALSE(money.isThereMoreCandy(12000.5));
    EXPECT_TRUE(money.isThereMoreCandy(json()));  // an absent price is covered
    EXPECT_EQ(money.candybobs.full, "5000");
    EXPECT_TRUE(calls.empty());
}

// No registry scope and no inventory here: init falls back to 6200, and both additions must work
// with nobody to report to or redraw. 6200 + 800 gives 7000, which is still written without a
// letter.
TEST(MoneyUnlinked, WorksBeforeTheOtherModulesExist) {
    ql::controlmoney money;
    money.init();
    EXPECT_EQ(money.candybobs.full, "6200");
    money.add_bobs(800);
    money.add_rubies(2);
    EXPECT_EQ(money.candybobs.short_, "7000");
    EXPECT_EQ(money.rubies, 2);
}

// The real HUD and the real shop over the registry: each change redraws both counters.
class MoneyShown : public hudt::Hud {
protected:
    std::shared_ptr<testsupport::MissionsFake> missions =
        std::make_shared<testsupport::MissionsFake>();
    std::vector<std::string>& calls = missions->calls;
    std::shared_ptr<MetricsRecorder> metrics = std::make_shared<MetricsRecorder>(calls);
    std::shared_ptr<ql::wgt_shop> shop;

    void SetUp() override {
        // The base fixture is set up first; the modules are then registered ahead of show, which
        // builds the HUD and the shop.
        Hud::SetUp();
        auto& r = reg.registry();
        r.missions = missions;
        r.facebookapi = std::make_shared<ql::facebookapi>();
        r.metricsClient = metrics;
        r.watchdog = std::make_shared<ql::watchdog>();
        r.controlwidget = std::make_shared<ql::controlwidget>();
    }
    // The order matters: the HUD takes its balances when it is built, so they are stocked before
    // that. The shop exists only after the widget control's init. A failed assertion here leaves
    // this helper, not the calling test.
    void show(const json& balances) {
        for (const auto& [k, v] : balances.items()) stock(k, v);
        build();
        reg.registry().controlwidget->init({sheets, front});
        shop = reg.registry().controlwidget->get<ql::wgt_shop>("store");
        ASSERT_TRUE(shop);
    }
    std::string hudCandy() const { return hud->inter_menu->candybobs->text->text(); }
    std::string hudRuby() const { return hud->inter_menu->rubys->text->text(); }
    std::string shopCandy() const { return shop->candy->count->text(); }
    std::string shopRuby() const { return shop->ruby->count->text(); }
    // Both counters of a kind, "hud/shop".
    std::string candyShown() const { return hudCandy() + "/" + shopCandy(); }
    std::string rubyShown() const { return hudRuby() + "/" + shopRuby(); }
    // Writes values that no real balance shows, straight into the four counters. A counter that
    // still has them later was not redrawn.
    void stale() {
        hud->inter_menu->setCandy("stale");
        hud->inter_menu->setRuby(-1);
        shop->candy->setValue("stale");
        shop->ruby->setValue("-1");
    }
};

TEST_F(MoneyShown, CandyChangesRedrawBothCounters) {
    show({{"candys", 0}, {"rubies", 10}});
    stale();
    money->init();
    EXPECT_EQ(candyShown(), "stale/stale")
        << "loading redraws nothing: the HUD reads it when built";
    EXPECT_EQ(rubyShown(), "-1/-1");

    money->add_bobs("");
    EXPECT_EQ(candyShown(), "stale/stale") << "an empty text changes nothing and refreshes nothing";

    money->add_bobs("12345");
    EXPECT_EQ(money->candybobs.full, "12345");
    EXPECT_EQ(candyShown(), "12.3a/12.3a");
    ASSERT_NE(inventory->getItemValue("candys"), nullptr);
    EXPECT_EQ(*inventory->getItemValue("candys"), 0);  // nothing is saved here

    stale();
    money->add_bobs(json());  // adds nothing, yet the counters are rewritten
    EXPECT_EQ(money->candybobs.full, "12345");
    EXPECT_EQ(candyShown(), "12.3a/12.3a");

    // Only the whole part is spent: 12345 - 2345 = 10000.
    money->sub_bobs(2345.7);
    EXPECT_EQ(money->candybobs.full, "10000");
    EXPECT_EQ(candyShown(), "10a/10a");
    money->sub_bobs("10001");  // a caller's error: the balance stays
    EXPECT_EQ(money->candybobs.full, "10000");
    // Spending the exact balance is allowed and ends at 0.
    money->sub_bobs("10000");
    EXPECT_EQ(money->candybobs.full, "0");
    EXPECT_EQ(candyShown(), "0/0");
    EXPECT_EQ(rubyShown(), "-1/-1") << "a candy change leaves the ruby counters alone";
    // Candy changes are reported to neither the missions nor the social client.
    EXPECT_TRUE(calls.empty());
}

TEST_F(MoneyShown, RubiesReportTheirChangesBeforeTheCountersShowThem) {
    show({{"rubies", 10}});
    EXPECT_EQ(rubyShown(), "10/10");

    // What the missions see when told: the event already sent, the counters not yet redrawn.
    std::vector<std::string> atMission;
    // Logs like its base and then calls back, so the test can look at the counters at the very
    // moment the missions are told.
    struct Seen : testsupport::MissionsFake {
        std::function<void()> seen;
        void checkActive(const eng::Json& r) override {
            MissionsFake::checkActive(r);
            if (seen) seen();
        }
    };
    auto told = std::make_shared<Seen>();
    told->seen = [&] {
        atMission.push_back(rubyShown() + " after " + hub.events.back().first +
                            hub.events.back().second.dump());
    };
    // From here on mission entries go to told's own log, while the metrics recorder keeps writing
    // to the fixture's.
    reg.registry().missions = told;
    money->add_rubies(3);
    EXPECT_EQ(money->rubies, 13);
    EXPECT_EQ(told->calls,
              (std::vector<std::string>{"mission {\"count\":3,\"id\":\"give_ruby\"}"}));
    EXPECT_EQ(atMission, (std::vector<std::string>{"10/10 after ruby: received {\"count\":3}"}));
    EXPECT_EQ(rubyShown(), "13/13");
    // The ruby icon bounces: 1.4 after 150 ms.
    e.runFor(150);
    EXPECT_NEAR(hud->inter_menu->rubys->icon->xScale, 1.4, 0.03);

    // A spend tells the social client first, then the hub, then redraws.
    std::vector<std::string> atSocial;
    // Taken as a base line, so that only events of the spend are counted.
    const size_t sentBefore = hub.events.size();
    // Set after the addition, so its report is logged in calls but leaves nothing in atSocial.
    metrics->seen = [&] {
        atSocial.push_back(rubyShown() + " with " + std::to_string(hub.events.size() - sentBefore) +
                           " new events");
    };
    money->sub_rubies(5);
    EXPECT_EQ(money->rubies, 8);
    // The hub passes each player event on to the social client too, so its log holds them.
    EXPECT_EQ(calls, (std::vector<std::string>{"social ruby: received ", "social Donate",
                                               "social ruby: spent "}));
    // The first entry is the direct "Donate" report, before the hub has anything. The second is
    // the hub passing its event on, by then already in its list. Both still see 13, as the redraw
    // comes last.
    EXPECT_EQ(atSocial,
              (std::vector<std::string>{"13/13 with 0 new events", "13/13 with 1 new events"}));
    ASSERT_EQ(hub.events.size(), sentBefore + 1);
    EXPECT_EQ(hub.events.back().first + hub.events.back().second.dump(),
              "ruby: spent {\"count\":5}");
    EXPECT_EQ(rubyShown(), "8/8");

    calls.clear();
    told->calls.clear();
    stale();
    const size_t sent = hub.events.size();
    // Zero and negative amounts must be ignored. Adding and then subtracting the same amount would
    // end at 8 either way, so it is the empty logs, the unchanged event count and the stale
    // counters that prove it.
    for (long long n : {0LL, -4LL}) {
        money->add_rubies(n);
        money->sub_rubies(n);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(told->calls.empty());
    EXPECT_EQ(hub.events.size(), sent);
    EXPECT_EQ(rubyShown(), "-1/-1");
    EXPECT_EQ(money->rubies, 8);
}

}  // namespace
