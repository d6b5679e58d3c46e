#include "game/controlmoney.h"

#include "game/facebookapi.h"
#include "game/ql.h"
#include "support/missions_fake.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// The metrics client of the real social client, recording what reaches it.
struct MetricsRecorder : ql::MetricsClient {
    explicit MetricsRecorder(std::vector<std::string>& calls) : calls(calls) {}
    void reportEvent(const std::string& name, const json&) override {
        calls.push_back("social " + name);
    }
    std::vector<std::string>& calls;
};

class Money : public ::testing::Test {
protected:
    ql::RegistryScope reg;
    json inventory = json::object();
    // The missions stand-in keeps the one log every collaborator writes to, in order.
    std::shared_ptr<testsupport::MissionsFake> missions =
        std::make_shared<testsupport::MissionsFake>();
    std::vector<std::string>& calls = missions->calls;
    ql::controlmoney money;

    void SetUp() override {
        ql::MoneyLinks l;
        l.getItemValue = [this](const std::string& k) { return inventory.value(k, json()); };
        l.pushEventPlayer = [this](const std::string& n, const json& p) {
            calls.push_back("event " + n + p.dump());
        };
        l.setCandy = [this](const std::string& s) { calls.push_back("hud candy " + s); };
        l.setRuby = [this](long long r) { calls.push_back("hud ruby " + std::to_string(r)); };
        l.bounceRuby = [this] { calls.push_back("bounce"); };
        l.writeCandy = [this] { calls.push_back("shop candy"); };
        l.writeRuby = [this] { calls.push_back("shop ruby"); };
        money.bind(std::move(l));
        reg.registry().missions = missions;
        reg.registry().facebookapi = std::make_shared<ql::facebookapi>();
        reg.registry().metricsClient = std::make_shared<MetricsRecorder>(calls);
    }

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
    const Case cases[] = {
        {json(), json(), "6200", "6200", 0},  // keys missing from an existing inventory
        {0, 0, "0", "0", 0},                  // the first run writes numbers
        {"12345", 40, "12345", "12.3a", 40},
        {12345, -5, "12345", "12.3a", 0},  // a negative ruby count is raised to 0
        {"98765432101234567890", 7.9, "98765432101234567890", "98.7f", 7},
    };
    for (const auto& c : cases) {
        inventory = json::object();
        if (!c.candys.is_null()) inventory["candys"] = c.candys;
        if (!c.rubies.is_null()) inventory["rubies"] = c.rubies;
        load();
        EXPECT_EQ(money.candybobs.full, c.full) << c.candys.dump();
        EXPECT_EQ(money.candybobs.short_, c.shortForm) << c.candys.dump();
        EXPECT_EQ(money.rubies, c.rubyBalance) << c.rubies.dump();
    }
    EXPECT_TRUE(
        calls.empty());  // loading redraws nothing: the HUD reads the fields when it is built

    eng::ScopedLogCapture log;
    const std::pair<json, const char*> damaged[] = {
        {"0042", "42"}, {"12 345", "12345"}, {"900.5", "900"},
        {"000", "0"},   {"lots", "6200"},    {"", "6200"},
    };
    for (const auto& [stored, read] : damaged) {
        inventory = {{"candys", stored}};
        load();
        EXPECT_EQ(money.candybobs.full, read) << stored.dump();
    }
    EXPECT_TRUE(log.contains("\"candys\" \"0042\" is read as 42"));
    EXPECT_TRUE(log.contains("\"candys\" holds no amount (\"lots\")"));

    inventory = {{"candys", {{"value", 5}}}, {"rubies", "many"}};
    load();
    EXPECT_EQ(money.candybobs.full, "6200");
    EXPECT_EQ(money.rubies, 0);
    EXPECT_TRUE(log.contains("\"candys\" is not an amount"));
    EXPECT_TRUE(log.contains("\"rubies\" is not a number"));
}

TEST_F(Money, CandyPriceTest) {
    inventory["candys"] = "5000";
    load();
    EXPECT_TRUE(money.isThereMoreCandy("5000"));
    EXPECT_TRUE(money.isThereMoreCandy("5000.99"));  // only the whole part counts
    EXPECT_FALSE(money.isThereMoreCandy("5001"));
    EXPECT_TRUE(money.isThereMoreCandy(4999));
    EXPECT_FALSE(money.isThereMoreCandy(12000.5));
    EXPECT_TRUE(money.isThereMoreCandy(json()));  // an absent price is covered
    EXPECT_EQ(money.candybobs.full, "5000");
    EXPECT_TRUE(calls.empty());
}

TEST_F(Money, CandyChangesRedrawBothCounters) {
    inventory["candys"] = 0;
    load();
    money.add_bobs("");
    EXPECT_TRUE(calls.empty());  // an empty text changes nothing and refreshes nothing

    money.add_bobs("12345");
    EXPECT_EQ(money.candybobs.full, "12345");
    EXPECT_EQ(calls, (std::vector<std::string>{"shop candy", "hud candy 12.3a"}));
    EXPECT_EQ(inventory.count("candys"), 1u);
    EXPECT_EQ(inventory["candys"], 0);  // nothing is saved here

    calls.clear();
    money.add_bobs(json());  // adds nothing, yet the counters are rewritten
    EXPECT_EQ(money.candybobs.full, "12345");
    EXPECT_EQ(calls.size(), 2u);

    calls.clear();
    money.sub_bobs(2345.7);
    EXPECT_EQ(money.candybobs.full, "10000");
    EXPECT_EQ(calls.back(), "hud candy 10a");
    money.sub_bobs("10001");  // a caller's error: the balance stays
    EXPECT_EQ(money.candybobs.full, "10000");
    money.sub_bobs("10000");
    EXPECT_EQ(money.candybobs.full, "0");
    EXPECT_EQ(calls.back(), "hud candy 0");
}

TEST_F(Money, RubiesReportTheirChanges) {
    inventory["rubies"] = 10;
    load();
    money.add_rubies(3);
    EXPECT_EQ(money.rubies, 13);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "event ruby: received {\"count\":3}",
                         "bounce",
                         "mission {\"count\":3,\"id\":\"give_ruby\"}",
                         "shop ruby",
                         "hud ruby 13",
                     }));

    calls.clear();
    money.sub_rubies(5);
    EXPECT_EQ(money.rubies, 8);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "social Donate",
                         "event ruby: spent {\"count\":5}",
                         "shop ruby",
                         "hud ruby 8",
                     }));

    calls.clear();
    for (long long n : {0LL, -4LL}) {
        money.add_rubies(n);
        money.sub_rubies(n);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(money.rubies, 8);
}

TEST(MoneyUnlinked, WorksBeforeTheOtherModulesExist) {
    ql::controlmoney money;
    money.init();
    EXPECT_EQ(money.candybobs.full, "6200");
    money.add_bobs(800);
    money.add_rubies(2);
    EXPECT_EQ(money.candybobs.short_, "7000");
    EXPECT_EQ(money.rubies, 2);
}

}  // namespace
