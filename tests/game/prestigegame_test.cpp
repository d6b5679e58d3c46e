#include "game/prestigegame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/ql.h"
#include "support/testdir.h"

namespace {

using eng::Json;

class Prestige : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        ql::R() = ql::QL{};
        engine.reset();
    }
    void boot() {
        ql::R() = ql::QL{};
        engine.reset();
        engine = std::make_unique<eng::Engine>(
            eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
        ql::start(*engine);
    }
    Json& settings() { return ql::R().GD->settings; }
    ql::inventory& inv() { return *ql::R().inventory; }
    void reset() {
        ql::prestigeReset(*ql::R().GD, inv(), ql::R().constdata.get(), ql::R().controlmoney.get());
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("prestige", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
};

}  // namespace

// The tutorial restarts at step 1 without a version and is carried over with one; the switches,
// the score, the language and the daily reward stay; the bonus grows by 0.2; every other field
// of the old record is dropped (and comes back from the defaults).
TEST(PrestigeRecord, TutorialRulesAndKeptFields) {
    const Json old = {
        {"musicOn", false},
        {"soundOn", true},
        {"score", "123"},
        {"lang", "en"},
        {"dailyreward", {{"day", 4}}},
        {"start_count", 17},
        {"training", {{"questComplete", true}, {"trainComplete", true}, {"numberTrain", 30}}},
        {"list_tpfones", {1, 8, 13}},
        {"gameBonus", 0.4},
        {"layer", {{"tree_count", 40}}}};
    struct Case {
        const char* what;
        bool withVersion;
        Json training;
    };
    const Case cases[] = {
        {"no version: from step 1",
         false,
         {{"questComplete", false}, {"trainComplete", false}, {"numberTrain", 1}}},
        {"a version: carried over", true, old["training"]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json o = old;
        if (c.withVersion) o["version"] = 2;
        const Json s = ql::prestigeSettings(o, "100");
        for (const char* k : {"questComplete", "trainComplete", "numberTrain"})
            EXPECT_EQ(s["training"][k], c.training[k]) << k;
        EXPECT_EQ(s["musicOn"], false);
        EXPECT_EQ(s["soundOn"], true);
        EXPECT_EQ(s["score"], 123);
        EXPECT_EQ(s["dailyreward"]["day"], 4);
        EXPECT_EQ(s["start_count"], 2);
        EXPECT_NEAR(s["gameBonus"].get<double>(), 0.6, 1e-12);
        EXPECT_EQ(s["layer"]["tree_count"], 0);
        EXPECT_EQ(s["layer"]["tree_cur"]["requiredXp"], 40);
        EXPECT_EQ(s["version"], 2);
        EXPECT_EQ(s["list_tpfones"], Json::array({1})) << "the old journey is dropped";
        ASSERT_EQ(s["eggs"].size(), 1u);
        EXPECT_EQ(s["eggs"][0]["egg"], "pok1");
        EXPECT_EQ(s["eggs"][0]["x"], 16);
        EXPECT_EQ(s["eggs"][0]["y"], 25);
        EXPECT_TRUE(s["alarm"]["eggs"].empty());
    }
    EXPECT_NEAR(ql::prestigeSettings(Json::object(), "1")["gameBonus"].get<double>(), 0.2, 1e-12)
        << "no bonus before: 0 + 0.2";
}

// The reset's items: no cloth, no food and no egg after the first row stays owned, the first egg
// row keeps its value, the candy balance is 6200; the settings and the inventory are saved.
TEST_F(Prestige, DisownsTheCatalogueAndSaves) {
    const ql::constdata& cd = *ql::R().constdata;
    ASSERT_GE(cd.eggs.size(), 2u);
    ASSERT_FALSE(cd.clothes.empty());
    ASSERT_FALSE(cd.food.empty());
    inv().setItemValue(cd.eggs[0].name, true);
    for (std::size_t i = 1; i < cd.eggs.size(); ++i) inv().setItemValue(cd.eggs[i].name, true);
    for (const auto& c : cd.clothes) inv().setItemValue(c.name, true);
    for (const auto& f : cd.food) inv().setItemValue(f.name, true);
    inv().setItemValue("candys", 99999);
    inv().setItemValue("free_egg_3", {{"typegg", 3}});
    inv().setItemValue("other_item", 7);
    settings()["start_count"] = 9;

    reset();
    EXPECT_EQ(*inv().getItemValue(cd.eggs[0].name), true);
    for (std::size_t i = 1; i < cd.eggs.size(); ++i)
        EXPECT_EQ(*inv().getItemValue(cd.eggs[i].name), false) << cd.eggs[i].name;
    for (const auto& c : cd.clothes) EXPECT_EQ(*inv().getItemValue(c.name), false) << c.name;
    for (const auto& f : cd.food) EXPECT_EQ(*inv().getItemValue(f.name), false) << f.name;
    EXPECT_EQ(*inv().getItemValue("candys"), 6200);
    EXPECT_EQ(ql::R().controlmoney->candybobs.full, "6200");
    const bool freeEggListed = std::any_of(cd.eggs.begin() + 1, cd.eggs.end(),
                                           [](const auto& e) { return e.name == "free_egg_3"; });
    if (freeEggListed)
        EXPECT_EQ(*inv().getItemValue("free_egg_3"), false) << "a catalogue egg: disowned after";
    else
        EXPECT_EQ((*inv().getItemValue("free_egg_3"))["typegg"], 3) << "kept when present";
    EXPECT_EQ(*inv().getItemValue("other_item"), 7);
    EXPECT_EQ((*inv().getItemValue("bonus_sun"))["active"], false);
    EXPECT_EQ((*inv().getItemValue("level"))["pack1"]["curQuest"], 1);
    EXPECT_EQ(settings()["alarm"]["eggs"], Json::array({"egg_1a"}));

    boot();  // what was saved
    EXPECT_EQ(settings()["start_count"].get<int>(), 3) << "saved as 2, counted up by the launch";
    // The inventory's save is the game's: it carries the settings as they are by then, the alarm
    // added after the first save included.
    EXPECT_EQ(settings()["alarm"]["eggs"], Json::array({"egg_1a"}));
    EXPECT_EQ(*inv().getItemValue("candys"), 6200);
}
