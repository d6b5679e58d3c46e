#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "game/controlslots.h"
#include "game/facebookapi.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "game/startup_online.h"
#include "game/timercontrol.h"
#include "game/watchdog.h"
#include "support/core_fixture.h"
#include "support/network_check_fake.h"

namespace {

using V = std::vector<std::string>;

eng::EngineConfig freshConfig() {
    eng::EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    c.documentsDir = coretest::freshDir().string();
    return c;
}

class Startup : public ::testing::Test {
protected:
    eng::Engine e{freshConfig()};
    ql::RegistryScope reg;
    ql::ScopedPlayerEventRecorder events;
    eng::ScopedLogCapture log;
};

TEST_F(Startup, RunsTheSixteenStepsInOrderAndFillsTheRegistry) {
    ql::R().tupsToDrum = 4;  // a stale registry is replaced
    ql::start(e);
    V want;
    for (int i = 1; i <= 16; ++i) want.push_back(std::to_string(i));
    EXPECT_EQ(ql::startupSteps(), want);
    EXPECT_TRUE(log.contains("start-up: 16 "));

    auto& r = ql::R();
    EXPECT_EQ(r.os, "ios");  // the desktop takes the simulator column
    EXPECT_EQ(r.haptics.kind, ql::Haptics::Kind::Log);
    EXPECT_TRUE(r.metricsKey);
    EXPECT_EQ(r.audio, &e.audio());
    EXPECT_EQ(r.sceneManager, &e.scenes());
    EXPECT_TRUE(r.sceneManager->recycleOnSceneChange);
    EXPECT_TRUE(r.controlslots && r.watchdog && r.timercontrol);
    EXPECT_TRUE(r.globalData && r.globalData->is_object());
    EXPECT_EQ(r.tupsToDrum, 0);
    EXPECT_EQ(events.names(), V{"game: loading"});
    ASSERT_TRUE(ql::fadeCover());
    EXPECT_EQ(ql::fadeCover()->alpha, 1);
    EXPECT_EQ(r.timers.size(), 1u);  // the 3000 ms hand-over
    EXPECT_EQ(eng::DisplayObject::defaultAnchorX, 0);

    // The one frame dispatcher runs the per-frame list.
    int frames = 0;
    ql::enterframe_add([&](const eng::FrameEvent&) { ++frames; });
    e.step(16);
    EXPECT_EQ(frames, 1);

    r.haptics.vibrate("light");
    EXPECT_TRUE(log.contains("VIBRATE"));
}

TEST_F(Startup, HandsOverToTheLoadingSceneAfter3000ms) {
    struct Loading : eng::Scene {};
    ql::start(e);
    e.scenes().registerScene("load_full_plugin", [] { return std::make_unique<Loading>(); });
    e.runFor(2950);
    EXPECT_EQ(e.scenes().currentName(), "");
    e.runFor(100);
    EXPECT_EQ(e.scenes().currentName(), "load_full_plugin");
}

TEST_F(Startup, WithoutAConsentCheckTheLoadingSceneOpensAfter3000Ms) {
    ql::start(e);
    e.runFor(2900);
    EXPECT_EQ(e.scenes().currentName(), "");
    e.runFor(200);
    // The loading scene opened and went on at once (no adverts to wait for): a first start
    // plays the intro.
    EXPECT_EQ(e.scenes().previousName(), "load_full_plugin");
    EXPECT_EQ(e.scenes().currentName(), "views.firststart");
}

TEST_F(Startup, UnhandledErrorsAreLoggedAndTheGameGoesOn) {
    ql::start(e);
    int later = 0;
    ql::timer_add(100, [] { throw std::runtime_error("bad record"); });
    ql::timer_add(200, [&] { ++later; });
    e.runFor(300);
    EXPECT_TRUE(log.contains("ERROR: unhandled error in timer: bad record"));
    EXPECT_EQ(later, 1);
}

// The online services, each at its place: the real clients through the start-up, then stand-ins
// in the test's registry for what comes after it.
class OnlineStartup : public Startup {
protected:
    // The index of the first log line holding `fragment`, or the number of lines.
    size_t lineOf(std::string_view fragment) const {
        const auto lines = log.lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(fragment) != std::string::npos) return i;
        return lines.size();
    }
};

TEST_F(OnlineStartup, RunsAtItsPlacesInTheStartUp) {
    ql::start(e);
    // The game-server client loads with the modules (step 5), its consent scene with it.
    ASSERT_TRUE(dynamic_cast<ql::network_check*>(ql::R().nw.get()));
    EXPECT_LT(lineOf("start-up: 5 "), lineOf("nw: no game server configured"));
    EXPECT_LT(lineOf("nw: no game server configured"), lineOf("start-up: 6 "));
    EXPECT_TRUE(e.scenes().has("gdpr.gdpr"));
    // Step 7: the social client is connected with its permission and login-prompt delay.
    auto& social = *ql::R().facebookapi;
    EXPECT_TRUE(social.connected());
    EXPECT_EQ(social.permission, V{"user_friends"});
    EXPECT_EQ(social.timertimeInit, 360000);
    EXPECT_FALSE(log.contains("no social client"));
    EXPECT_FALSE(log.contains("no player data sent"));

    // A stand-in game server takes the start-up's player data, then the later error and the
    // consent check.
    auto server = std::make_shared<testsupport::NetworkCheckFake>();
    ql::R().nw = server;
    ql::R().facebookapi.reset();  // connected once is enough
    ql::startOnlineClients(e, {"user_friends"}, 360000);
    EXPECT_EQ(server->calls, V{"nw player data"});
    ql::timer_add(100, [] { throw std::runtime_error("bad record"); });
    e.runFor(3100);
    EXPECT_EQ(server->calls, (V{"nw player data", "nw error bad record", "nw consent check"}));
    EXPECT_NE(e.scenes().currentName(), "load_full_plugin") << "the consent check decides";
}

TEST_F(OnlineStartup, WithoutItsClientsEachCallIsSkippedWithALogLine) {
    ql::start(e);
    ql::R().nw.reset();
    ql::R().facebookapi.reset();
    ql::startOnlineClients(e, {"user_friends"}, 360000);
    EXPECT_TRUE(log.contains("start-up: no social client in this build"));
    EXPECT_TRUE(log.contains("start-up: no player data sent"));
    ql::timer_add(100, [] { throw std::runtime_error("bad record"); });
    e.runFor(3100);
    EXPECT_TRUE(log.contains("registry: network_check is absent; its calls are skipped"));
    EXPECT_TRUE(log.contains("ERROR: unhandled error in timer: bad record"));
    // Without a consent check the game takes the loading road (and may already be past it).
    const std::string scene = e.scenes().currentName();
    EXPECT_TRUE(scene == "load_full_plugin" || scene == "views.yasli" ||
                scene == "views.firststart")
        << scene;
}

TEST_F(Startup, BackKey) {
    ql::start(e);
    e.device().info.platform = "android";
    e.device().info.environment = "device";
    int handled = 0;
    ql::R().onKeyBack = [&] { ++handled; };
    EXPECT_TRUE(e.injectKey("back", true) == false);  // key-down passes
    EXPECT_TRUE(e.injectKey("back", false));
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(e.exitRequested());
    EXPECT_EQ(ql::R().timers.size(), 1u);  // only the handler ran
    EXPECT_FALSE(e.injectKey("a", false));

    // Without a handler: the scene clean-up, then exit.
    ql::R().onKeyBack = nullptr;
    ql::enterframe_add([](const eng::FrameEvent&) {});
    EXPECT_TRUE(e.injectKey("back", false));
    EXPECT_TRUE(e.exitRequested());
    EXPECT_TRUE(ql::R().timers.empty());
    EXPECT_TRUE(ql::R().enterframe_listeners.empty());
    e.injectSystem(eng::SystemEventType::ApplicationExit);  // the exit save finds nothing to break

    // A platform without a back key passes it on.
    ql::R().onKeyBack = [&] { ++handled; };
    e.device().info.platform = "ios";
    EXPECT_FALSE(e.injectKey("back", false));
    EXPECT_EQ(handled, 1);
}

TEST_F(Startup, NativeUnzipResultArrives100msLater) {
    ql::start(e);
    std::vector<eng::Json> got;
    ql::R().winphone_unzip_callback = [&](const eng::Json& j) { got.push_back(j); };
    ql::winphone_unzip({{"progress", 0.5}});
    e.runFor(90);
    EXPECT_TRUE(got.empty());
    e.runFor(20);
    ql::winphone_unzip({{"status", "failed"}});
    e.runFor(120);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (eng::Json{{"progress", 0.5}}));
    EXPECT_EQ(got[1], (eng::Json{{"isError", true}}));
    EXPECT_FALSE(ql::R().winphone_unzip_callback);
    ql::winphone_unzip({{"status", "ok"}});  // no callback: nothing
    e.runFor(120);
    EXPECT_EQ(got.size(), 2u);
}

}  // namespace
