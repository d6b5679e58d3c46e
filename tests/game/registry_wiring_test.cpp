// The catalogue, the economy and the balances with their links left empty
// reach the real stores through the registry.
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/ql.h"

#include "engine/core/log.h"
#include "engine/display/assets.h"
#include "engine/runtime/engine.h"
#include "support/device_clock.h"

#include <gtest/gtest.h>

#include <filesystem>

using nlohmann::json;

namespace {

struct RegistryWiring : ::testing::Test {
    // Declared first, so the registry exists before the stores are made and is destroyed after
    // inv.
    ql::RegistryScope scope;
    std::shared_ptr<ql::inventory> inv;

    void SetUp() override {
        const auto dir = std::filesystem::path(QL_TEST_TMP) / "economy" / "wiring";
        std::filesystem::create_directories(dir);
        // The inventory comes first because globdata is built on it; both use the same folder.
        inv = std::make_shared<ql::inventory>(dir, "salt");
        ql::QL& r = scope.registry();
        r.inventory = inv;
        r.GD = std::make_shared<ql::globdata>(dir, *inv);
        r.GD->settings = {
            {"lang", "en"}, {"levels_egg", {{"pok1", 1}}}, {"layer", {{"tree_count", 12}}}};
        r.constdata = std::make_shared<ql::constdata>();
        r.controlmoney = std::make_shared<ql::controlmoney>();
        r.modules = std::make_shared<ql::modules>();
    }
};

TEST_F(RegistryWiring, BalancesCatalogueAndEconomyReadTheStores) {
    ql::QL& r = scope.registry();
    inv->setItemValue("candys", "4600");
    inv->setItemValue("rubies", 12);
    inv->setItemValue("egg_1a", true);
    inv->setItemValue("egg_1c", true);

    // The balances are read in init(), so the inventory values must be set before it.
    r.controlmoney->init();
    EXPECT_EQ(r.controlmoney->candybobs.full, "4600");
    EXPECT_EQ(r.controlmoney->rubies, 12);

    r.constdata->set_difficulty_level();
    EXPECT_EQ(r.constdata->getLevel(), 2);
    EXPECT_EQ(r.constdata->getPricePayTree(), "250000");  // tree count 12 from GD
    EXPECT_EQ(r.constdata->get_friend_egg(), "egg_1c");   // 4600 covers egg_1c's 2200
    // Stored as 2, the level getLevel() gave above, in the same GD record that the price below
    // depends on.
    r.constdata->appendLevelEgg("pok2");
    EXPECT_EQ(r.GD->settings["levels_egg"]["pok2"], 2);

    // The economy reaches the catalogue through the registry too.
    EXPECT_EQ(r.modules->getRubyPriceUpdate("19200"),
              23);  // pok2 at level 2: u = 10800 x 8 x 0.01 = 864

    // Created only now, so that events of the earlier calls are not in the list; the space at the
    // end of the expected name belongs to it.
    ql::ScopedPlayerEventRecorder events;
    r.controlmoney->add_rubies(3);
    ASSERT_EQ(events.names(), std::vector<std::string>{"ruby: received "});
    EXPECT_EQ(events.events[0].second, (json{{"count", 3}}));
}

TEST_F(RegistryWiring, OfflineCandiesGoToTheSettingsRecord) {
    ql::QL& r = scope.registry();
    inv->setItemValue("egg_1a", true);
    inv->setItemValue("food_1", true);
    r.GD->settings["buddy_to_tree"] = {{"orange", {{"noused", 2}}}};
    r.GD->settings["candy_for_lack_of"] = "7";
    // The device clock at 10:00 on 31 January 2025, its local time UTC.
    testsupport::UtcZone utc;
    eng::Engine e{eng::EngineConfig{.unixStart = 1738317600}};
    // The day number is year x 365 plus the day of the year. The same day at 09:00 lies one hour
    // before the clock's 10:00, hence the 3600 seconds below.
    inv->setItemValue("day", json{{"day", 2025 * 365 + 31}, {"sec", 9 * 3600}});

    r.modules->time_off_game();
    EXPECT_EQ(r.modules->getSecond(), 3600);
    r.modules->getSunGenerate();  // 60 minutes x 1000, capped at 8 x 4500
    // The 60000 earned is cut to 36000 and added to the 7 already waiting, which is kept as text.
    // time_off_game() has to run first to supply the elapsed time.
    EXPECT_EQ(r.GD->settings["candy_for_lack_of"], "36007");
}

TEST_F(RegistryWiring, CatalogueInitLoadsItsEffectsThroughTheImageHelper) {
    auto& textures = eng::Textures::instance();
    const std::string before = textures.resourceDir();
    // The texture store is shared by the whole process, so its folder is changed only for this
    // test.
    textures.setResourceDir(QL_RES_DIR);
    ql::QL& r = scope.registry();
    {
        // Without an image helper nothing can load them: the log says what is missing.
        eng::ScopedLogCapture log;
        r.constdata->init();
        EXPECT_TRUE(r.constdata->animation.empty());
        EXPECT_TRUE(log.contains("effect animations not loaded: pokupmenu, pok_up, mb_fx"));
    }
    r.ih = std::make_shared<ql::ImgHelper>();
    r.constdata->init();
    // Put back before the assertions: a failing ASSERT leaves the test at once and would skip it.
    textures.setResourceDir(before);
    for (const char* name : {"pokupmenu", "pok_up", "mb_fx"}) {
        ASSERT_TRUE(r.constdata->animation.count(name)) << name;
        EXPECT_TRUE(r.constdata->animation.at(name)->is_loaded) << name;
    }
    EXPECT_TRUE(r.constdata->animation.at("mb_fx")->skeleton_json->findAnimation("02_drag"));
}

}  // namespace
