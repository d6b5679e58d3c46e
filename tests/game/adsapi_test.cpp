#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/services/device.h"
#include "game/adsapi.h"
#include "game/adsoffers.h"
#include "game/facebookapi.h"
#include "game/imghelper.h"
#include "game/pushevent.h"
#include "game/smart_finger.h"
#include "game/spinner.h"
#include "game/watchdog.h"
#include "support/audio_recorder.h"
#include "support/core_fixture.h"

using ::testing::ElementsAre;

namespace {

using eng::ScriptedAdverts;

// The module over the engine's scripted advert service, with every effect on the game recorded
// in one list.
class Adverts : public coretest::Core {
protected:
    Adverts() {
        // The engine's device as a phone's (no simulator), its advert key, and the registry's own
        // settings record (no game data here).
        auto& r = ql::R();
        r.device = &e.device();
        e.device().info.environment = "device";
        r.adsAppKey = std::string(48, 'a');
        // The analytics relay, its attribution client recording the event names.
        r.facebookapi = std::make_shared<ql::facebookapi>();
        r.attribution = attribution;
        // What an advert holds: the busy spinner, the window queue, the music and drum channels
        // (each playing), and the hint controller it tells of the advert's end.
        r.spinner = std::make_shared<ql::spinner>();
        r.spinner->init(&e.stage(), {});
        r.watchdog = ql::watchdog::load();
        r.smart_finger = hints;
        r.audio = &e.audio();
        play(ql::adsapi::kMusicChannel);
        play(ql::adsapi::kDrumChannel);
        makeAds();
    }
    void makeAds() { ads = std::make_shared<ql::adsapi>(); }
    void play(int channel) {
        static const auto tune = std::string(QL_RES_DIR) + "/res/main_theme.mp3";
        ASSERT_EQ(e.audio().play(e.audio().loadSound(tune), {.channel = channel, .loops = -1}),
                  channel);
    }
    bool spinnerUp() const { return ql::R().spinner->group->isVisible; }
    bool queuePaused() const { return ql::R().watchdog->state_pause; }
    // Whether the hint controller heard of an advert's end since `hintWaiting()`.
    void hintWaiting() { hints->timeout = 9; }
    bool hintHeard() const { return hints->timeout == 0; }
    ScriptedAdverts& service() { return *e.device().scriptedAdverts(); }
    // Starts the service and lets it report its start and its first rewarded video.
    void started() {
        ads->init();
        e.runFor(50);
        ASSERT_EQ(ads->state, "init");
        ASSERT_TRUE(ads->isLoad("reward"));
        seen.clear();
        sound.clear();
        hintWaiting();
        hub.events.clear();
    }
    // A show whose callbacks count what they paid.
    void show(int& paid, int& failed, const std::string& placement = "Udvoenie bobov chest") {
        ads->show_ads(
            "reward", placement, [&paid] { ++paid; }, [&failed] { ++failed; });
    }
    long countEvent(const std::string& n) const {
        const auto names = events();
        return std::count(names.begin(), names.end(), n);
    }

    std::shared_ptr<ql::adsapi> ads;
    nlohmann::json& settings = *ql::R().unsavedSettings;
    // The player events the hub sent, by name.
    ql::ScopedPlayerEventRecorder hub;
    std::vector<std::string> events() const { return hub.names(); }
    // What the relay passed on to its attribution client, by name: the player events too.
    struct Attribution : ql::AttributionClient {
        std::vector<std::string> names;
        void logEvent(const std::string& name, const nlohmann::json&) override {
            names.push_back(name);
        }
    };
    std::shared_ptr<Attribution> attribution = std::make_shared<Attribution>();
    // The advert's own attribution events, in order.
    std::vector<std::string> attributions() const {
        std::vector<std::string> out;
        for (const auto& n : attribution->names)
            if (n.rfind("In-App ", 0) == 0) out.push_back(n);
        return out;
    }
    // What the on-field offers did, in order.
    std::vector<std::string> seen;
    std::shared_ptr<ql::smart_finger> hints = std::make_shared<ql::smart_finger>();
    // What the engine's audio asked of the sound card: the channels paused and resumed, in order.
    testsupport::AudioRecorder sound{e.audio()};
};

}  // namespace

TEST_F(Adverts, ConsentFollowsTheDataAnswerAndRemovalPendingDoesNotConsent) {
    struct Case {
        nlohmann::json gdpr;
        bool consent;
    };
    for (const Case& c :
         {Case{nullptr, true}, Case{"true", true}, Case{"false", false}, Case{"error", false}}) {
        auto fresh = std::make_shared<ql::adsapi>();
        settings = nlohmann::json::object();
        if (!c.gdpr.is_null()) settings["gdpr"] = c.gdpr;
        fresh->init();
        EXPECT_EQ(service().startOptions().userConsent, c.consent) << c.gdpr.dump();
    }
    const auto& o = service().startOptions();
    EXPECT_THAT(o.excludedNetworks, ElementsAre("flurry", "mintegral", "my_target"));
    EXPECT_EQ(o.appKey, std::string(48, 'a'));
    EXPECT_FALSE(o.cacheBanners);
}

TEST_F(Adverts, StartsOnceAndRetriesOnlyAStartThatNeverReported) {
    service().startDelayMs = 1e9;  // the service never reports
    eng::ScopedLogCapture log;
    ads->init();
    ads->init();  // the tutorial's end right after the loading scene
    e.runFor(5000);
    ads->init();
    EXPECT_EQ(ads->starts(), 1);
    EXPECT_FALSE(ads->isLoad("reward"));
    e.runFor(5100);
    ads->init();  // the resume, long after: a retry
    EXPECT_EQ(ads->starts(), 2);
    EXPECT_TRUE(log.contains("never reported its start"));

    // Once started, init only says the adverts are ready.
    ads->onEvent({eng::AdEvent::Started, eng::AdKind::Rewarded, {}});
    e.runFor(20000);
    ql::R().load_plugins.ads = false;
    ads->init();
    EXPECT_EQ(ads->starts(), 2);
    EXPECT_TRUE(ql::R().load_plugins.ads);
}

TEST_F(Adverts, IsLoadIsFalseUntilTheStartEvenAfterALoad) {
    ASSERT_FALSE(ql::R().load_plugins.ads);
    ads->onEvent({eng::AdEvent::Loaded, eng::AdKind::Rewarded, {}});
    EXPECT_FALSE(ads->isLoad("reward"));
    EXPECT_TRUE(ql::R().load_plugins.ads) << "a load says the adverts are ready";
    ads->onEvent({eng::AdEvent::Started, eng::AdKind::Rewarded, {}});
    EXPECT_TRUE(ads->isLoad("reward"));
    EXPECT_FALSE(ads->isLoad("static")) << "never loaded";
    EXPECT_FALSE(ads->isLoad("nonsense"));
    EXPECT_FALSE(ads->show_interstital());
    EXPECT_FALSE(ads->show_interstital());
}

TEST_F(Adverts, AFullShowHoldsTheGameAndPaysOnlyAtTheEnd) {
    started();
    int paid = 0, failed = 0;
    show(paid, failed);
    EXPECT_FALSE(ads->isLoad("reward")) << "until the next load";
    EXPECT_TRUE(spinnerUp());
    EXPECT_TRUE(queuePaused());
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_FALSE(hintHeard());
    EXPECT_THAT(events(), ElementsAre("ads: start show reward"));
    EXPECT_THAT(service().shows(), ElementsAre("rewardedVideo Udvoenie bobov chest"));

    e.runFor(100);  // playback began
    EXPECT_TRUE(ads->flag_show);
    EXPECT_THAT(sound.calls, ElementsAre("pause 20", "pause 10"));
    EXPECT_EQ(paid, 0) << "nothing before the end";
    e.runFor(1000);
    EXPECT_EQ(paid, 0);

    e.runFor(2000);  // ended and closed
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(ads->flag_show);
    EXPECT_FALSE(spinnerUp());
    EXPECT_FALSE(queuePaused());
    EXPECT_THAT(sound.calls, ElementsAre("pause 20", "pause 10", "resume 20", "resume 10"));
    EXPECT_TRUE(hintHeard());
    EXPECT_THAT(events(), ElementsAre("ads: start show reward", "ads: displayed rewardedVideo",
                                      "ads: close"));
    EXPECT_THAT(attributions(), ElementsAre("In-App Ad Click", "In-App Ad Impression"));
    EXPECT_FALSE(ads->currentShow());

    e.runFor(20000);  // the time-out is gone with the show
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(countEvent("ads: close"), 1);
}

// Each way a show can go wrong pays at most once, and only one of its two callbacks runs.
TEST_F(Adverts, FailuresPayNothingOrTheFailureOnceAndALateFullPlaybackPaysOnce) {
    struct Case {
        const char* name;
        ScriptedAdverts::Plan plan;
        double ms;
        int failed;  // the failure callback's runs
        int paid;    // the success callback's runs
        int closes;  // "ads: close" events
    };
    const Case cases[] = {
        {"closed early", ScriptedAdverts::Plan::CloseEarly, 0, 0, 0, 1},
        {"nothing on screen", ScriptedAdverts::Plan::Fail, 0, 1, 0, 1},
        // The failure has run at 10 s; the late video plays to its end, pays once, and its
        // close releases the game again.
        {"played after the time-out", ScriptedAdverts::Plan::PlayLate, 11000, 1, 1, 2},
        {"played long after the time-out", ScriptedAdverts::Plan::PlayLate, 25000, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeAds();
        ads->init();  // takes the service's events over (it started in the first case)
        ads->onEvent({eng::AdEvent::Started, eng::AdKind::Rewarded, {}});
        e.runFor(50);
        seen.clear();
        hub.events.clear();

        service().plan(c.plan, c.ms);
        int paid = 0, failed = 0;
        // The box window: its failure pays a fifth and closes the window, its success closes
        // it after the full reward.
        int windowCloses = 0;
        ads->show_ads(
            "reward", "Udvoenie bobov chest",
            [&] {
                ++paid;
                ++windowCloses;
            },
            [&] {
                ++failed;
                ++windowCloses;
            });
        e.runFor(45000);
        EXPECT_EQ(paid, c.paid);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(windowCloses, c.failed + c.paid);
        EXPECT_EQ(countEvent("ads: close"), c.closes);
        EXPECT_FALSE(ads->flag_show);
        EXPECT_FALSE(ads->currentShow());
        ASSERT_TRUE(service().loaded(eng::AdKind::Rewarded)) << "the next one loaded";
    }
}

TEST_F(Adverts, TwoShowsInARowEachPayTheirOwn) {
    started();
    int paid1 = 0, failed1 = 0, paid2 = 0, failed2 = 0;
    service().plan(ScriptedAdverts::Plan::CloseEarly);
    show(paid1, failed1);
    e.runFor(3000);
    EXPECT_EQ(paid1 + failed1, 0) << "closed early: nothing";
    ASSERT_TRUE(ads->isLoad("reward"));

    show(paid2, failed2, "Vtoroi sunduk");
    e.runFor(4000);
    EXPECT_EQ(paid1, 0) << "the closed show's success is not armed any more";
    EXPECT_EQ(paid2, 1);
    e.runFor(20000);
    EXPECT_EQ(failed1 + failed2, 0);
    EXPECT_EQ(countEvent("ads: close"), 2);
}

TEST_F(Adverts, ASecondShowBeforeTheFirstEndedIsNotReleasedByTheFirstTimeOut) {
    started();
    service().durationMs = 5000;
    int paid1 = 0, failed1 = 0, paid2 = 0, failed2 = 0;
    ads->show_ads(
        "static", "OpenShop", [&] { ++paid1; }, [&] { ++failed1; });  // none loaded
    e.runFor(8000);
    show(paid2, failed2);  // on screen from 8 s to 13 s
    e.runFor(2500);        // the first show's time-out would be due at 10 s
    EXPECT_TRUE(ads->flag_show);
    EXPECT_EQ(countEvent("ads: close"), 0) << "the game is still held by the second show";
    e.runFor(20000);
    EXPECT_EQ(paid1 + failed1, 0) << "the replaced show ends silently";
    EXPECT_EQ(paid2, 1);
    EXPECT_EQ(failed2, 0);
    EXPECT_EQ(countEvent("ads: close"), 1);
}

TEST_F(Adverts, VolumeTakesAnyValueToPauseAndNoneToResume) {
    for (const double v : {0.0, 1.0}) {
        SCOPED_TRACE(v);
        sound.clear();
        ads->setVolume(v);
        ads->setVolume(v);  // already paused: nothing more
        EXPECT_TRUE(e.audio().isChannelPaused(20));
        EXPECT_TRUE(e.audio().isChannelPaused(10));
        ads->setVolume();
        EXPECT_TRUE(e.audio().isChannelPlaying(20));
        EXPECT_TRUE(e.audio().isChannelPlaying(10));
        EXPECT_THAT(sound.calls, ElementsAre("pause 20", "pause 10", "resume 20", "resume 10"));
    }
}

namespace {
struct Offer : ql::adsObject {
    Offer(ql::adsapi& a, std::vector<std::string>& log, std::string n)
        : ads(a), seen(log), name(std::move(n)) {}
    void hide(std::optional<double> seconds) override {
        seen.push_back(name + " hides " + std::to_string(static_cast<int>(seconds.value_or(0))));
        ads.removeAdsObject(this);
    }
    ql::adsapi& ads;
    std::vector<std::string>& seen;
    std::string name;
};
}  // namespace

TEST_F(Adverts, EveryOfferHidesForTenSecondsAfterAnAdvertLastFirst) {
    started();
    auto box = std::make_shared<Offer>(*ads, seen, "box");
    auto other = std::make_shared<Offer>(*ads, seen, "other");
    ads->addAdsObject(box);
    ads->addAdsObject(other);
    ads->addAdsObject(box);  // shown again while visible
    {
        auto gone = std::make_shared<Offer>(*ads, seen, "gone");
        ads->addAdsObject(gone);
    }
    int paid = 0, failed = 0;
    show(paid, failed);
    seen.clear();
    e.runFor(4000);
    EXPECT_THAT(std::vector<std::string>(seen.end() - 3, seen.end()),
                ElementsAre("box hides 10", "other hides 10", "box hides 10"));
    EXPECT_TRUE(ads->adsObjects.empty());
}

// On the desktop (the simulator) the module works the registry's services as on a phone: the
// device's adverts, the window queue, the loading flag, the event hub and the hint controller.
TEST_F(Adverts, AShowOnTheDesktopWorksTheRegistrysServices) {
    auto& r = ql::R();
    r.device = &e.device();
    e.device().info.environment = "simulator";  // as the engine's device says by itself
    r.watchdog = ql::watchdog::load();
    auto hints = std::make_shared<ql::smart_finger>();
    r.smart_finger = hints;
    hints->timeout = 9;
    ql::ScopedPlayerEventRecorder hub;
    auto plain = std::make_shared<ql::adsapi>();
    r.adsapi = plain;
    plain->init();
    EXPECT_TRUE(r.load_plugins.ads) << "the desktop and headless runs count as the simulator";
    e.runFor(50);
    ASSERT_TRUE(plain->isLoad("reward"));

    int paid = 0;
    plain->show_ads(
        "reward", std::nullopt, [&] { ++paid; }, [] {});
    EXPECT_TRUE(r.watchdog->state_pause);
    EXPECT_THAT(service().shows(), ElementsAre("rewardedVideo "));
    e.runFor(4000);
    EXPECT_EQ(paid, 1);
    EXPECT_FALSE(r.watchdog->state_pause);
    EXPECT_EQ(hints->timeout, 0) << "the hint controller heard of the advert's end";
    EXPECT_THAT(hub.names(), ElementsAre("ads: start show reward", "ads: displayed rewardedVideo",
                                         "ads: close"));
    r.watchdog.reset();
    r.smart_finger.reset();
    r.adsapi.reset();
}

// The field's offers (the gift box, the free-ruby button) stand on this module: each request hears
// once whether its video ran to its end, also when it was closed early (which pays nothing and
// calls neither of the module's callbacks) or failed; a second request while one shows is refused.
TEST_F(Adverts, TheFieldsOffersHearOnceWhetherTheVideoRanToItsEnd) {
    struct Case {
        const char* name;
        std::optional<ScriptedAdverts::Plan> plan;
        bool watched;
    };
    for (const Case& c : {Case{"played to its end", std::nullopt, true},
                          Case{"closed early", ScriptedAdverts::Plan::CloseEarly, false},
                          Case{"nothing on screen", ScriptedAdverts::Plan::Fail, false}}) {
        SCOPED_TRACE(c.name);
        makeAds();
        ql::R().adsapi = ads;
        // A fresh module over the service started in the first case: told its start and its load.
        ads->init();
        ads->onEvent({eng::AdEvent::Started, eng::AdKind::Rewarded, {}});
        ads->onEvent({eng::AdEvent::Loaded, eng::AdKind::Rewarded, {}});
        e.runFor(50);
        auto offers = ql::deviceAdsOffers();
        ASSERT_TRUE(offers->isLoad("reward"));
        if (c.plan) service().plan(*c.plan);
        std::vector<bool> answers, second;
        offers->showReward("box", [&](bool w) { answers.push_back(w); });
        offers->showReward("box", [&](bool w) { second.push_back(w); });
        e.runFor(30000);
        EXPECT_THAT(answers, ElementsAre(c.watched));
        EXPECT_THAT(second, ElementsAre(false)) << "refused while the first one shows";
        EXPECT_TRUE(ads->adsObjects.empty()) << "no helper left among the offers";
    }
    ql::R().adsapi.reset();
}
