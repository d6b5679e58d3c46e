// The chest window: the counter-driven roll, the grant at the tap (paid once across a kill), a
// paid chest kept pending in the save, the ruby, advert and ticket options and the ways out.
#include "game/widgets/wgt_questreward.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "game/adsapi.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "support/controltutorial_fake.h"
#include "support/layout_audit.h"
#include "support/missions_fake.h"
#include "support/png_reader.h"
#include "support/shop_fixture.h"
#include "support/testdir.h"

using namespace ql;
using json = nlohmann::json;
using Phase = wgt_questreward::Phase;

namespace {

class Chests : public shoptest::ShopFixture {
protected:
    void SetUp() override {
        ShopFixture::SetUp();
        settings()["params_reward_box"] = {{"append_ruby", {{"cur", 2}, {"max", 2}}}};
    }
    // The registry with the shop, the chest window and the advert module, started, over the
    // device's scripted advert service (which records the shows asked for).
    void buildChests() {
        build();
        R().randomDraw = [this](int lo, int hi) { return highRolls ? hi : lo; };
        R().controltutorial = tutor;
        R().missions = goals;
        R().device = &e.device();
        R().adsapi = ads;
        ads->onEvent({.type = eng::AdEvent::Started});
        loaded(advertLoaded);
        // A spent ticket is the booster signal "use_booster".
        R().controlslots->append("use_booster", [this](const SignalEvent& s) {
            EXPECT_EQ(s.params, (json{{"product", "skipads"}, {"count", 1}}));
            ++ticketsUsed;
        });
    }
    std::shared_ptr<wgt_questreward> chest() const {
        return R().controlwidget->get<wgt_questreward>("questreward");
    }
    // Queued as its openers queue it; the chests become tappable once "01_in" has played.
    void openChests(const std::string& id = "rewardquest") {
        queueChestWindow(id);
        ASSERT_TRUE(chest()->isOpen());
        frames(700);
        ASSERT_EQ(chest()->phase(), Phase::Choosing);
    }
    // After a tap: the opening animation, its event "button" and the stretch for the options.
    void untilOffer() {
        frames(1200);
        ASSERT_EQ(chest()->phase(), Phase::Offer);
    }
    bool pending() { return settings().value("showboxreward", false); }
    json box() { return settings()["params_reward_box"]; }
    json counter(int cur, int max) { return {{"cur", cur}, {"max", max}}; }

    bool highRolls = false, advertLoaded = false;
    int ticketsUsed = 0;
    // The skip-ads tickets held.
    void tickets(double n) { inv().setItemValue("skipads", n); }
    std::shared_ptr<testsupport::ControltutorialFake> tutor =
        std::make_shared<testsupport::ControltutorialFake>();
    std::shared_ptr<testsupport::MissionsFake> goals =
        std::make_shared<testsupport::MissionsFake>();
    const std::vector<std::string>& tutorial = tutor->calls;
    const std::vector<std::string>& missions = goals->calls;
    std::shared_ptr<adsapi> ads = std::make_shared<adsapi>();
    // Whether the advert module holds a loaded rewarded advert.
    void loaded(bool yes) const { ads->is_loaded["reward"] = yes; }
    // The placements of the rewarded adverts the service was asked to show.
    std::vector<std::string> adverts() {
        std::vector<std::string> out;
        for (const auto& s : e.device().scriptedAdverts()->shows())
            if (s.starts_with("rewardedVideo ")) out.push_back(s.substr(14));
        return out;
    }
    // The advert on screen plays to its end and closes, as the service reports it.
    void watched() {
        for (auto type :
             {eng::AdEvent::PlaybackBegan, eng::AdEvent::PlaybackEnded, eng::AdEvent::Closed})
            ads->onEvent({.type = type});
    }
};

TEST_F(Chests, TheRollFollowsItsCounters) {
    buildChests();
    auto w = chest();
    constdata& cd = *R().constdata;
    struct Case {
        const char* what;
        json before;
        chestReward reward;
        json after;
    };
    const std::string sixtyPercent =
        currencyconvertor::mult_str_to_num(*cd.getHybridReward(), 60 * 0.01);
    const std::vector<Case> cases = {
        {"the first roll ever pays 5 rubies",
         {{"append_ruby", counter(2, 2)}},
         {"crystal", "5"},
         {{"dress", counter(1, 9)}, {"food", counter(1, 11)}, {"append_ruby", counter(1, 5)}}},
        {"a paying dress leaves the others un-advanced",
         {{"dress", counter(8, 9)}, {"food", counter(1, 11)}, {"append_ruby", counter(1, 5)}},
         {"cloth", "cloth_1"},
         {{"dress", counter(1, 7)}, {"food", counter(1, 13)}, {"append_ruby", counter(1, 7)}}},
        {"nothing due pays candies",
         {{"dress", counter(1, 9)}, {"food", counter(1, 11)}, {"append_ruby", counter(1, 5)}},
         {"sun", sixtyPercent},
         {{"dress", counter(2, 9)}, {"food", counter(2, 11)}, {"append_ruby", counter(2, 5)}}},
        {"an unreadable counter starts again",
         {{"dress", "eight"}, {"food", counter(1, 11)}, {"append_ruby", {{"cur", "x"}}}},
         {"sun", sixtyPercent},
         {{"dress", counter(1, 7)}, {"food", counter(2, 11)}, {"append_ruby", counter(1, 5)}}},
    };
    for (const Case& c : cases) {
        settings()["params_reward_box"] = c.before;
        EXPECT_EQ(w->rewardRandom(), c.reward) << c.what;
        EXPECT_EQ(box(), c.after) << c.what;
    }
    // Every cloth of the owned kinds owned: the due dress resets, delays the others and the roll
    // goes on to the food, which is due once delayed.
    for (int i = 1; i <= 6; ++i) inv().setItemValue("cloth_" + std::to_string(i), true);
    settings()["params_reward_box"] = {
        {"dress", counter(8, 9)}, {"food", counter(13, 12)}, {"append_ruby", counter(1, 5)}};
    EXPECT_EQ(w->rewardRandom(), (chestReward{"food", "food_1"}));
    EXPECT_EQ(box()["dress"], counter(1, 9));
    EXPECT_EQ(box()["food"], counter(1, 9));
    EXPECT_EQ(box()["append_ruby"], counter(1, 9));
    // An owned food is never rolled.
    inv().setItemValue("food_1", true);
    settings()["params_reward_box"] = {
        {"dress", counter(1, 9)}, {"food", counter(10, 11)}, {"append_ruby", counter(1, 5)}};
    const chestReward r = w->rewardRandom();
    EXPECT_NE(r, (chestReward{"food", "food_1"}));
    EXPECT_TRUE(r.type != "food" || !cd.owned(r.value)) << r.value;
}

TEST_F(Chests, AChestPaysAtTheTapOnceAcrossAKill) {
    buildChests();
    const long long rubies = money().rubies;
    openChests();
    EXPECT_TRUE(pending());
    ASSERT_TRUE(chest()->tapChest(2));
    // Paid, counted and no longer pending at the tap itself.
    EXPECT_EQ(money().rubies, rubies + 5);
    // The rubies count towards their mission as they are credited, then the chest's own.
    EXPECT_EQ(missions, (std::vector<std::string>{R"(mission {"count":5,"id":"give_ruby"})",
                                                  R"(mission {"count":1,"id":"open_giftbox"})"}));
    EXPECT_FALSE(pending());
    EXPECT_FALSE(chest()->tapChest(2));
    // Killed right after the tap, once the save is written: the next start finds the reward and
    // no chest window to show again.
    shop()->copyBalances();
    ASSERT_TRUE(inv().saveItems());
    ASSERT_TRUE(R().GD->save());
    inventory invAfter(dir, "salt");
    invAfter.setup();
    globdata after(dir, invAfter);
    after.load();
    EXPECT_EQ(tolerant::number(invAfter.getItemValue("rubies"), 0), double(rubies + 5));
    EXPECT_FALSE(after.settings.value("showboxreward", true));
    // The opening animation only shows what was given.
    untilOffer();
    EXPECT_EQ(money().rubies, rubies + 5);
    EXPECT_EQ(missions.size(), 2u);
    EXPECT_EQ(chest()->chests()[1].icon->name, "reward_crystal");
}

TEST_F(Chests, APaidChestWaitsInTheSaveAndEachOptionCostsItsPrice) {
    struct Step {
        const char* option;  // "rubies", "ticket", "advert"
        long long cost;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        double tickets;
    };
    for (const Case& c : {Case{"rubies twice", {{"rubies", 2}, {"rubies", 5}}, 0},
                          Case{"a ticket, then rubies", {{"ticket", 0}, {"rubies", 2}}, 3},
                          Case{"an advert, then rubies", {{"advert", 0}, {"rubies", 2}}, 0}}) {
        SCOPED_TRACE(c.what);
        tickets(c.tickets);
        advertLoaded = std::string(c.what).find("advert") != std::string::npos;
        ticketsUsed = 0;
        frames(2100);  // the queue opens the next window 2000 ms after a close
        buildChests();
        openChests();
        ASSERT_TRUE(chest()->tapChest(1));
        int next = 2;
        for (const Step& s : c.steps) {
            untilOffer();
            EXPECT_FALSE(pending());
            const long long before = money().rubies;
            const std::string option = s.option;
            if (option == "rubies") {
                ASSERT_TRUE(chest()->pressRubies());
            } else if (option == "ticket") {
                ASSERT_TRUE(chest()->pressTicket());
            } else {
                ASSERT_TRUE(chest()->pressAdvert());
                EXPECT_EQ(adverts(), std::vector<std::string>{"Vtoroi sunduk"});
                EXPECT_FALSE(pending());  // not yet watched
                watched();
            }
            EXPECT_EQ(money().rubies, before - s.cost);
            // Paid for and not yet opened: a stop here offers it again at the next start.
            EXPECT_TRUE(pending());
            EXPECT_EQ(chest()->phase(), Phase::Entering);
            frames(700);
            const long long beforeTap = money().rubies;
            ASSERT_TRUE(chest()->tapChest(next++));
            EXPECT_FALSE(pending());
            EXPECT_GE(money().rubies, beforeTap);
        }
        EXPECT_EQ(ticketsUsed, c.tickets > 0 ? 1 : 0);
        frames(1200);
        ASSERT_EQ(chest()->phase(), Phase::AllOpen);
        EXPECT_TRUE(chest()->continueButton()->isVisible);
        EXPECT_FALSE(chest()->closeButton()->isVisible);
        chest()->pressClose();  // only the continue button leads out now
        EXPECT_TRUE(chest()->isOpen());
        frames(200);
        const auto b = chest()->continueButton()->contentBounds();
        const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        e.injectTouch(eng::TouchPhase::Began, 1, x, y);
        e.injectTouch(eng::TouchPhase::Ended, 1, x, y);
        EXPECT_FALSE(chest()->isOpen());
        EXPECT_TRUE(queueIds().empty());
    }
}

TEST_F(Chests, OnePerWindowForATicketAndAnAdvertLoadedLateDoesNotCount) {
    tickets(5);
    advertLoaded = false;
    buildChests();
    openChests();
    loaded(true);  // loaded after the opening
    ASSERT_TRUE(chest()->tapChest(3));
    untilOffer();
    ASSERT_TRUE(chest()->ticketOption());
    EXPECT_TRUE(chest()->advertOption().muted);
    EXPECT_FALSE(chest()->pressAdvert());
    EXPECT_TRUE(adverts().empty());
    ASSERT_TRUE(chest()->pressTicket());
    frames(700);
    ASSERT_TRUE(chest()->tapChest(1));
    untilOffer();
    EXPECT_TRUE(chest()->ticketOption()->muted);
    EXPECT_FALSE(chest()->pressTicket());
    EXPECT_EQ(ticketsUsed, 1);
    // With too few rubies the ruby option changes nothing.
    money().sub_rubies(money().rubies - 1);
    EXPECT_FALSE(chest()->pressRubies());
    EXPECT_EQ(money().rubies, 1);
    EXPECT_EQ(chest()->phase(), Phase::Offer);
}

TEST_F(Chests, TheWindowClosesOnlyWhileAnOfferStandsAndDeletesItsOwnId) {
    buildChests();
    openChests("rewardfb");
    ASSERT_EQ(queueIds(), std::vector<std::string>{"rewardfb"});
    // Nothing closes it before the first chest.
    EXPECT_FALSE(chest()->closeButton()->isVisible);
    e.injectTouch(eng::TouchPhase::Began, 1, 5, 5);
    e.injectTouch(eng::TouchPhase::Ended, 1, 5, 5);
    EXPECT_TRUE(chest()->isOpen());
    ASSERT_TRUE(chest()->tapChest(1));
    untilOffer();
    EXPECT_TRUE(chest()->closeButton()->isVisible);
    e.injectTouch(eng::TouchPhase::Began, 1, 5, 5);
    e.injectTouch(eng::TouchPhase::Ended, 1, 5, 5);
    EXPECT_FALSE(chest()->isOpen());
    EXPECT_EQ(tutorial, std::vector<std::string>{"tutorial getreward"});
    EXPECT_TRUE(queueIds().empty());
    EXPECT_FALSE(pending());
}

TEST_F(Chests, PictureOfTheChestsAndTheOffer) {
    tickets(1);
    advertLoaded = true;
    buildChests();
    openChests();
    const auto out = testsupport::freshDir("chest_pictures");
    const auto shot = [&](const char* file) {
        const std::string path = (out / file).string();
        EXPECT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
        return testpng::Png(path);
    };
    auto closed = shot("chests_closed.png");
    ASSERT_TRUE(closed.ok());
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(e, "rewardquest"), "");
    // The player taps the middle chest.
    ASSERT_TRUE(chest()->chests()[1].tapArea);
    const eng::Point at = chest()->chests()[1].tapArea->localToContent(0, 0);
    e.injectTouch(eng::TouchPhase::Began, 1, at.x, at.y);
    e.injectTouch(eng::TouchPhase::Ended, 1, at.x, at.y);
    EXPECT_TRUE(chest()->chests()[1].opened);
    EXPECT_FALSE(chest()->chests()[0].opened);
    untilOffer();
    frames(300);
    auto offer = shot("chests_offer.png");
    ASSERT_TRUE(offer.ok());
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(e, "rewardquest"), "");
    // The options stand inside the stretched window, the advert one green, the ticket orange.
    const auto& scr = e.screen();
    const auto px = [&](const std::shared_ptr<buttonGround>& b) {
        const auto bb = b->contentBounds();
        // Below the caption, inside the border.
        return offer.at(((bb.xMin + bb.xMax) / 2 - scr.screenOriginX) * scr.scale,
                        (bb.yMax - 14 - scr.screenOriginY) * scr.scale);
    };
    const auto advert = px(chest()->advertOption().btn);
    EXPECT_GT(advert[1], advert[0] + 80);
    const auto ticket = px(chest()->ticketOption()->btn);
    EXPECT_GT(ticket[0], ticket[2] + 120);
}

}  // namespace

// Each chest opens where it is drawn: a tap on the left one opens the left one, whichever of the
// three it is, its tap area standing over its own third of the window.
class ChestTap : public Chests, public ::testing::WithParamInterface<int> {};

TEST_P(ChestTap, TheTappedChestIsTheOneThatOpens) {
    const int n = GetParam();
    buildChests();
    openChests();
    auto& e = eng::Engine::current();
    const auto& chests = chest()->chests();
    for (const auto& c : chests) ASSERT_TRUE(c.tapArea);
    const double left = chests[0].tapArea->localToContent(0, 0).x;
    const double middle = chests[1].tapArea->localToContent(0, 0).x;
    const double right = chests[2].tapArea->localToContent(0, 0).x;
    EXPECT_LT(left + 100, middle);
    EXPECT_LT(middle + 100, right);
    EXPECT_NEAR(middle, e.screen().contentWidth / 2, 20);
    const eng::Point at = chests[std::size_t(n - 1)].tapArea->localToContent(0, 0);
    e.injectTouch(eng::TouchPhase::Began, 1, at.x, at.y);
    e.injectTouch(eng::TouchPhase::Ended, 1, at.x, at.y);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(chests[std::size_t(k - 1)].opened, k == n) << k;
    // Once opened and idling with the offer shown, its reward still stands over it, not over
    // another chest.
    untilOffer();
    frames(1500);
    const auto& icon = chests[std::size_t(n - 1)].icon;
    ASSERT_TRUE(icon);
    const auto b = icon->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, at.x, 40);
}

INSTANTIATE_TEST_SUITE_P(EachChest, ChestTap, ::testing::Values(1, 2, 3));
