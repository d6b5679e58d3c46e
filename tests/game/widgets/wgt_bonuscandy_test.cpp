#include "game/widgets/wgt_bonuscandy.h"

#include "game/bobsreward.h"
#include "game/controlbooster.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/globdata.h"
#include "support/layout_audit.h"
#include "support/reward_fixture.h"

namespace {

class OfflineCandies : public rewardtest::RewardBed {
protected:
    void SetUp() override {
        rewardtest::RewardBed::SetUp();
        win = ql::R().controlwidget->get<ql::wgt_bonuscandy>("bonuscandy");
        ASSERT_TRUE(win);
        win->setAdverts(ads);
        setTickets(0);
        ql::currencyconvertor::setnumber(ql::R().controlmoney->candybobs, "0");
        settings()["candy_for_lack_of"] = "500";
    }
    void TearDown() override {
        win.reset();
        rewardtest::RewardBed::TearDown();
    }
    void openIt() {
        ql::R().watchdog->appendEnd(ql::controlwidget::entry("bonussun"));
        ASSERT_TRUE(win->isOpen());
        engine->runFor(600);
    }
    // Collects and lets the candies land.
    void collect() {
        tap(*win->collectButton()->ground);
        EXPECT_FALSE(win->isOpen());
        engine->runFor(2500);
    }
    std::string pool() { return settings()["candy_for_lack_of"].get<std::string>(); }

    std::shared_ptr<ql::wgt_bonuscandy> win;
    std::shared_ptr<rewardtest::HandAdverts> ads = std::make_shared<rewardtest::HandAdverts>();
};

}  // namespace

// An advert that plays to its end doubles once, whatever else its outcomes do; the collect pays
// the doubled amount whole, the pool empties as the candies land, the minute income starts.
TEST_F(OfflineCandies, AdvertDoublesOnceAndTheCollectPaysItWhole) {
    openIt();
    EXPECT_FALSE(win->ticketButton()) << "no ticket held";
    EXPECT_EQ(win->frameHeight(), 780);
    EXPECT_EQ(win->amount(), "500");
    tap(*win->advertButton()->ground);
    EXPECT_EQ(ads->shows.size(), 1u);
    EXPECT_EQ(ads->shows[0].kind, "reward");
    EXPECT_EQ(ads->shows[0].placement, "Udvoenie bobov");
    EXPECT_FALSE(win->advertButton()->enabled());
    ads->succeed();
    ads->succeed();  // a late second report
    ads->fail();
    EXPECT_EQ(win->amount(), "1000");
    EXPECT_TRUE(win->isOpen()) << "the window stays open after doubling";
    engine->runFor(1000);  // the count-up
    ASSERT_EQ(win->labels().size(), 5u);
    EXPECT_TRUE(win->labels().back()->isVisible);
    EXPECT_EQ(pool(), "500") << "nothing is taken before the candies land";
    collect();
    EXPECT_EQ(candies(), "1000");
    EXPECT_EQ(pool(), "0");
    EXPECT_FALSE(queued("bonussun"));
    EXPECT_TRUE(ql::R().bobsreward->timerGetCandyToMin) << "the forest's minute income runs";
}

// A ticket doubles at once and costs one; the advert can no longer be used in this opening.
TEST_F(OfflineCandies, TicketDoublesAndCostsOne) {
    setTickets(2);
    openIt();
    ASSERT_TRUE(win->ticketButton());
    EXPECT_EQ(win->frameHeight(), 900);
    tap(*win->ticketButton()->ground);
    EXPECT_EQ(item("skipads"), 1);
    EXPECT_EQ(win->amount(), "1000");
    EXPECT_FALSE(win->advertButton()->enabled());
    EXPECT_FALSE(win->ticketButton()->enabled());
    tap(*win->ticketButton()->ground);
    tap(*win->advertButton()->ground);
    EXPECT_EQ(item("skipads"), 1);
    EXPECT_EQ(ads->shows.size(), 0u);
    collect();
    EXPECT_EQ(candies(), "1000");
}

// A failed advert doubles nothing, and a full playback reported after it (the player watched
// it) doubles once; with no advert loaded the button stays off.
TEST_F(OfflineCandies, AFailureDoublesNothingAndALateFullPlaybackDoublesOnce) {
    openIt();
    tap(*win->advertButton()->ground);
    ads->fail();
    EXPECT_EQ(win->amount(), "500");
    ads->succeed();
    ads->succeed();
    EXPECT_EQ(win->amount(), "1000");
    EXPECT_FALSE(win->advertButton()->enabled());
    collect();
    EXPECT_EQ(candies(), "1000");

    ads->loaded = false;
    settings()["candy_for_lack_of"] = "40";
    openIt();
    EXPECT_FALSE(win->advertButton()->enabled());
    tap(*win->advertButton()->ground);
    EXPECT_EQ(ads->shows.size(), 1u);
    collect();
    EXPECT_EQ(candies(), "1040");
}

// The x2 candy booster doubles what is shown and paid; an advert then doubles that again.
TEST_F(OfflineCandies, TheCandyBoosterAndAnAdvertMakeFourTimes) {
    ql::R().controlbooster->booster_x2 = 1;
    openIt();
    EXPECT_EQ(win->amount(), "1000");
    tap(*win->advertButton()->ground);
    ads->succeed();
    tap(*win->collectButton()->ground);  // during the count-up
    engine->runFor(2500);
    EXPECT_EQ(candies(), "2000");
    EXPECT_EQ(pool(), "0");
    ql::R().controlbooster->booster_x2.reset();
}

TEST_F(OfflineCandies, Picture) {
    setTickets(1);
    settings()["candy_for_lack_of"] = "123456";
    openIt();
    engine->runFor(1500);
    picture("offline_candies.png");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "bonussun"), "");
}
