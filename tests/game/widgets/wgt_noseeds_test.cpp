#include "game/widgets/wgt_noseeds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/globdata.h"
#include "game/pushevent.h"
#include "game/seedling.h"
#include "game/widgets/wgt_shop.h"
#include "support/layout_audit.h"
#include "support/reward_fixture.h"

namespace {

using Plan = eng::ScriptedAdverts::Plan;

class NoSeeds : public rewardtest::RewardBed {
public:
    void SetUp() override {
        RewardBed::SetUp();
        win = ql::R().controlwidget->get<ql::wgt_noseeds>("noseeds");
        ASSERT_TRUE(win);
        sentBase = seedsHeld();
    }
    // The seeds the real seed counter holds or has landed: what the window sent since the last
    // look.
    int seedsHeld() const { return ql::R().seedling->count() + ql::R().seedling->inFlight(); }
    int sent() {
        const int now = seedsHeld(), n = now - sentBase;
        sentBase = now;
        return n;
    }
    // The window's own player events, in order.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& n : hub.names())
            if (n.rfind("noseed", 0) == 0) out.push_back(n);
        return out;
    }
    std::int64_t now() const { return engine->clock().now(); }
    void openIt() {
        openEntry(ql::controlwidget::entry("noseeds"));
        ASSERT_TRUE(win->isOpen());
    }
    // Opens it without letting any time pass.
    void openNow() {
        ql::R().watchdog->appendStart(ql::controlwidget::entry("noseeds"));
        ASSERT_TRUE(win->isOpen());
    }
    // Waits for the close control and taps it.
    void closeIt() {
        engine->runFor(3500);
        tap(*win->closeControl());
        ASSERT_FALSE(win->isOpen());
        engine->runFor(2100);
    }
    std::string advertText() const { return win->advertButton()->textOf(); }
    std::shared_ptr<ql::wgt_noseeds> win;
    ql::ScopedPlayerEventRecorder hub;
    int sentBase = 0;
};

}  // namespace

// The advert offer by the time since the last advert tap: a countdown in the cooldown, the
// offer again after 1800 s; a tap time ahead of the clock (a clock set back) never makes the
// cooldown longer than 1800 s.
TEST_F(NoSeeds, CooldownByTimeSinceTheTap) {
    struct Case {
        const char* name;
        std::int64_t stampFromNow;
        std::string shown;  // "" : the button's own text
        bool enabled;
    };
    const std::string offerText = ql::wgt_rewardframe::text({"seeds_are_over", "btn_ads"});
    for (const Case& c : {Case{"600 s after the tap", -600, "00:20:00", false},
                          Case{"1799 s after the tap", -1799, "00:00:01", false},
                          Case{"1800 s after the tap", -1800, "", true},
                          Case{"a day after the tap", -86400, "", true},
                          Case{"clock set back a day", 86400, "00:30:00", false}}) {
        SCOPED_TRACE(c.name);
        settings()["time_to_ads_seeds"] = now() + c.stampFromNow;
        openNow();
        EXPECT_EQ(advertText(), c.shown.empty() ? offerText : c.shown);
        EXPECT_EQ(win->advertButton()->enabled(), c.enabled);
        EXPECT_LE(win->remainingCooldown(), 1800);
        closeIt();
    }
    // The set-back stamp was brought back to the clock.
    EXPECT_LE(settings()["time_to_ads_seeds"].get<std::int64_t>(), now());
}

// The countdown runs while the window is open; at 0 the offer's text comes back and the button
// is enabled only when an advert is loaded.
TEST_F(NoSeeds, CountdownEndsInTheOfferWhenAnAdvertIsLoaded) {
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "advert loaded" : "no advert");
        auto hand = std::make_shared<rewardtest::HandAdverts>();
        hand->loaded = loaded;
        win->setAdverts(hand);
        settings()["time_to_ads_seeds"] = now() - 1790;
        openNow();
        EXPECT_EQ(advertText(), "00:00:10");
        engine->runFor(5000);
        // Refreshed every 400 ms on a clock of whole seconds.
        EXPECT_TRUE(advertText() == "00:00:05" || advertText() == "00:00:06") << advertText();
        EXPECT_FALSE(win->advertButton()->enabled());
        engine->runFor(6000);
        EXPECT_EQ(advertText(), ql::wgt_rewardframe::text({"seeds_are_over", "btn_ads"}));
        EXPECT_EQ(win->advertButton()->enabled(), loaded);
        closeIt();
    }
}

// Advert, failure, late playback and ticket: seeds sent, window state, cooldown and tickets.
TEST_F(NoSeeds, EachWayPaysWhatItShould) {
    struct Case {
        const char* name;
        int tickets;
        std::function<void(NoSeeds&)> act;
        int seeds;
        bool open;
        bool cooldown;
    };
    const std::vector<Case> cases = {
        {"advert played to its end", 0, [](NoSeeds& t) { t.tap(*t.win->advertButton()->ground); },
         3, false, true},
        {"advert failed to display", 0,
         [](NoSeeds& t) {
             t.scripted().plan(Plan::Fail);
             t.tap(*t.win->advertButton()->ground);
         },
         0, true, true},
        // Watched to its end after the wait gave up: it pays, once.
        {"advert played after the time-out", 0,
         [](NoSeeds& t) {
             t.scripted().plan(Plan::PlayLate, 11000);
             t.tap(*t.win->advertButton()->ground);
         },
         3, false, true},
        {"advert closed before its end", 0,
         [](NoSeeds& t) {
             t.scripted().plan(Plan::CloseEarly);
             t.tap(*t.win->advertButton()->ground);
         },
         0, true, true},
        {"ticket", 1, [](NoSeeds& t) { t.tap(*t.win->ticketButton()->ground); }, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent();
        hub.events.clear();
        settings().erase("time_to_ads_seeds");
        setTickets(c.tickets);
        engine->runFor(3000);  // the next video loads; the queue's pause ends
        openIt();
        ASSERT_TRUE(win->advertButton()->enabled());
        const auto tapTime = now();
        c.act(*this);
        engine->runFor(25000);
        EXPECT_EQ(sent(), c.seeds);
        EXPECT_EQ(win->isOpen(), c.open);
        EXPECT_EQ(settings().contains("time_to_ads_seeds"), c.cooldown);
        if (c.cooldown) {
            EXPECT_EQ(settings()["time_to_ads_seeds"], tapTime);
            EXPECT_EQ(events(), std::vector<std::string>{"noseed: showads"});
        }
        if (c.open) {
            EXPECT_FALSE(win->advertButton()->enabled());
            closeIt();
        }
        EXPECT_FALSE(queued("noseeds"));
        EXPECT_EQ(tickets(), 0);
    }
}

// Outcomes in odd orders send the seeds once.
TEST_F(NoSeeds, OddOutcomeOrdersSendSeedsOnce) {
    auto hand = std::make_shared<rewardtest::HandAdverts>();
    win->setAdverts(hand);
    openIt();
    tap(*win->advertButton()->ground);
    ASSERT_EQ(hand->shows.size(), 1u);
    EXPECT_EQ(hand->shows[0].placement, "quest complete");
    hand->fail();
    hand->succeed();  // a late full playback
    hand->succeed();
    EXPECT_EQ(sent(), 3);
    EXPECT_FALSE(win->isOpen());
    settings().erase("time_to_ads_seeds");
    hand->shows.clear();
    openIt();
    tap(*win->advertButton()->ground);
    hand->succeed();
    hand->succeed();
    EXPECT_EQ(sent(), 3);
}

// The close control fades in after 3 s; the dimmer closes the window only after the pop-in;
// the rubies button closes it and opens the shop's booster tab.
TEST_F(NoSeeds, ClosingControls) {
    ql::R().watchdog->appendStart(ql::controlwidget::entry("noseeds"));
    ASSERT_TRUE(win->isOpen());
    EXPECT_DOUBLE_EQ(win->closeControl()->alpha, 0);
    tapDimmer(*win);  // during the pop-in
    EXPECT_TRUE(win->isOpen());
    engine->runFor(3500);
    EXPECT_DOUBLE_EQ(win->closeControl()->alpha, 1);
    tapDimmer(*win);
    EXPECT_FALSE(win->isOpen());

    engine->runFor(2100);
    if (auto shop = ql::R().controlwidget->get<ql::wgt_shop>("store")) shop->showWidget(1);
    openIt();
    tap(*win->rubiesButton()->ground);
    EXPECT_FALSE(win->isOpen());
    // The HUD turned the real shop to its booster tab.
    auto shop = ql::R().controlwidget->get<ql::wgt_shop>("store");
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->current_open, "booster");
    EXPECT_EQ(sent(), 0);
}

TEST_F(NoSeeds, Picture) {
    setTickets(1);
    settings()["time_to_ads_seeds"] = now() - 600;
    openIt();
    engine->runFor(3500);
    picture("no_seeds.png");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "noseeds"), "");
}
