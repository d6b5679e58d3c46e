#include "game/widgets/wgt_boosterads.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/controlslots.h"
#include "game/globdata.h"
#include "game/modules.h"
#include "support/layout_audit.h"
#include "support/reward_fixture.h"

namespace {

using Plan = eng::ScriptedAdverts::Plan;

class FreeBooster : public rewardtest::RewardBed {
public:
    void SetUp() override {
        RewardBed::SetUp();
        win = ql::R().controlwidget->get<ql::wgt_boosterads>("boosterads");
        ASSERT_TRUE(win);
        // The grant is the bus's "booster" signal: recorded here, then handed to the real slot.
        auto& bus = *ql::R().controlslots;
        ql::controlslots::Callback real;
        for (const auto& slot : bus.list)
            if (slot.signal == "booster") real = slot.callback;
        bus.append("booster", [this, real](const ql::SignalEvent& e) {
            grants.emplace_back(e.params.value("product", std::string()),
                                e.params.value("hour", 0.0));
            if (real) real(e);
        });
        offerStamp = engine->clock().now() - 27000;
        settings()["time_booster_ads"] = offerStamp;
    }
    void offer(const std::string& name = "booster1") {
        openEntry(ql::controlwidget::entry("booster_ads", {{"name", name}}));
    }
    std::shared_ptr<ql::wgt_boosterads> win;
    std::vector<std::pair<std::string, double>> grants;
    std::int64_t offerStamp = 0;
};

}  // namespace

// Every way out of the window: what it grants, whether it closes, and what it leaves in
// `time_booster_ads` (the tap time only when an advert was started).
TEST_F(FreeBooster, EachWayOutGrantsAsItShould) {
    struct Case {
        const char* name;
        std::function<void(FreeBooster&)> act;
        int grants;
        bool stampAtTap;
    };
    const std::vector<Case> cases = {
        {"advert played to its end", [](FreeBooster& t) { t.tap(*t.win->advertButton()->ground); },
         1, true},
        {"advert failed to display",
         [](FreeBooster& t) {
             t.scripted().plan(Plan::Fail);
             t.tap(*t.win->advertButton()->ground);
         },
         0, true},
        {"advert played late, after the time-out",
         [](FreeBooster& t) {
             t.scripted().plan(Plan::PlayLate, 12000);
             t.tap(*t.win->advertButton()->ground);
         },
         0, true},
        {"no advert loaded at the tap",
         [](FreeBooster& t) {
             auto hand = std::make_shared<rewardtest::HandAdverts>();
             hand->loaded = false;
             t.win->setAdverts(hand);
             t.tap(*t.win->advertButton()->ground);
             t.win->setAdverts(nullptr);
         },
         0, false},
        {"refused", [](FreeBooster& t) { t.tap(*t.win->cancelButton()->ground); }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grants.clear();
        settings()["time_booster_ads"] = offerStamp;
        engine->runFor(3000);  // the next video loads; the queue's pause ends
        offer();
        ASSERT_TRUE(win->isOpen());
        const auto tapTime = engine->clock().now();
        c.act(*this);
        engine->runFor(25000);
        EXPECT_FALSE(win->isOpen());
        EXPECT_FALSE(queued("booster_ads"));
        ASSERT_EQ(grants.size(), std::size_t(c.grants));
        if (c.grants) {
            EXPECT_EQ(grants[0].first, "booster_x2");
            EXPECT_DOUBLE_EQ(grants[0].second, 0.25);
        }
        EXPECT_EQ(settings()["time_booster_ads"], c.stampAtTap ? tapTime : offerStamp);
    }
}

// A ticket grants without an advert, leaves the offer's time, and spends exactly one ticket.
TEST_F(FreeBooster, TicketGrantsWithoutAnAdvert) {
    setTickets(2);
    offer("booster4");
    ASSERT_TRUE(win->ticketButton());
    EXPECT_DOUBLE_EQ(win->frameHeight(), 900);
    tap(*win->ticketButton()->ground);
    EXPECT_FALSE(win->isOpen());
    EXPECT_EQ(tickets(), 1);
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].first, "superfinder");
    EXPECT_EQ(settings()["time_booster_ads"], offerStamp);
    EXPECT_TRUE(scripted().shows().empty());
}

// Outcomes the real service never sends together still grant once and close once.
TEST_F(FreeBooster, OddOutcomeOrdersGrantOnce) {
    auto hand = std::make_shared<rewardtest::HandAdverts>();
    win->setAdverts(hand);
    offer("booster3");
    tap(*win->advertButton()->ground);
    ASSERT_EQ(hand->shows.size(), 1u);
    EXPECT_EQ(hand->shows[0].placement, "adsfrombooster");
    hand->succeed();
    hand->succeed();
    hand->fail();
    EXPECT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].first, "autopovar");
    EXPECT_FALSE(win->isOpen());
}

// The real grant reaches the booster controller: a running x2 booster is extended by 900 s.
TEST_F(FreeBooster, GrantExtendsARunningBooster) {
    ql::R().controlslots->call("booster", {{"product", "booster_x2"}, {"hour", 1}});
    auto endOf = [] {
        const auto* v = ql::R().inventory->getItemValue("booster_x2");
        return v && v->is_object() ? v->value("sec", 0.0) : 0.0;
    };
    const double end = endOf();
    ASSERT_GT(end, 0);
    offer();
    tap(*win->advertButton()->ground);
    engine->runFor(5000);
    EXPECT_DOUBLE_EQ(endOf(), end + 900);
}

// An offer of an unknown row shows nothing and does not hold the queue.
TEST_F(FreeBooster, UnknownBoosterShowsNothing) {
    offer("no_such_booster");
    EXPECT_FALSE(win->isOpen());
    EXPECT_FALSE(queued("booster_ads"));
    EXPECT_TRUE(log.contains("no booster row"));
}

TEST_F(FreeBooster, Picture) {
    setTickets(1);
    offer();
    engine->runFor(1500);
    picture("free_booster.png");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "booster_ads"), "");
}

// The economy module's offer opens this window from its queue entry.
TEST_F(FreeBooster, TheOfferOpensTheWindow) {
    ql::R().inventory->setItemValue("egg_2a", true);
    for (int i = 0; i < 50 && !queued("booster_ads"); ++i) {
        settings().erase("time_booster_ads");
        ql::R().modules->show_window_ads_booster();  // drawing "growthtree" makes no offer
    }
    ASSERT_TRUE(queued("booster_ads"));
    engine->runFor(600);
    EXPECT_TRUE(win->isOpen());
}
