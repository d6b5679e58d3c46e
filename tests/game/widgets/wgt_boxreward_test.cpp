#include "game/widgets/wgt_boxreward.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/currencyconvertor.h"
#include "game/globdata.h"
#include "support/controltutorial_fake.h"
#include "support/layout_audit.h"
#include "support/reward_fixture.h"

namespace {

using Plan = eng::ScriptedAdverts::Plan;

class BoxReward : public rewardtest::RewardBed {
public:
    void SetUp() override {
        RewardBed::SetUp();
        win = ql::R().controlwidget->get<ql::wgt_boxreward>("boxreward");
        ASSERT_TRUE(win);
        ql::R().controltutorial = tutor;
        trainComplete(true);
    }
    void trainComplete(bool done) { ql::R().GD->settings["training"]["trainComplete"] = done; }
    void offer(const std::string& type = "drag_wgt_candy", const std::string& value = "250000") {
        ql::boxRewardParams rec;
        rec.type = type;
        rec.value = value;
        rec.complet = [this] { calls.push_back("complet"); };
        rec.error = [this] { calls.push_back("error"); };
        rec.cancel = [this] { calls.push_back("cancel"); };
        ql::widgetEntry e;
        e.id = "boxrew";
        e.void_ = [this, rec] { win->showBoxReward(rec); };
        openEntry(e);
        ASSERT_TRUE(win->isOpen());
    }
    std::shared_ptr<ql::wgt_boxreward> win;
    std::vector<std::string> calls;
    std::shared_ptr<testsupport::ControltutorialFake> tutor =
        std::make_shared<testsupport::ControltutorialFake>();
    std::vector<std::string>& tutorial = tutor->calls;
};

}  // namespace

// The gift box finds the window under its registry key.
TEST_F(BoxReward, TheBoxFindsTheWindow) {
    EXPECT_TRUE(ql::R().controlwidget->get<ql::boxRewardWindow>("boxreward"));
}

// Each way out closes the window once, calls exactly one callback of the record and tells the
// tutorial once; a video that comes on screen after the time-out pays nothing more.
TEST_F(BoxReward, EachWayOutCallsExactlyOneCallback) {
    struct Case {
        const char* name;
        int tickets;
        std::function<void(BoxReward&)> act;
        const char* call;
    };
    const std::vector<Case> cases = {
        {"advert played to its end", 0, [](BoxReward& t) { t.tap(*t.win->advertButton()->ground); },
         "complet"},
        {"advert failed to display", 0,
         [](BoxReward& t) {
             t.scripted().plan(Plan::Fail);
             t.tap(*t.win->advertButton()->ground);
         },
         "error"},
        {"advert played after the time-out", 0,
         [](BoxReward& t) {
             t.scripted().plan(Plan::PlayLate, 12000);
             t.tap(*t.win->advertButton()->ground);
         },
         "error"},
        {"no advert loaded any more at the tap", 0,
         [](BoxReward& t) {
             auto hand = std::make_shared<rewardtest::HandAdverts>();
             hand->loaded = false;
             t.win->setAdverts(hand);
             t.tap(*t.win->advertButton()->ground);
             t.win->setAdverts(nullptr);
         },
         "error"},
        {"refused", 0, [](BoxReward& t) { t.tap(*t.win->cancelButton()->ground); }, "cancel"},
        {"ticket", 1, [](BoxReward& t) { t.tap(*t.win->ticketButton()->ground); }, "complet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        tutorial.clear();
        setTickets(c.tickets);
        engine->runFor(3000);  // the next video loads; the queue's pause ends
        offer();
        c.act(*this);
        engine->runFor(25000);
        EXPECT_FALSE(win->isOpen());
        EXPECT_FALSE(queued("boxrew"));
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
        EXPECT_EQ(tutorial,
                  (std::vector<std::string>{"tutorial openBoxMenu", "tutorial closeBoxMenu"}));
        EXPECT_EQ(tickets(), 0);
    }
}

// An advert closed before its end gives nothing and leaves the window open with its advert
// button disabled; refusing still works. Odd outcome orders call back once.
TEST_F(BoxReward, EarlyCloseAndOddOrders) {
    offer();
    scripted().plan(Plan::CloseEarly);
    tap(*win->advertButton()->ground);
    engine->runFor(5000);
    EXPECT_TRUE(win->isOpen());
    EXPECT_FALSE(win->advertButton()->enabled());
    EXPECT_TRUE(calls.empty());
    tap(*win->cancelButton()->ground);
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});

    auto hand = std::make_shared<rewardtest::HandAdverts>();
    win->setAdverts(hand);
    calls.clear();
    engine->runFor(2100);
    offer();
    tap(*win->advertButton()->ground);
    ASSERT_EQ(hand->shows.size(), 1u);
    EXPECT_EQ(hand->shows[0].placement, "Udvoenie bobov chest");
    hand->succeed();
    hand->fail();
    hand->succeed();
    EXPECT_EQ(calls, std::vector<std::string>{"complet"});
    EXPECT_EQ(std::count(tutorial.begin(), tutorial.end(), "tutorial closeBoxMenu"), 2);
}

// Without a loaded advert the advert button is disabled from the start and ignores taps.
TEST_F(BoxReward, NoAdvertLoadedDisablesTheButton) {
    auto hand = std::make_shared<rewardtest::HandAdverts>();
    hand->loaded = false;
    win->setAdverts(hand);
    offer();
    EXPECT_FALSE(win->advertButton()->enabled());
    tap(*win->advertButton()->ground);
    EXPECT_TRUE(win->isOpen());
    EXPECT_TRUE(hand->shows.empty());
    EXPECT_TRUE(calls.empty());
}

// In the tutorial with a ticket the ticket is the only way on; without a ticket refusing works.
TEST_F(BoxReward, TutorialWithATicketAllowsOnlyTheTicket) {
    trainComplete(false);
    setTickets(1);
    offer();
    ASSERT_TRUE(win->ticketButton());
    EXPECT_FALSE(win->cancelButton()->enabled());
    tap(*win->cancelButton()->ground);
    EXPECT_TRUE(win->isOpen());
    EXPECT_TRUE(calls.empty());
    tap(*win->ticketButton()->ground);
    EXPECT_EQ(calls, std::vector<std::string>{"complet"});
    EXPECT_EQ(tickets(), 0);

    engine->runFor(2100);
    offer();
    EXPECT_FALSE(win->ticketButton());
    EXPECT_TRUE(win->cancelButton()->enabled());
    tap(*win->cancelButton()->ground);
    EXPECT_EQ(calls, (std::vector<std::string>{"complet", "cancel"}));
}

// Candies are shown in their short form under the candy picture; rubies as the number.
TEST_F(BoxReward, ShownValueByType) {
    struct Case {
        std::string type, value, shown, picture;
    };
    for (const Case& c : {Case{"drag_wgt_candy", "123456789",
                               ql::currencyconvertor::createShort("123456789"), "bobsiconbig"},
                          Case{"rubies", "5", "5", "rubyiconbig"}}) {
        offer(c.type, c.value);
        EXPECT_EQ(win->valueText()->text(), c.shown);
        EXPECT_EQ(win->rewardPicture(), c.picture);
        tap(*win->cancelButton()->ground);
        engine->runFor(2100);
    }
    EXPECT_NE(ql::currencyconvertor::createShort("123456789"), "123456789");
}

TEST_F(BoxReward, Picture) {
    setTickets(1);
    offer();
    engine->runFor(1500);
    picture("box_reward.png");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "boxrew"), "");
}
