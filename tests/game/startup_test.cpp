#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "game/controlslots.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "game/startup_online.h"
#include "game/timercontrol.h"
#include "game/watchdog.h"
#include "support/core_fixture.h"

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

// The online services' hooks, each at its place; the build's own hooks come back afterwards.
class OnlineHooks : public Startup {
protected:
    ~OnlineHooks() override { ql::onlineStartup() = saved; }
    ql::OnlineStartup saved = ql::onlineStartup();
    V calls;
    std::string at() const { return " at " + ql::startupSteps().back(); }
};

TEST_F(OnlineHooks, RunAtTheirPlacesInTheStartUp) {
    auto& o = ql::onlineStartup();
    o.loadNetworkCheck = [&](eng::Engine& engine) {
        EXPECT_EQ(&engine, &e);
        // After the seed stock, before the silhouettes, which load last.
        const auto& r = ql::R();
        calls.push_back(
            "nw" + at() +
            (r.seedling && !r.reload_texture ? " between seedling and reload_texture" : ""));
    };
    o.startSocialClient = [&](const std::vector<std::string>& permission, double delayMs) {
        calls.push_back("social" + at() + " " + permission.at(0) + " " +
                        std::to_string(int(delayMs)) + (permission.size() == 1 ? "" : " more"));
    };
    o.player_date_to_bd = [&] { calls.push_back("player data" + at()); };
    std::vector<std::pair<std::string, std::string>> errors;
    o.errorMessage = [&](const std::string& m, const std::string& t) { errors.emplace_back(m, t); };
    o.check_show_gdpr = [&] { calls.push_back("consent check"); };

    ql::start(e);
    EXPECT_EQ(calls, (V{"nw at 5 between seedling and reload_texture",
                        "social at 7 user_friends 360000", "player data at 7"}));
    EXPECT_FALSE(log.contains("no social client"));

    ql::timer_add(100, [] { throw std::runtime_error("bad record"); });
    e.runFor(3100);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (std::pair<std::string, std::string>{"bad record", "timer"}));
    EXPECT_EQ(calls.back(), "consent check");
    EXPECT_NE(e.scenes().currentName(), "load_full_plugin") << "the consent check decides";
}

TEST_F(OnlineHooks, LeftEmptyTheyAreSkippedWithALogLine) {
    ql::onlineStartup() = {};
    ql::start(e);
    EXPECT_TRUE(log.contains("start-up: no game-server client in this build"));
    EXPECT_TRUE(log.contains("start-up: no social client in this build"));
    EXPECT_TRUE(log.contains("start-up: no player data sent"));
    e.runFor(3100);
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
