#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/backend/sdl/input.h"
#include "fixture.h"
#include "game/controlfiles.h"
#include "game/controlmoney.h"
#include "game/interface.h"
#include "game/sfx.h"
#include "game/specifical/social.h"
#include "game/treebeets.h"
#include "game/watchdog.h"
#include "support/network_check_fake.h"

using namespace viewstest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

long countOf(const std::vector<std::string>& v, const std::string& x) {
    return std::count(v.begin(), v.end(), x);
}

// The stored "day" record's second of the day.
int64_t storedSecond(const eng::Json* day) {
    return day ? eng::getNumber(*day, "sec").value_or(-1) : -1;
}

// The write of one file fails while `failing` says so.
struct FailingWrites {
    explicit FailingWrites(const std::function<bool(const std::filesystem::path&)>& failing) {
        eng::AsyncWriter::shared().setWriteFunctionForTesting(
            [failing](const std::filesystem::path& p, std::string_view bytes) {
                if (failing(p)) return false;
                return eng::writeFileAtomic(p, bytes);
            });
    }
    ~FailingWrites() { eng::AsyncWriter::shared().setWriteFunctionForTesting(nullptr); }
};

// An empty seed stock whose countdown ends in ten minutes, and a forest long enough for finds
// (whose rolls all fail, so none is drawn).
void prepareCatchUp(eng::Json& settings) {
    settings["seedlings"]["count"] = 0;
    settings["seedlings"]["seconds"] = 600;
    settings["layer"]["tree_count"] = 12;
    ql::R().randomDraw = [](int, int hi) { return hi; };
}
int seedCount(const eng::Json& settings) {
    return eng::getNumber(settings["seedlings"], "count").value_or(-1);
}
// When the forest finds were last laid out.
int64_t findsLaidOut(const eng::Json& settings) {
    const eng::Json* r = eng::getObject(settings, "forest_mining");
    return r ? eng::getNumber(*r, "time").value_or(-1) : -1;
}

}  // namespace

TEST_F(Scene, TheFirstStartCountsNothingAway) {
    eng::ScopedLogCapture log;
    launch();
    EXPECT_TRUE(log.contains("yasli: session start, 0 s away"));
    EXPECT_THAT(calls.seen, Contains("timespec 0"));
    engine->runFor(100);
    EXPECT_FALSE(queued("bonussun")) << "no offline candies, no bonus window";
    EXPECT_EQ(eng::getString(settings(), "candy_for_lack_of"), "0");
}

// Suspended at 23:00, resumed at 01:00: two hours away, counted once.
TEST_F(Scene, ASuspensionOverMidnightCounts7200SecondsOnce) {
    launch(kNoon + 11 * 3600);
    engine->runFor(1000);
    engine->injectSystem(eng::SystemEventType::ApplicationSuspend);
    engine->clock().shiftDevice(7200);
    prepareCatchUp(settings());
    calls.seen.clear();
    engine->injectSystem(eng::SystemEventType::ApplicationResume);
    EXPECT_THAT(calls.seen, Contains("timespec 7200"));
    EXPECT_GT(seedCount(settings()), 0) << "the seeds caught up";
    EXPECT_EQ(findsLaidOut(settings()), engine->clock().now()) << "the finds caught up";
    settle();
    // The time away is paid: a kill now must not pay it again at the next start.
    ql::R().inventory->setup();
    const std::tm now = engine->clock().localTime();
    EXPECT_EQ(now.tm_hour, 1);
    EXPECT_EQ(storedSecond(item("day")), 3600 + now.tm_min * 60 + now.tm_sec);
}

// From noon on 31 December of a leap year to noon on 1 January: one day, though the stored day
// numbers of the two dates are equal.
TEST_F(Scene, ASuspensionOverTheEndOfALeapYearCountsOneDay) {
    launch(1735646400);  // 2024-12-31 12:00 UTC
    engine->injectSystem(eng::SystemEventType::ApplicationSuspend);
    engine->clock().shiftDevice(86400);
    calls.seen.clear();
    engine->injectSystem(eng::SystemEventType::ApplicationResume);
    EXPECT_THAT(calls.seen, Contains("timespec 86400"));
}

TEST_F(Scene, TwoResumesWithin50SecondsMakeOnePromotionCheck) {
    launch();
    // Each promotion check first asks the game server whether it is reachable: the count of those
    // questions is the count of checks.
    struct CountingServer : testsupport::NetworkCheckFake {
        std::function<void()> asked;
        bool isReachable() const override {
            asked();
            return false;
        }
    };
    auto server = std::make_shared<CountingServer>();
    server->asked = [this] { calls("promotion check"); };
    ql::R().nw = server;
    ql::R().social = std::make_shared<ql::social>(std::vector<std::string>{});
    engine->runFor(10000);
    engine->injectSystem(eng::SystemEventType::ApplicationSuspend);
    engine->injectSystem(eng::SystemEventType::ApplicationResume);
    engine->runFor(10000);
    engine->injectSystem(eng::SystemEventType::ApplicationSuspend);
    engine->injectSystem(eng::SystemEventType::ApplicationResume);
    EXPECT_TRUE(scene->promotionPending());
    engine->runFor(35000);
    EXPECT_EQ(calls.count("promotion check"), 1);
    EXPECT_FALSE(scene->promotionPending());
    engine->injectSystem(eng::SystemEventType::ApplicationSuspend);
    engine->injectSystem(eng::SystemEventType::ApplicationResume);
    engine->runFor(51000);
    EXPECT_EQ(calls.count("promotion check"), 2);
}

// A resume while an advert is on screen waits with the session start until the advert closes;
// the seeds and the forest finds catch up at once.
TEST_F(Scene, AResumeOverAnAdvertDefersTheSessionStartUntilTheAdvertCloses) {
    // With the HUD built: its daily button is asked to show a second after a session start.
    launch(kNoon, [](ql::yasliLinks& l) { l.steps[9] = ql::wiredLinks().steps.at(9); });
    auto daily = ql::R().interface->btn_daily;
    ASSERT_TRUE(daily);
    daily->isVisible = false;
    engine->runFor(1000);
    engine->injectSystem(eng::SystemEventType::ApplicationSuspend);
    const auto suspended = storedSecond(item("day"));
    engine->clock().shiftDevice(3600);
    prepareCatchUp(settings());
    showAdvert(true);
    calls.seen.clear();
    engine->injectSystem(eng::SystemEventType::ApplicationResume);
    EXPECT_TRUE(calls.seen.empty()) << "the time away waits";
    EXPECT_GT(seedCount(settings()), 0) << "the seeds caught up";
    EXPECT_EQ(findsLaidOut(settings()), engine->clock().now()) << "the finds caught up";
    EXPECT_TRUE(scene->sessionStartDeferred());
    engine->runFor(31000);  // an autosave meanwhile keeps the unpaid moment
    settle();
    EXPECT_EQ(storedSecond(item("day")), suspended);
    EXPECT_THAT(calls.seen, Not(Contains("timespec 3600")));

    showAdvert(false);
    engine->runFor(300);
    EXPECT_THAT(calls.seen, Contains("timespec 3600"));
    EXPECT_FALSE(scene->sessionStartDeferred());
    engine->runFor(1000);
    EXPECT_FALSE(daily->isVisible) << "the tutorial is not complete";
}

// The autosave 30 s after the creation writes the balance the player sees and the moment, and
// then both backups are byte copies of the save files.
TEST_F(Scene, TheAutosaveWritesBalancesAndTheMomentThenTheBackupsEqualTheFiles) {
    launch();
    ql::R().controlmoney->add_bobs("123456789012345678901234567890");
    ql::R().controlmoney->rubies = 77;
    engine->runFor(29000);
    settle();
    EXPECT_EQ(scene->saveState().backupsRefreshed, 0);
    engine->runFor(1100);
    settle();
    EXPECT_EQ(scene->saveState().backupsRefreshed, 1);
    EXPECT_EQ(file("settingscopy.json"), file("settings.json"));
    EXPECT_EQ(file("dovevedidcopy.json"), file("dovevedid.json"));

    ql::R().inventory->setup();
    EXPECT_EQ(*item("candys"), ql::R().controlmoney->candybobs.full);
    EXPECT_TRUE(item("rubies")->is_number_integer());
    EXPECT_EQ(*item("rubies"), 77);
    EXPECT_EQ(storedSecond(item("day")), 12 * 3600 + 30) << "the autosave keeps the moment";
}

// A settings text that cannot be written fails the whole save: both files are one commit, so
// neither changes. It is logged, counted as a failure and written at the next autosave; the
// backups are never refreshed from a save that failed.
TEST_F(Scene, AFailedSettingsSaveIsReportedAndTriedAgainAtTheNextAutosave) {
    launch();
    settle();
    const std::string oldCopy = file("settingscopy.json");
    const std::string oldInventory = file("dovevedid.json");
    eng::ScopedLogCapture log;
    {
        FailingWrites broken(
            [](const std::filesystem::path& p) { return p.filename() == "settings.json.next"; });
        ql::R().controlmoney->rubies = 91;
        engine->runFor(30100);
        settle();
    }
    EXPECT_TRUE(log.contains("yasli: the game could not be saved; the next save tries again"));
    EXPECT_TRUE(log.contains("the backups stay as they were"));
    EXPECT_EQ(scene->saveState().failed, 1);
    EXPECT_TRUE(scene->saveState().settingsPending);
    EXPECT_FALSE(scene->saveState().lastOk);
    EXPECT_EQ(scene->saveState().backupsRefreshed, 0);
    EXPECT_EQ(file("settingscopy.json"), oldCopy);
    EXPECT_EQ(file("dovevedid.json"), oldInventory) << "the inventory waits for its settings";
    EXPECT_TRUE(ql::R().GD->lastSaveFailed()) << "the end of the run will say so";
    EXPECT_TRUE(ql::R().inventory->lastSaveFailed());

    settings()["score"] = 4242;
    engine->runFor(30000);
    settle();
    EXPECT_FALSE(scene->saveState().settingsPending);
    EXPECT_FALSE(ql::R().GD->lastSaveFailed());
    EXPECT_EQ(scene->saveState().backupsRefreshed, 1);
    EXPECT_NE(file("settings.json").find("4242"), std::string::npos);
    EXPECT_EQ(file("settingscopy.json"), file("settings.json"));
}

// Only a tree that exists and has not finished growing is saved; the records of modules that
// are not built stay as they were stored.
TEST_F(Scene, AFinishedTreeIsNotSavedAndUnbuiltModulesKeepTheirRecords) {
    launch(
        kNoon,
        [&](ql::yasliLinks& l) {
            const auto wired = ql::wiredLinks();
            for (int n : {ql::BuildStep::gridGeometry, ql::BuildStep::tree, ql::BuildStep::eggs})
                l.steps[n] = wired.steps.at(n);
        },
        [this] {
            settings()["layer"]["tree_cur"] = {
                {"type", "s1"}, {"xp", 1}, {"mainers", eng::Json::array()}};
            settings()["buddys"] = eng::Json::array({{{"type", "pok1"}}});
            settings()["eggs"] = eng::Json::array({{{"x", 16}, {"y", 25}, {"egg", "pok1"}}});
            settings().erase("neweggs");
        });
    engine->runFor(30100);
    settle();
    auto saved = eng::parseJson(file("settings.json"), "settings");
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["layer"]["tree_cur"]["type"], "s1");
    EXPECT_EQ((*saved)["buddys"].size(), 1u) << "no buddy manager: the list stays";
    EXPECT_EQ((*saved)["eggs"].size(), 1u);
    EXPECT_FALSE(saved->contains("neweggs"));

    ASSERT_TRUE(ql::R().treebeets->treeImg);
    ql::R().treebeets->treeImg->growth = false;  // grown
    engine->runFor(30000);
    settle();
    saved = eng::parseJson(file("settings.json"), "settings");
    EXPECT_FALSE((*saved)["layer"].contains("tree_cur"));
}

// Suspend and exit have both files on disk when their handlers return; the exit also stops the
// sound and ends the scene's timers, once.
TEST_F(Scene, SuspendAndExitSaveBeforeTheirHandlersReturn) {
    ql::ScopedPlayerEventRecorder events;
    launch();
    settle();
    engine->runFor(5000);
    ql::R().controlmoney->add_bobs("1000");
    engine->injectSystem(eng::SystemEventType::ApplicationSuspend);
    EXPECT_EQ(eng::AsyncWriter::shared().pending(), 0u);
    EXPECT_NE(file("dovevedid.json").find(ql::R().controlmoney->candybobs.full), std::string::npos);
    EXPECT_NE(file("dovevedid.json").find("\"sec\":" + std::to_string(12 * 3600 + 5)),
              std::string::npos);
    EXPECT_THAT(events.names(), Contains("game: suspend"));

    engine->runFor(2000);
    engine->injectSystem(eng::SystemEventType::ApplicationExit);
    EXPECT_EQ(eng::AsyncWriter::shared().pending(), 0u);
    EXPECT_NE(file("dovevedid.json").find("\"sec\":" + std::to_string(12 * 3600 + 7)),
              std::string::npos);
    EXPECT_EQ(ql::R().timers.size(), 0u) << "the scene clean-up ran";
    EXPECT_TRUE(ql::R().sfx->snd.empty()) << "every sound disposed";
    engine->injectSystem(eng::SystemEventType::ApplicationExit);
    EXPECT_EQ(countOf(events.names(), "game: exit"), 1);
}

// The back key with no window taking it ends the game, and what the player did is saved first.
TEST_F(Scene, TheBackKeyWithNoHandlerSavesBeforeTheGameEnds) {
    launch();
    settle();
    engine->runFor(4000);
    ql::R().controlmoney->add_bobs("999");
    engine->injectKey("back", true);
    engine->injectKey("back", false);
    EXPECT_TRUE(engine->exitRequested());
    // What the app does when its loop ends.
    engine->injectSystem(eng::SystemEventType::ApplicationExit);
    EXPECT_NE(file("dovevedid.json").find(ql::R().controlmoney->candybobs.full), std::string::npos);
}

// The scene's clean-up saves, lets go of the system events and empties the window queue.
TEST_F(Scene, TheCleanUpSavesAndEmptiesTheWindowQueue) {
    ql::ScopedPlayerEventRecorder events;
    launch();
    ql::R().watchdog->appendEnd({"someone", [] {}});
    ql::R().controlmoney->add_bobs("31337");
    struct Other : eng::Scene {};
    engine->scenes().registerScene("other", [] { return std::make_unique<Other>(); });
    engine->scenes().gotoScene("other");
    settle();
    EXPECT_TRUE(ql::R().watchdog->data.empty());
    EXPECT_TRUE(ql::R().watchdog->flag);
    EXPECT_NE(file("dovevedid.json").find(ql::R().controlmoney->candybobs.full), std::string::npos);
    engine->injectSystem(eng::SystemEventType::ApplicationSuspend);
    EXPECT_THAT(events.names(), Not(Contains("game: suspend")));
}

// In the SDL window, minimising suspends the game (it saves), restoring resumes it, and closing
// the window ends the loop, after which the exit saves.
TEST_F(Scene, TheWindowsMinimiseRestoreAndCloseReachTheScene) {
    ql::ScopedPlayerEventRecorder events;
    launch();
    settle();
    engine->runFor(3000);
    eng::SdlInput input;
    auto window = [&](Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        return input.handle(ev, *engine);
    };
    window(SDL_WINDOWEVENT_MINIMIZED);
    engine->step(16);
    EXPECT_THAT(events.names(), Contains("game: suspend"));
    EXPECT_NE(file("dovevedid.json").find("\"sec\":" + std::to_string(12 * 3600 + 3)),
              std::string::npos);
    window(SDL_WINDOWEVENT_RESTORED);
    engine->step(16);
    EXPECT_THAT(events.names(), Contains("game: resume"));
    EXPECT_EQ(window(SDL_WINDOWEVENT_CLOSE), eng::SdlInput::Action::Quit);
    // What the backend and the app do with it: the loop ends, then the exit event.
    engine->requestExit();
    engine->injectSystem(eng::SystemEventType::ApplicationExit);
    EXPECT_THAT(events.names(), Contains("game: exit"));
}
