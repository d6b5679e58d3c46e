#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "game/globdata.h"
#include "game/load_full_plugin.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "support/prelude_fixture.h"

using namespace eng;
using ql::load_full_plugin;

namespace {

struct MarkerScene : Scene {};

// The real start-up on a fresh documents folder, with stand-ins for the intro and main scene.
class StartupFlow : public ::testing::Test {
protected:
    void SetUp() override { docs = preludetest::freshDir(); }
    void launch() {
        engine = std::make_unique<Engine>(
            EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
        for (const char* n : {load_full_plugin::kIntro, load_full_plugin::kMain})
            engine->scenes().registerScene(n, [] { return std::make_unique<MarkerScene>(); });
        ql::start(*engine);
    }
    void quit() {
        engine->injectSystem(SystemEventType::ApplicationExit);
        engine.reset();
    }
    std::string scene() const { return engine->scenes().currentName(); }

    std::filesystem::path docs;
    std::unique_ptr<Engine> engine;
    ql::RegistryScope reg;
    ScopedLogCapture log;
};

}  // namespace

TEST_F(StartupFlow, FirstLaunchShowsTheLoadingPictureThenTheIntroAndALaterLaunchTheMainScene) {
    launch();
    EXPECT_TRUE(eng::exists(docs / "settings.json")) << "written before the loading picture shows";
    EXPECT_TRUE(eng::exists(docs / "dovevedid.json"));
    ASSERT_TRUE(ql::R().loaderscreen);
    EXPECT_TRUE(ql::R().loaderscreen->shown());
    ASSERT_TRUE(ql::R().spinner);
    engine->runFor(2900);
    EXPECT_EQ(scene(), "");
    engine->runFor(200);
    EXPECT_EQ(scene(), load_full_plugin::kIntro) << "first start, tutorial step 0: no waiting";
    // Both save files were good, so the loading scene refreshed the backups.
    EXPECT_EQ(readText(docs / "settingscopy.json"), readText(docs / "settings.json"));
    EXPECT_EQ(readText(docs / "dovevedidcopy.json"), readText(docs / "dovevedid.json"));
    quit();

    // The player left during the intro: the next start goes to the main scene.
    launch();
    engine->runFor(3100);
    EXPECT_EQ(scene(), load_full_plugin::kMain);
    EXPECT_EQ(getNumber(ql::R().GD->settings, "start_count"), 2);
}
