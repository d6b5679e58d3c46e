/*
 * Drives the loading scene through its outcomes: on to the intro or the main scene, waiting for
 * the adverts, stopping at the removal notice, or staying because the next scene is not
 * registered. The fixture fills the shared registry R(), the helpers set the player's counters and
 * the advert service, and enter() runs the first pass at once; step() and runFor() then move the
 * clock for the later passes. The player and the adverts must therefore be set before enter(). The
 * last test covers the transition scene, which hands its params on to the scene it leads to.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "game/adsapi.h"
#include "game/config.h"
#include "game/controlfiles.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/load_full_plugin.h"
#include "game/loaderscreen.h"
#include "game/modules.h"
#include "game/removal.h"
#include "game/transitionscreen.h"
#include "support/device_clock.h"
#include "support/network_check_fake.h"
#include "support/prelude_fixture.h"

using namespace eng;
using ql::load_full_plugin;
using ql::R;

namespace {

// Stands for the intro and the main scene, which live elsewhere.
struct MarkerScene : Scene {};

// Tests with several cases call TearDown() and SetUp() themselves between cases, so each of the
// two has to leave a state from which the other can run again.
class Loading : public preludetest::Prelude {
protected:
    void SetUp() override {
        Prelude::SetUp();
        salt = ql::config().digestSalt;
        ql::createFadeCover();
        R().control = std::make_shared<ql::controlfiles>(docs, salt);
        R().inventory = std::make_shared<ql::inventory>(docs, salt);
        // The settings object is built on the inventory, so the inventory has to be made first.
        R().GD = std::make_shared<ql::globdata>(docs, *R().inventory);
        R().GD->load();
        R().sceneManager = &engine->scenes();
        R().loaderscreen = std::make_shared<ql::loaderscreen>();
        R().removal = std::make_shared<ql::removal>();
        ql::registerLoadingScenes(engine->scenes());
        // Kept because a test may replace the process-wide config; without the restore in
        // TearDown() a shortened advert wait would leak into the next case.
        savedConfig = ql::config();
    }
    void TearDown() override {
        ql::setConfig(savedConfig);
        Prelude::TearDown();
    }

    // Kept out of SetUp() so that a test can leave both targets unregistered and watch the loading
    // scene stay.
    void withIntroAndMain() {
        for (const char* n : {load_full_plugin::kIntro, load_full_plugin::kMain})
            engine->scenes().registerScene(n, [] { return std::make_unique<MarkerScene>(); });
    }
    // Changes the settings in memory; a test that needs them on disk calls GD->save() afterwards.
    // Without a gdpr argument that setting stays as it was loaded.
    void setPlayer(int startCount, int tutorialStep, const char* gdpr = nullptr) {
        auto& s = R().GD->settings;
        s["start_count"] = startCount;
        s["training"]["numberTrain"] = tutorialStep;
        if (gdpr) s["gdpr"] = gdpr;
    }
    // The advertising module on the device's scripted service, which reports its start after
    // `readyAfterMs` (never when < 0), and a game server that is reachable or not.
    void advertsReadyAfter(double readyAfterMs, bool reachable = true) {
        R().device = &engine->device();
        engine->device().info.environment = "device";  // a phone: the start is awaited
        // A negative argument becomes 1e12 ms, over thirty years of engine time, so the start is
        // not reported within a test.
        engine->device().scriptedAdverts()->startDelayMs = readyAfterMs >= 0 ? readyAfterMs : 1e12;
        R().adsapi = std::make_shared<ql::adsapi>();
        auto server = std::make_shared<testsupport::NetworkCheckFake>();
        server->reachable = reachable;
        R().nw = server;
    }
    // How often the advertising service was started.
    int adsStarted() const { return R().adsapi ? R().adsapi->starts() : 0; }
    void enter() { engine->scenes().gotoScene(load_full_plugin::kName); }
    std::string scene() const { return engine->scenes().currentName(); }

    std::string salt;
    ql::Config savedConfig;
};

}  // namespace

TEST_F(Loading, RoutingByStartCountTutorialStepAndServer) {
    struct Case {
        const char* what;
        int startCount, tutorialStep;
        bool hasAdverts, reachable;
        int adsStartedWant;
        const char* sceneWant;
    };
    // The rows sit on both sides of the limits: start count 1 leads to the intro and 2 to the main
    // scene; tutorial step 8 leaves the adverts alone and step 9 starts them.
    const Case cases[] = {
        {"first start: no adverts yet, straight to the intro", 1, 0, true, true, 0,
         load_full_plugin::kIntro},
        {"left during the intro: main scene", 2, 0, true, true, 0, load_full_plugin::kMain},
        {"tutorial at step 8: adverts not started", 5, 8, true, true, 0, load_full_plugin::kMain},
        {"past the tutorial, server unreachable: started, not awaited", 5, 9, true, false, 1,
         load_full_plugin::kMain},
        {"past the tutorial, no advertising service in the build", 5, 9, false, true, 0,
         load_full_plugin::kMain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp() once, so each case first tears down the previous
        // state; the framework's own TearDown() then closes the last case.
        TearDown();
        SetUp();
        withIntroAndMain();
        setPlayer(c.startCount, c.tutorialStep);
        // The service is set never to answer, so reaching the wanted scene on the first pass also
        // proves that nothing was waited for.
        if (c.hasAdverts) advertsReadyAfter(-1, c.reachable);
        enter();
        EXPECT_TRUE(R().load_plugins.standart);
        EXPECT_EQ(adsStarted(), c.adsStartedWant);
        EXPECT_EQ(scene(), c.sceneWant) << "on the first pass";
    }
}

TEST_F(Loading, WaitsForTheAdvertisingServiceInStepsOf100Ms) {
    withIntroAndMain();
    setPlayer(3, 12);
    advertsReadyAfter(450);
    enter();
    EXPECT_EQ(scene(), load_full_plugin::kName);
    EXPECT_EQ(adsStarted(), 1);
    EXPECT_TRUE(R().loaderscreen->shown());
    engine->step(400);  // one frame: the ads are not ready, a retry
    EXPECT_EQ(scene(), load_full_plugin::kName);
    // At most 40 steps of 25 ms, so a scene that hangs fails the test instead of blocking it. With
    // a retry at 400 and the next one 100 ms later, the pass near 500 finds the adverts that
    // became ready at 450.
    for (int i = 0; i < 40 && scene() == load_full_plugin::kName; ++i) engine->step(25);
    EXPECT_EQ(scene(), load_full_plugin::kMain);
    EXPECT_GE(engine->millis(), 450);
    EXPECT_LE(engine->millis(), 600) << "the step runs again every 100 ms";
    EXPECT_EQ(adsStarted(), 1) << "the service is started once";
}

TEST_F(Loading, AnAdvertisingServiceThatNeverAnswersIsWaitedForBoundedly) {
    struct Case {
        std::optional<double> configured;
        double boundMs;
    };
    for (const Case c : {Case{std::nullopt, 10000}, Case{2.5, 2500}}) {
        SCOPED_TRACE(c.boundMs);
        TearDown();
        SetUp();
        if (c.configured) {
            auto cfg = ql::config();
            cfg.apply(Json{{"adsWaitSeconds", *c.configured}}, "test");
            ql::setConfig(cfg);
        }
        withIntroAndMain();
        setPlayer(3, 12);
        advertsReadyAfter(-1);
        ScopedLogCapture cap;
        enter();
        // The two runs bracket the limit by 200 ms, which leaves room for the 100 ms retry step:
        // for 2.5 seconds the scene still waits at 2300 and has gone on by 2700.
        engine->runFor(c.boundMs - 200);
        EXPECT_EQ(scene(), load_full_plugin::kName) << "still waiting";
        engine->runFor(400);
        EXPECT_EQ(scene(), load_full_plugin::kMain) << "the game goes on without adverts";
        EXPECT_TRUE(cap.contains("going on without adverts"));
        EXPECT_FALSE(R().load_plugins.ads) << "the flag stays honest: the adverts are not ready";
    }
    // A wrong value in the config file keeps the default.
    ql::Config cfg;
    ScopedLogCapture cap;
    cfg.apply(Json{{"adsWaitSeconds", "soon"}}, "test");
    EXPECT_DOUBLE_EQ(cfg.adsWaitSeconds, 10);
    EXPECT_TRUE(cap.contains("adsWaitSeconds"));
}

TEST_F(Loading, RemovalStatusShowsTheNoticeAndStays) {
    withIntroAndMain();
    // These counters alone would lead to the main scene, and both targets are registered, so the
    // gdpr value is what holds the scene here.
    setPlayer(4, 3, "error");
    enter();
    engine->runFor(1000);
    EXPECT_EQ(scene(), load_full_plugin::kName);
    ASSERT_TRUE(R().removal->shown());
    EXPECT_TRUE(R().loaderscreen->shown()) << "the notice stands over the loading picture";
    EXPECT_EQ(engine->stage().children().back(), R().removal->group);
}

TEST_F(Loading, StaysAndLogsWhileTheNextSceneIsNotInTheBuild) {
    setPlayer(1, 0);
    ScopedLogCapture cap;
    enter();
    engine->runFor(500);
    EXPECT_EQ(scene(), load_full_plugin::kName);
    EXPECT_TRUE(cap.contains("views.firststart"));
}

TEST_F(Loading, FirstPassRefreshesBackupsOnlyFromGoodFilesAndComputesTheTimeAway) {
    const auto inv = docs / "dovevedid.json", invCopy = docs / "dovevedidcopy.json";
    const auto set = docs / "settings.json", setCopy = docs / "settingscopy.json";
    struct Case {
        const char* what;
        bool damageInventory;
    };
    for (const Case c : {Case{"both good", false}, Case{"inventory damaged", true}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        withIntroAndMain();
        setPlayer(2, 0);
        R().inventory->setItemValue("candys", Json{{"value", "100"}});
        ASSERT_TRUE(R().inventory->saveItems());
        ASSERT_TRUE(R().GD->save());
        // Both backups are overwritten after the good files were saved, so a copy made by the
        // first pass can be told from an old one.
        ASSERT_TRUE(writeFileAtomic(invCopy, "old inventory backup"));
        ASSERT_TRUE(writeFileAtomic(setCopy, "old settings backup"));
        if (c.damageInventory) {
            ASSERT_TRUE(writeFileAtomic(inv, "0123{not json"));
        }

        // An hour away, by the inventory's suspension record.
        R().inventory->setItemValue("day", Json{{"day", 2026 * 365 + 101}, {"sec", 11 * 3600}});
        testsupport::UtcZone utc;
        testsupport::DeviceClock clock{*engine};
        clock = 1775908800;  // 12:00 on 11 April 2026
        R().modules = std::make_shared<ql::modules>();

        enter();
        EXPECT_EQ(R().modules->getSecond(), 3600);
        if (c.damageInventory) {
            // One damaged file holds back both copies: the settings file is good here, yet its
            // backup keeps the old text too.
            EXPECT_EQ(readText(invCopy), "old inventory backup");
            EXPECT_EQ(readText(setCopy), "old settings backup");
        } else {
            EXPECT_EQ(readText(invCopy), readText(inv));
            EXPECT_EQ(readText(setCopy), readText(set));
        }
    }
}

TEST_F(Loading, FirstPassRunsOncePerLaunch) {
    setPlayer(2, 12);
    advertsReadyAfter(-1);
    enter();
    EXPECT_EQ(adsStarted(), 1);
    // The loading scene entered again (through the transition scene) does not start anything anew.
    engine->scenes().gotoScene(ql::transitionscreen::kName,
                               {.params = Json{{"goto", load_full_plugin::kName}}});
    // Long enough for the fade and the second entry, but far below the 10 second advert limit, so
    // the scene is still waiting.
    engine->runFor(1000);
    EXPECT_EQ(scene(), load_full_plugin::kName);
    EXPECT_EQ(adsStarted(), 1);
}

TEST_F(Loading, TransitionSceneFadesToBlackThenGoesOnWithItsParams) {
    Json got;
    // The scene object belongs to the scene manager, so it writes what it received into a Json of
    // the test, once the show has reached its Did phase.
    struct Next : Scene {
        Json* out;
        explicit Next(Json* o) : out(o) {}
        void show(SceneEvent& e) override {
            if (e.phase == ScenePhase::Did) *out = e.params;
        }
    };
    engine->scenes().registerScene("next", [&] { return std::make_unique<Next>(&got); });
    const Json params{{"goto", "next"}, {"extra", 7}};
    engine->scenes().gotoScene(ql::transitionscreen::kName, {.params = params});
    auto cover = ql::fadeCover();
    ASSERT_TRUE(cover);
    engine->runFor(400);
    EXPECT_EQ(scene(), ql::transitionscreen::kName);
    EXPECT_EQ(engine->stage().children().back(), cover)
        << "the cover is in front while it fades in";
    engine->runFor(500);
    EXPECT_EQ(scene(), "next");
    // The cover is still opaque when the next scene stands, so the transition scene does not fade
    // it out itself.
    EXPECT_DOUBLE_EQ(cover->alpha, 1);
    EXPECT_EQ(got, params) << "the whole params record is handed on";

    // A missing target is logged and the scene stays.
    ScopedLogCapture cap;
    engine->scenes().gotoScene(ql::transitionscreen::kName, {.params = Json{{"goto", "nowhere"}}});
    engine->runFor(1000);
    EXPECT_EQ(scene(), ql::transitionscreen::kName);
    EXPECT_TRUE(cap.contains("transitionscreen"));
}
