#include "game/facebookapi.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Json = eng::Json;

struct Recording : ql::MetricsClient, ql::AttributionClient {
    std::vector<std::pair<std::string, Json>> metrics, attribution;
    void reportEvent(const std::string& n, const Json& r) override { metrics.emplace_back(n, r); }
    void logEvent(const std::string& n, const Json& r) override { attribution.emplace_back(n, r); }
};

class Relay : public ::testing::Test {
protected:
    ql::RelayLinks links(bool withMetrics, bool withAttribution) {
        ql::RelayLinks l;
        l.settings = [this] { return &settings; };
        l.getItemValue = [this](const std::string& k) {
            return items.contains(k) ? items[k] : Json(nullptr);
        };
        l.candyShort = [this] { return candy; };
        if (withMetrics) l.metrics = [this] { return clients; };
        if (withAttribution) l.attribution = [this] { return clients; };
        return l;
    }
    Json settings = {
        {"start_count", 4}, {"layer", {{"tree_count", 7}}}, {"seedlings", {{"count", 3}}}};
    Json items = {{"rubies", 25}, {"candys", "6200"}};
    std::optional<std::string> candy;
    std::shared_ptr<Recording> clients = std::make_shared<Recording>();
};

TEST_F(Relay, EachClientPresentGetsTheNameAndThePlayerStateNeverTheParams) {
    ql::facebookapi relay(links(true, true));
    relay.logEvent("Donate", Json{{"count", 5}});
    relay.logEvent("Donate", Json{{"other", "params"}});
    const Json before{
        {"startCount", "4"}, {"numTree", "7"}, {"ruby", "25"}, {"seedlings", 3}, {"candy", "6200"}};
    ASSERT_EQ(clients->metrics.size(), 2u);
    ASSERT_EQ(clients->attribution.size(), 2u);
    for (const auto& sent : {clients->metrics, clients->attribution}) {
        EXPECT_EQ(sent[0], (std::pair<std::string, Json>{"Donate", before}));
        EXPECT_EQ(sent[1], sent[0]) << "the same record for different params";
    }

    // Once the balance exists its short form stands for the candies.
    candy = "1.5M";
    relay.logEvent("Achieve level");
    EXPECT_EQ(clients->metrics.back().second["candy"], "1.5M");
}

TEST_F(Relay, WithoutClientsNothingIsSentAndOneClientAloneGetsIt) {
    ql::facebookapi none(links(false, false));
    none.logEvent("Complete Tutorial");
    EXPECT_TRUE(clients->metrics.empty() && clients->attribution.empty());

    ql::facebookapi onlyAttribution(links(false, true));
    onlyAttribution.logEvent("Complete Tutorial");
    EXPECT_TRUE(clients->metrics.empty());
    EXPECT_EQ(clients->attribution.size(), 1u);

    // Absent state stays visible as such instead of breaking the record.
    settings = Json::object();
    items = Json::object();
    onlyAttribution.logEvent("x");
    EXPECT_EQ(clients->attribution.back().second, (Json{{"startCount", "nil"},
                                                        {"numTree", "nil"},
                                                        {"ruby", "nil"},
                                                        {"seedlings", nullptr},
                                                        {"candy", nullptr}}));
}

}  // namespace
