// Rewarded adverts: the scripted outcomes and the desktop's overlay.
#include <gtest/gtest.h>

#include "engine/backend/headless/script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "support/testdir.h"

using namespace eng;

namespace {

// The events of the advert service, each with the game time it arrived at (ms).
struct Seen {
    std::vector<std::string> events;
    std::vector<double> at;
    void start(Engine& e, AdvertService& ads) {
        ads.start({.appKey = "key", .userConsent = false}, [this, &e](const AdEvent& ev) {
            events.push_back(toString(ev.type));
            at.push_back(e.millis());
        });
    }
    double when(const std::string& what) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == what) return at[i];
        return -1;
    }
};

TEST(ScriptedAdverts, StartLoadAndAFullPlayback) {
    Engine e;
    auto& ads = e.device().adverts();
    auto* s = e.device().scriptedAdverts();
    ASSERT_NE(s, nullptr);
    Seen seen;
    ads.show(AdKind::Rewarded, "early");  // before the start: nothing
    seen.start(e, ads);
    EXPECT_TRUE(seen.events.empty());  // never inside a call
    EXPECT_FALSE(s->startOptions().userConsent);
    e.step(16);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"started", "loaded"}));
    EXPECT_TRUE(s->loaded(AdKind::Rewarded));
    EXPECT_FALSE(s->loaded(AdKind::Interstitial));

    ads.show(AdKind::Rewarded, "Udvoenie bobov");
    EXPECT_FALSE(s->loaded(AdKind::Rewarded));  // taken by the show
    e.runFor(5000);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"started", "loaded", "playbackBegan",
                                                     "playbackEnded", "closed", "loaded"}));
    EXPECT_NEAR(seen.when("playbackEnded") - seen.when("playbackBegan"), s->durationMs, 20);
    EXPECT_EQ(s->shows(),
              (std::vector<std::string>{"rewardedVideo early", "rewardedVideo Udvoenie bobov"}));
    // Kinds it never loads show nothing.
    ads.show(AdKind::Interstitial, "");
    e.runFor(5000);
    EXPECT_EQ(seen.events.size(), 6u);
}

// Each planned outcome, as the script line that asks for it.
TEST(ScriptedAdverts, EveryPlannedOutcomeFromAScript) {
    struct Case {
        const char* line;
        std::vector<std::string> events;  // after "started"
        double lateBy;                    // ms from the show to playback, or from start to load
    } cases[] = {
        {"0 advert play late 12000",
         {"loaded", "playbackBegan", "playbackEnded", "closed", "loaded"},
         12000},
        {"0 advert close early", {"loaded", "playbackBegan", "closed", "loaded"}, 0},
        {"0 advert fail", {"loaded", "failed", "loaded"}, -1},
        {"0 advert load late 15000",
         {"loaded", "playbackBegan", "playbackEnded", "closed", "loaded"},
         15000},
        {"0 advert load fail",
         {"failed", "loaded", "playbackBegan", "playbackEnded", "closed", "loaded"},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Engine e;
        auto script = Script::parse(c.line);
        ASSERT_EQ(script.events().size(), 1u);
        script.feed(e);
        Seen seen;
        seen.start(e, e.device().adverts());
        e.device().scriptedAdverts()->loadDelayMs = 1000;
        // Show as soon as something is loaded.
        bool shown = false;
        e.addFrameListener([&](const FrameEvent&) {
            if (!shown && e.device().scriptedAdverts()->loaded(AdKind::Rewarded)) {
                shown = true;
                e.device().adverts().show(AdKind::Rewarded, "quest Complete");
            }
        });
        e.runFor(40000);
        std::vector<std::string> after(seen.events.begin() + 1, seen.events.end());
        EXPECT_EQ(after, c.events);
        const std::string line = c.line;
        if (line.find("play late") != std::string::npos) {
            EXPECT_NEAR(seen.when("playbackBegan") - seen.when("loaded"), c.lateBy, 40);
        }
        if (line.find("load late") != std::string::npos) {
            EXPECT_NEAR(seen.when("loaded") - seen.when("started"), 1000 + c.lateBy, 40);
        }
    }
}

TEST(ScriptedAdverts, AStartBeforeTheServiceAnsweredStartsOnceAndEventsCanBeForced) {
    Engine e;
    auto* s = e.device().scriptedAdverts();
    s->startDelayMs = 2000;
    Seen first, second;
    first.start(e, *s);
    e.runFor(500);
    second.start(e, *s);  // the later listener takes over
    e.runFor(3000);
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(second.events, (std::vector<std::string>{"started", "loaded"}));
    // An odd order that a test of the game may need: a load before any start.
    Engine e2;
    Seen seen;
    e2.device().scriptedAdverts()->emit({AdEvent::Loaded, AdKind::Rewarded, {}});
    e2.device().scriptedAdverts()->startDelayMs = 1000;
    seen.start(e2, e2.device().adverts());
    e2.step(16);
    EXPECT_EQ(seen.events, std::vector<std::string>{"loaded"});
}

// The desktop overlay, pressed through the engine's touches.
struct Desktop {
    Engine e{EngineConfig{.documentsDir = testsupport::freshDir("services").string()}};
    Seen seen;
    DesktopAdverts* ads;
    Desktop() {
        e.device().installDesktop();
        ads = static_cast<DesktopAdverts*>(&e.device().adverts());
        seen.start(e, *ads);
        e.runFor(1100);  // started, then loaded a second later
    }
    void press(double x, double y) {
        e.injectTouch(TouchPhase::Began, 1, x, y);
        e.injectTouch(TouchPhase::Ended, 1, x, y);
    }
    // The centre of the overlay's button, in content units.
    Point button() {
        for (auto& c : ads->overlay()->children())
            if (c->name == "advert button") {
                auto b = c->contentBounds();
                return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
            }
        return {-1, -1};
    }
};

TEST(DesktopAdverts, TheOverlayCountsDownThenCloses) {
    Desktop d;
    ASSERT_EQ(d.seen.events, (std::vector<std::string>{"started", "loaded"}));
    int beneath = 0;
    auto field = newRect(&d.e.stage(), 0, 0, 768, 1136);
    field->addTouchListener([&](TouchEvent& t) {
        if (t.phase == TouchPhase::Began) ++beneath;
        return true;
    });
    d.ads->show(AdKind::Rewarded, "Vtoroi sunduk");
    ASSERT_NE(d.ads->overlay(), nullptr);
    newRect(&d.e.stage(), 0, 0, 10, 10);  // something added later stays beneath the advert
    d.e.step(16);
    EXPECT_EQ(d.e.stage().children().back().get(), d.ads->overlay());
    EXPECT_EQ(d.seen.events.back(), "playbackBegan");
    d.press(100, 100);  // the game beneath gets nothing
    EXPECT_EQ(beneath, 0);
    d.e.runFor(4000);
    EXPECT_EQ(d.seen.events.back(), "playbackBegan");
    d.e.runFor(1100);
    EXPECT_EQ(d.seen.events.back(), "playbackEnded");
    Point b = d.button();
    d.press(b.x, b.y);
    EXPECT_EQ(d.ads->overlay(), nullptr);
    d.e.step(16);
    EXPECT_EQ(d.seen.events.back(), "closed");
    d.e.runFor(1100);
    EXPECT_EQ(d.seen.events.back(), "loaded");
    d.press(100, 100);
    EXPECT_EQ(beneath, 1);
}

TEST(DesktopAdverts, SkippingClosesBeforeTheEndWithoutTheReward) {
    Desktop d;
    d.ads->show(AdKind::Rewarded, "adsfrombooster");
    d.e.runFor(2000);
    Point b = d.button();
    d.press(b.x, b.y);
    d.e.runFor(6000);
    EXPECT_EQ(d.seen.events,
              (std::vector<std::string>{"started", "loaded", "playbackBegan", "closed", "loaded"}));
    Desktop d2;
    d2.ads->show(AdKind::Rewarded, "x");
    d2.ads->show(AdKind::Rewarded, "y");
    d2.e.runFor(8000);
    // The second show found nothing loaded; the first waits for its close button.
    EXPECT_EQ(d2.seen.events,
              (std::vector<std::string>{"started", "loaded", "playbackBegan", "playbackEnded"}));
}

}  // namespace
