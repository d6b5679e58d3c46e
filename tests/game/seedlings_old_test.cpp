#include "game/seedlings_old.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globdata.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/modules.h"
#include "game/ql.h"
#include "support/recording_shop.h"
#include "support/testdir.h"

namespace {

using eng::Json;

class MultiKindStock : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<eng::Engine>(
            eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
        ql::start(*engine);
        layer = eng::newGroup(&engine->stage());
    }
    void TearDown() override {
        stock.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    void make(int count, double t, double away, bool tutorialDone = true) {
        settings = {{"training", {{"trainComplete", tutorialDone}, {"numberTrain", 5}}},
                    {"seedlings",
                     {{"current", "s1"},
                      {"el", Json::array({{{"id", "s1"}, {"count", count}, {"t", t}}})}}}};
        // The time away is the registry's economy's.
        ql::R().modules->sec_off = static_cast<std::int64_t>(away);
        stock = std::make_shared<ql::seedlings_old>();
        stock->bind({.newGrowTree = [this] { ++plantings; }});
        stock->init(settings, {.front_group = layer.get(), .sheets = ql::R().loadsheets});
    }
    const Json& kind() { return settings["seedlings"]["el"][0]; }

    eng::ScopedLogCapture log;
    std::filesystem::path docs = testsupport::freshDir("seedlings_old", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
    Json settings;
    std::shared_ptr<ql::seedlings_old> stock;
    int plantings = 0;
};

}  // namespace

// The time away: seeds earned by whole intervals, the rest of the interval kept, the stock held
// at its limit.
TEST_F(MultiKindStock, TimeAway) {
    struct Case {
        int count;
        double t, away;
        int countWant;
        double tWant;
    };
    const Case cases[] = {
        {5, 600, 3000, 6, 600},  // reaches the limit
        {2, 100, 250, 3, 450},   // elapsed 750: one seed, 150 into the next
        {1, 900, 0, 1, 600},     // a countdown longer than the interval is cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        make(c.count, c.t, c.away);
        EXPECT_EQ(kind()["count"], c.countWant);
        EXPECT_DOUBLE_EQ(kind()["t"].get<double>(), c.tWant);
    }
}

// The inventory's active timed booster "growthtree" halves the seed interval (600 s to 300 s).
TEST_F(MultiKindStock, AnActiveGrowthBoosterDoublesTheTimeAway) {
    struct Case {
        ql::Json booster;
        int countWant;
        double tWant;
    } cases[] = {{{{"active", true}, {"sec", 600}}, 3, 150},
                 {{{"active", false}}, 3, 450},
                 {"damaged", 3, 450}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.booster.dump());
        ql::R().inventory->setItemValue("growthtree", c.booster);
        make(2, 100, 250);  // elapsed 750 of 600 s intervals, or 450 of 300 s ones
        EXPECT_EQ(kind()["count"], c.countWant);
        EXPECT_DOUBLE_EQ(kind()["t"].get<double>(), c.tWant);
    }
}

// A press on an empty kind opens the shop on its booster tab at the seeds.
TEST_F(MultiKindStock, AnEmptyKindsPressOpensTheBoosterTab) {
    ql::R().interface = std::make_shared<ql::interface>();
    auto shop = std::make_shared<testsupport::RecordingShop>();
    testsupport::installShop(shop, nullptr, nullptr);
    const auto& tabs = shop->tabs;
    auto actions = [&] {
        std::vector<std::string> out;
        for (const auto& [action, param] : shop->boosterActions) out.push_back(action);
        return out;
    };
    make(1, 600, 0);
    stock->press("s1");
    EXPECT_TRUE(tabs.empty()) << "a kind with seeds opens nothing";
    stock->use_seedlings();
    stock->press("s1");
    EXPECT_EQ(tabs, std::vector<int>{4});
    EXPECT_EQ(actions(), std::vector<std::string>{"moveSeed"});
}

// The refill tick and the texts: a countdown below the limit, "max" at it, "extra" above it.
TEST_F(MultiKindStock, RefillAndTexts) {
    make(5, 2, 0);
    engine->runFor(1050);
    EXPECT_DOUBLE_EQ(kind()["t"].get<double>(), 1);
    stock->update();
    EXPECT_DOUBLE_EQ(kind()["t"].get<double>(), 0);
    stock->update();  // at 0: the seed
    EXPECT_EQ(kind()["count"], 6);
    EXPECT_EQ(plantings, 1);
    EXPECT_EQ(stock->button("s1")->countdown->text(), "max");
    make(8, 600, 0);
    engine->runFor(1050);
    EXPECT_EQ(kind()["count"], 8);
    EXPECT_EQ(stock->button("s1")->countdown->text(), "extra");
    EXPECT_EQ(ql::seedlings_old::convert_time(7200), "   2h");
}

// Planting: during the tutorial a tree costs no seed; later one seed, none when the stock is
// empty. A known kind is not added twice.
TEST_F(MultiKindStock, PlantingTakesSeeds) {
    make(2, 600, 0, false);
    EXPECT_EQ(stock->use_seedlings(), "s1");
    EXPECT_EQ(kind()["count"], 2);
    make(1, 600, 0);
    EXPECT_EQ(stock->use_seedlings(), "s1");
    EXPECT_EQ(kind()["count"], 0);
    EXPECT_EQ(stock->use_seedlings(), std::nullopt);
    EXPECT_EQ(stock->canUseSeedToID("s1"), Json(false));
    EXPECT_EQ(stock->canUseSeedToID("s9"), std::nullopt);
    stock->open_seedlings("s1");
    EXPECT_EQ(settings["seedlings"]["el"].size(), 1u);
}

// The kind's picture "seedling_small" exists in no sheet: the button logs it and shows none.
TEST_F(MultiKindStock, AMissingSeedPictureIsLoggedNotInvented) {
    make(3, 600, 0);
    const auto* b = stock->button("s1");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->picture);
    EXPECT_TRUE(log.contains("seedling_small"));
}
