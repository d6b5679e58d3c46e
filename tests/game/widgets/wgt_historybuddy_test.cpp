// The buddy profile window: the income and price by level, the level-up for candies or rubies,
// the candy button's look, the idles of the picture and the way back.
#include "game/widgets/wgt_historybuddy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "support/shop_fixture.h"

using namespace ql;
using json = nlohmann::json;
using cc = currencyconvertor;

namespace {

class Profile : public shoptest::ShopFixture {
protected:
    std::shared_ptr<wgt_historybuddy> profile() const {
        return R().controlwidget->get<wgt_historybuddy>("historybuddy");
    }
    void open(const std::string& kind) {
        R().watchdog->appendStart(controlwidget::entry("history", {{"name", kind}}));
        ASSERT_TRUE(profile()->isOpen());
    }
    std::string base(const std::string& kind) {
        return R().constdata->findPokType(kind)->candy_to_min;
    }
};

TEST_F(Profile, AKindWithoutAStoredLevelShowsLevelOneAndItsBaseIncome) {
    build();
    eng::ScopedLogCapture log;
    open("pok2");
    frames(200);
    // The buddy wears nothing: no cloth slot asks the sheets for a picture.
    for (const char* slot : {"glasses", "hat_1", "hat_2"})
        EXPECT_FALSE(log.contains(std::string("Error creating image: ") + slot)) << slot;
    auto p = profile();
    EXPECT_EQ(p->level(), 1);
    EXPECT_EQ(p->levelText()->text(), "1");
    EXPECT_EQ(p->income(), base("pok2"));
    EXPECT_EQ(p->candyPrice().full, cc::mult_str_to_str(base("pok2"), "12000"));
    EXPECT_EQ(p->incomeText()->text(), cc::createShort(base("pok2")));
    EXPECT_EQ(p->rubyButton()->price->text(), "100");
    EXPECT_TRUE(p->picture());
}

TEST_F(Profile, EachLevelUpDoublesTheIncomeAndTheCandyPrice) {
    inv().setItemValue("candys", "100000000000");
    build();
    open("pok1");  // stored at level 3
    auto p = profile();
    const std::string b3 = cc::mult_str_to_str(cc::mult_str_to_str(base("pok1"), "2"), "2");
    ASSERT_EQ(p->level(), 3);
    ASSERT_EQ(p->income(), b3);
    struct Step {
        bool ruby;
    };
    std::string income = b3;
    int level = 3;
    for (const Step s : {Step{false}, Step{true}, Step{false}}) {
        const std::string candies = money().candybobs.full;
        const long long rubies = money().rubies;
        const std::string price = p->candyPrice().full;
        ASSERT_TRUE(s.ruby ? p->buyForRuby() : p->buyForCandy());
        income = cc::mult_str_to_str(income, "2");
        ++level;
        EXPECT_EQ(R().constdata->getLevelEgg("pok1"), level);
        EXPECT_EQ(p->level(), level);
        EXPECT_EQ(p->income(), income);
        EXPECT_EQ(p->candyPrice().full, cc::mult_str_to_str(income, "12000"));
        EXPECT_EQ(p->increaseText()->text(), cc::createShort(income));
        EXPECT_EQ(p->rubyButton()->price->text(), "100");
        if (s.ruby) {
            EXPECT_EQ(money().rubies, rubies - 100);
            EXPECT_EQ(money().candybobs.full, candies);
        } else {
            EXPECT_EQ(money().candybobs.full, cc::subtract_str_str(candies, price));
            EXPECT_EQ(money().rubies, rubies);
        }
    }
    // The shop's eggs tab shows the new level.
    EXPECT_EQ(shop()->eggsPanel->cellOf("egg_1a")->badge->text(), std::to_string(level));
}

TEST_F(Profile, ARubyLevelUpCanLeaveTheCandyButtonMutedAndShortBalancesChangeNothing) {
    build();
    // Candies that cover the first price but not the doubled one.
    money().sub_bobs(money().candybobs.full);
    money().add_bobs(cc::mult_str_to_str(base("pok2"), "12000"));
    open("pok2");
    auto p = profile();
    ASSERT_TRUE(p->candyActive());
    ASSERT_TRUE(p->buyForRuby());
    EXPECT_FALSE(p->candyActive());
    EXPECT_NEAR(p->candyButton()->price->alpha, 0.6, 1e-9);
    const std::string candies = money().candybobs.full;
    EXPECT_FALSE(p->buyForCandy());
    EXPECT_EQ(money().candybobs.full, candies);
    money().sub_rubies(money().rubies - 99);
    EXPECT_FALSE(p->buyForRuby());
    EXPECT_EQ(money().rubies, 99);
    EXPECT_EQ(p->level(), 2);
}

TEST_F(Profile, TheRarerIdlesComeOnlyOnceTheCounterRunsOut) {
    build();
    // The game's own generator, seeded so the run is repeatable.
    ql::rng().seed(7);
    open("pok1");
    auto p = profile();
    ASSERT_EQ(p->idle(), "idle_5");
    ASSERT_GE(p->idleCounter(), 8);
    ASSERT_LE(p->idleCounter(), 16);
    // Down to below zero only idle_1 and idle_3 are drawn, each lowering the counter.
    for (int c = p->idleCounter() - 1; c >= -1; --c) {
        p->nextIdle();
        EXPECT_TRUE(p->idle() == "idle_1" || p->idle() == "idle_3") << p->idle();
        EXPECT_EQ(p->idleCounter(), c);
    }
    // Below zero all four: the common ones lower it on, a rare one sets it anew.
    bool rare = false;
    for (int i = 0; i < 200 && !rare; ++i) {
        const int before = p->idleCounter();
        p->nextIdle();
        rare = p->idle() == "idle_4" || p->idle() == "idle_5";
        if (!rare) {
            EXPECT_EQ(p->idleCounter(), before - 1);
        }
    }
    ASSERT_TRUE(rare);
    EXPECT_GE(p->idleCounter(), 8);
    EXPECT_LE(p->idleCounter(), 16);
}

TEST_F(Profile, ClosingDeletesItsEntryAndQueuesTheWindowItCameFrom) {
    build();
    int shown = 0;
    R().watchdog->appendStart({"history", [&] { profile()->show("pok1", [&] { ++shown; }); }});
    ASSERT_TRUE(profile()->isOpen());
    frames(600);
    e.injectTouch(eng::TouchPhase::Began, 1, 5, 5);  // the dimmer
    e.injectTouch(eng::TouchPhase::Ended, 1, 5, 5);
    EXPECT_FALSE(profile()->isOpen());
    EXPECT_EQ(queueIds(), std::vector<std::string>{"shop"});
    EXPECT_EQ(shown, 1);
}

}  // namespace
