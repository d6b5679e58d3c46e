// The start-up together with the save files: only built when the stores are part of the game.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "support/core_fixture.h"

namespace {

// The engine is left to each test, so that one test can launch twice on the same folder through
// config().
class StartupSaves : public ::testing::Test {
protected:
    StartupSaves() : docs(coretest::freshDir()) {}
    eng::EngineConfig config() const {
        eng::EngineConfig c;
        c.resourceDir = QL_RES_DIR;
        c.documentsDir = docs.string();
        return c;
    }
    // Reads a save file straight from disk, past the game's own loading. A missing or unparsable
    // file gives an empty Json, so the comparison in the test fails instead of the read.
    eng::Json readSaved(const char* name) const {
        auto text = eng::readText(docs / name).value_or("");
        auto brace = text.find('{');  // the inventory carries its digest in front
        return eng::parseJson(brace == std::string::npos ? "" : text.substr(brace))
            .value_or(eng::Json());
    }
    std::filesystem::path docs;
    ql::RegistryScope reg;
    eng::ScopedLogCapture log;
};

// No time is run after ql::start, so both files must have been written during the start-up itself.
TEST_F(StartupSaves, FirstLaunchWritesBothFilesBeforeTheLoadingPicture) {
    eng::Engine e(config());
    ql::start(e);
    auto settings = readSaved("settings.json");
    auto inv = readSaved("dovevedid.json");
    EXPECT_EQ(settings["start_count"], 1);
    EXPECT_EQ(settings["versus_game"], "3.4");
    EXPECT_EQ(inv["egg_1a"]["value"], true);
    EXPECT_EQ(inv["candys"]["value"], 0);
    EXPECT_TRUE(ql::R().loaderscreen && ql::R().loaderscreen->shown());
}

TEST_F(StartupSaves, AnExitBeforeTheMainSceneSavesWhatIsInMemory) {
    {
        eng::Engine e(config());
        ql::start(e);
        ql::R().GD->settings["score"] = 77;
        ql::R().inventory->setItemValue("rubies", 5);
        e.runFor(100);
        // No save is called here: the exit event alone must write both files, 100 ms in and long
        // before the loading scene opens.
        e.injectSystem(eng::SystemEventType::ApplicationExit);  // the window was closed
    }
    EXPECT_EQ(readSaved("settings.json")["score"], 77);
    EXPECT_EQ(readSaved("dovevedid.json")["rubies"]["value"], 5);

    // The back key on a platform that has one: clean-up, exit, and the exit saves.
    eng::Engine e(config());
    ql::start(e);
    // The count of 2 shows that this launch read the file the first exit wrote.
    EXPECT_EQ(ql::R().GD->settings["start_count"], 2);
    ql::R().GD->settings["score"] = 78;
    // Releasing the key only requests the exit; the score reaches the file with the exit event
    // injected below.
    EXPECT_TRUE(e.injectKey("back", false));
    ASSERT_TRUE(e.exitRequested());
    e.injectSystem(eng::SystemEventType::ApplicationExit);
    EXPECT_EQ(readSaved("settings.json")["score"], 78);
}

TEST_F(StartupSaves, PrFollowsTheDebugSetting) {
    eng::Engine e(config());
    ql::start(e);
    log.clear();
    EXPECT_FALSE(ql::pr("quiet"));  // the default is off
    EXPECT_FALSE(log.contains("quiet"));
    // The setting is looked up at each call, so the change works without a restart. The return
    // value tells whether the line was logged.
    ql::R().GD->settings["debug"] = true;
    EXPECT_TRUE(ql::pr("loud"));
    EXPECT_TRUE(log.contains("loud"));
}

}  // namespace
