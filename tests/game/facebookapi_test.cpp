/*
 * Checks what facebookapi sends for a game event: the event's name with a record of the player's
 * state, built from the registry at the time of the call. The caller's parameters do not reach the
 * clients. The fixture fills the registry with settings, an inventory and, on request, a balance
 * and clients; the tests then log events and compare what the recording client received.
 */
#include "game/facebookapi.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/controlmoney.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "support/testdir.h"

namespace {

using Json = eng::Json;

// Implements both client interfaces, so one object can fill both slots; the two lists show through
// which one an event came.
struct Recording : ql::MetricsClient, ql::AttributionClient {
    std::vector<std::pair<std::string, Json>> metrics, attribution;
    void reportEvent(const std::string& n, const Json& r) override { metrics.emplace_back(n, r); }
    void logEvent(const std::string& n, const Json& r) override { attribution.emplace_back(n, r); }
};

// The relay reads the registry: its own settings record (no game data here), a real inventory
// (never saved), the balance once set, and the clients in their slots.
class Relay : public ::testing::Test {
protected:
    Relay() {
        *reg.registry().unsavedSettings = {
            {"start_count", 4}, {"layer", {{"tree_count", 7}}}, {"seedlings", {{"count", 3}}}};
        // One count is stored as a number and the other as text, to show how each type comes out
        // in the record.
        items->setItemValue("rubies", 25);
        items->setItemValue("candys", "6200");
        reg.registry().inventory = items;
    }
    // The clients the registry holds.
    void join(bool withMetrics, bool withAttribution) {
        auto& r = reg.registry();
        // An empty slot stands for a client that is not there.
        r.metricsClient = withMetrics ? clients : nullptr;
        r.attribution = withAttribution ? clients : nullptr;
    }
    // Until this is called the registry has no balance, and the candies come from the inventory.
    void balance(const std::string& full, const std::string& shortForm) {
        auto money = std::make_shared<ql::controlmoney>();
        money->candybobs.full = full;
        money->candybobs.short_ = shortForm;
        reg.registry().controlmoney = money;
    }
    ql::RegistryScope reg;
    std::shared_ptr<ql::inventory> items =
        std::make_shared<ql::inventory>(testsupport::freshDir("relay"), "relay");
    std::shared_ptr<Recording> clients = std::make_shared<Recording>();
};

TEST_F(Relay, EachClientPresentGetsTheNameAndThePlayerStateNeverTheParams) {
    // Built before join fills the slots, so the relay cannot have picked up its clients at
    // construction.
    ql::facebookapi relay;
    join(true, true);
    relay.logEvent("Donate", Json{{"count", 5}});
    relay.logEvent("Donate", Json{{"other", "params"}});
    // The types matter, as JSON text and numbers never compare equal: the start count, trees and
    // rubies are turned into text, while the seedlings stay a number.
    const Json before{
        {"startCount", "4"}, {"numTree", "7"}, {"ruby", "25"}, {"seedlings", 3}, {"candy", "6200"}};
    ASSERT_EQ(clients->metrics.size(), 2u);
    ASSERT_EQ(clients->attribution.size(), 2u);
    for (const auto& sent : {clients->metrics, clients->attribution}) {
        EXPECT_EQ(sent[0], (std::pair<std::string, Json>{"Donate", before}));
        EXPECT_EQ(sent[1], sent[0]) << "the same record for different params";
    }

    // Once the balance exists its short form stands for the candies.
    balance("1500000", "1.5M");
    relay.logEvent("Achieve level");
    // Neither the inventory's 6200 nor the full 1500000 is sent.
    EXPECT_EQ(clients->metrics.back().second["candy"], "1.5M");
}

TEST_F(Relay, WithoutClientsNothingIsSentAndOneClientAloneGetsIt) {
    ql::facebookapi none;
    join(false, false);
    none.logEvent("Complete Tutorial");
    EXPECT_TRUE(clients->metrics.empty() && clients->attribution.empty());

    ql::facebookapi onlyAttribution;
    join(false, true);
    onlyAttribution.logEvent("Complete Tutorial");
    EXPECT_TRUE(clients->metrics.empty());
    EXPECT_EQ(clients->attribution.size(), 1u);

    // Absent state stays visible as such instead of breaking the record.
    *reg.registry().unsavedSettings = Json::object();
    items->setItemValue("rubies", nullptr);
    items->setItemValue("candys", nullptr);
    onlyAttribution.logEvent("x");
    // The values that are turned into text become the word "nil", while the seedlings and candies
    // pass through as null; all five keys stay.
    EXPECT_EQ(clients->attribution.back().second, (Json{{"startCount", "nil"},
                                                        {"numTree", "nil"},
                                                        {"ruby", "nil"},
                                                        {"seedlings", nullptr},
                                                        {"candy", nullptr}}));
}

}  // namespace
