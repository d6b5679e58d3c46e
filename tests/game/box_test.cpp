#include "game/box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/bobsreward.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/imghelper.h"
#include "game/loaderscreen.h"
#include "game/object_reward.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/spawner.h"
#include "game/stategrid.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "support/core_fixture.h"
#include "support/missions_fake.h"
#include "support/money_fixture.h"

namespace {

using Json = nlohmann::json;

TEST(GiftBoxCandies, ShareOfTheBalanceHeldBetweenHalfAndFullAndAFloor) {
    struct Case {
        std::optional<std::string> hybrid;
        const char* balance;
        bool vip;
        const char* value;
    };
    const Case cases[] = {
        {"10000", "0", false, "60000"},            // share 0: half
        {"10000", "1000000", false, "120000"},     // share above full: full
        {"10000", "30000", false, "72000"},        // share between: share
        {"1000", "0", false, "18000"},             // below the floor
        {"10000", "99999999", true, "168000"},     // a VIP kind: 16.8 times
        {std::nullopt, "500000", false, "18000"},  // no hybrid reward counts as 0
        {"", "0", false, "18000"},
        {"123456789012345678901234", "0", false, "740740734074074073407404"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ql::boxCandies(c.hybrid, c.balance, c.vip), c.value)
            << c.hybrid.value_or("none") << " / " << c.balance;
}

class FakeAdverts : public ql::adsOffers {
public:
    bool loaded = true;
    bool isLoad(const std::string& kind) override { return kind == "reward" && loaded; }
    void addAdsObject(const std::shared_ptr<ql::adsObject>& o) override { objects_.push_back(o); }
    void removeAdsObject(const ql::adsObject* o) override {
        std::erase_if(objects_, [o](const auto& w) { return w.lock().get() == o; });
    }
    void showReward(const std::string&, std::function<void(bool)> done) override { done(loaded); }
    size_t registered() const { return objects_.size(); }
};

class FakeBuddies : public ql::giftBoxBuddies {
public:
    eng::Point at;
    std::vector<std::string> calls;
    eng::Point pointOf(ql::buddy*) override { return at; }
    std::string colorOf(ql::buddy*) override { return "red"; }
    std::shared_ptr<void> hold(ql::buddy*) override { return std::make_shared<int>(1); }
    void pinDancing(ql::buddy*, double x, double y) override {
        calls.push_back("pin " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void release(ql::buddy*) override { calls.push_back("release"); }
};

// A player with no candies or rubies whose newest buddy kind is egg_1b (a hybrid reward of 7200),
// a grid with one box cell, a paused window queue (what is queued stays in it) and the real
// candy and ruby flights.
class GiftBox : public coretest::Core {
protected:
    GiftBox() {
        auto& r = ql::R();
        r.constdata = std::make_shared<ql::constdata>();
        money = testsupport::installMoney({{"candys", "0"}, {"rubies", 0}, {"egg_1b", true}});
        r.ih = ih;
        r.spawner = std::make_shared<ql::Spawner>(
            *ih, ih->collectSheets("res.common", ql::loaderscreen::sources()));
        r.bobsreward = std::make_shared<ql::bobsreward>();
        r.bobsreward->init({}, flights);
        r.object_reward = std::make_shared<ql::object_reward>();
        r.object_reward->init(flights);
        r.stategrid = grid = std::make_shared<ql::stategrid>();
        grid->init_size_grid();
        grid->box_cell = {grid->paramsZone.count_y * 11 + 5};  // column 12, row 5
        r.watchdog = queue = ql::watchdog::load();
        queue->pause();
    }
    void tickets(int n) { ql::R().inventory->setItemValue("skipads", n); }
    // The candies and rubies the box paid, landed or still flying.
    std::string candiesPaid() const {
        return ql::currencyconvertor::amount_str_str(money->candybobs.full, money->candiesInFlight);
    }
    long long rubiesPaid() const { return money->rubies + money->rubiesInFlight; }
    // The candies credited by the first one to land: the box's candies over their pieces.
    std::string firstCandy() {
        for (int i = 0; i < 600 && money->candybobs.full == "0"; ++i) e.runFor(16);
        return money->candybobs.full;
    }
    std::shared_ptr<ql::ImgHelper> ih = std::make_shared<ql::ImgHelper>();
    eng::GroupPtr flights = eng::newGroup(&e.stage());
    std::shared_ptr<ql::controlmoney> money;
    // Opens the queue's head as the queue would; the opener may take its own entry out.
    void openQueued() {
        ASSERT_FALSE(queue->data.empty());
        const auto open = queue->data.front().void_;
        open();
    }
    std::shared_ptr<ql::stategrid> grid;
    std::shared_ptr<ql::watchdog> queue;
    ql::ScopedPlayerEventRecorder events;
    std::shared_ptr<FakeAdverts> adverts = std::make_shared<FakeAdverts>();
    std::shared_ptr<FakeBuddies> buddies = std::make_shared<FakeBuddies>();
    std::shared_ptr<testsupport::MissionsFake> missions =
        std::make_shared<testsupport::MissionsFake>();
    std::vector<std::string> calls;
    std::optional<ql::boxRewardParams> shown;
    struct NotingWindow : ql::widgetModule, ql::boxRewardWindow {
        explicit NotingWindow(std::optional<ql::boxRewardParams>& shown) : shown_(shown) {}
        void open(const std::string&, const nlohmann::json&) override {}
        void showBoxReward(const ql::boxRewardParams& p) override { shown_ = p; }
        std::optional<ql::boxRewardParams>& shown_;
    };
    bool windowInBuild = true;
    ql::MainData main;
    // Any non-null buddy: the fakes never look at it.
    ql::buddy* someBuddy = reinterpret_cast<ql::buddy*>(alignof(std::max_align_t));

    std::shared_ptr<ql::box> make() {
        main.group = eng::newGroup();
        main.sortarray = std::make_shared<ql::sortList>();
        ql::gameSettings()["training"]["numberTrain"] = 9;  // past the tutorial: a 30 s countdown
        ql::R().missions = missions;
        // The window registry: its box reward window notes what it is shown, or is not in the
        // build.
        auto factories = ql::controlwidget::factories();
        ql::controlwidget::factories().clear();
        if (windowInBuild)
            ql::controlwidget::factories()["boxreward"] = [this] {
                return std::make_shared<NotingWindow>(shown);
            };
        ql::R().controlwidget = std::make_shared<ql::controlwidget>();
        ql::R().controlwidget->init({});
        ql::controlwidget::factories() = std::move(factories);
        ql::BoxLinks l;
        l.adverts = adverts;
        l.buddies = buddies;
        return ql::box::init(main, std::move(l));
    }

    // Shown after the first 30 s countdown.
    std::shared_ptr<ql::box> shownBox() {
        auto b = make();
        e.runFor(30000 + 50);
        return b;
    }

    void dropOnIt(ql::box& b) {
        buddies->at = {b.x, b.y - 50};
        ASSERT_TRUE(b.dropObject(someBuddy));
    }
};

TEST_F(GiftBox, ShowsAfterItsCountdownOnlyWithAnAdvertOrATicket) {
    adverts->loaded = false;
    auto b = make();
    e.runFor(30000 + 50);
    EXPECT_FALSE(b->isVisible);
    EXPECT_FALSE(b->checkShowDrag(nullptr));
    e.runFor(10000);
    EXPECT_FALSE(b->isVisible) << "it checks again every 10 s";
    tickets(1);
    e.runFor(10000);
    EXPECT_TRUE(b->isVisible);
    EXPECT_EQ(b->state, "drag_wgt_candy");
    EXPECT_EQ(events.names(), std::vector<std::string>{"game: show rewardvideo box"});
    // On the box cell's point (316, 590); a buddy dropped on it dances 20 left and 40 above it.
    const eng::Point cell = grid->getPosition(12, 5);
    EXPECT_DOUBLE_EQ(b->x, cell.x);
    EXPECT_DOUBLE_EQ(b->y, cell.y);
    EXPECT_DOUBLE_EQ(cell.x, 316);
    EXPECT_DOUBLE_EQ(cell.y, 590);
    EXPECT_EQ(adverts->registered(), 1u);
    EXPECT_TRUE(b->checkShowDrag(nullptr));
}

TEST_F(GiftBox, AnAdvertClosingElsewhereHidesItForTenSeconds) {
    auto b = shownBox();
    ASSERT_TRUE(b->isVisible);
    adverts->rewardedClosed();
    e.runFor(200);
    EXPECT_FALSE(b->isVisible);
    EXPECT_EQ(adverts->registered(), 0u);
    e.runFor(10000);
    EXPECT_TRUE(b->isVisible);
}

TEST_F(GiftBox, OneDropOpensItOnceAndPaysOnce) {
    auto b = shownBox();
    buddies->at = {b->x + 500, b->y};  // outside the box
    EXPECT_FALSE(b->dropObject(someBuddy));
    dropOnIt(*b);
    EXPECT_EQ(buddies->calls, (std::vector<std::string>{"pin 296,550"}));
    EXPECT_FALSE(b->dropObject(someBuddy)) << "the box is in use";
    EXPECT_FALSE(b->checkShowDrag(nullptr));
    // The box left the advert list at the drop: an advert closing now leaves it and its buddy.
    EXPECT_EQ(adverts->registered(), 0u);
    adverts->rewardedClosed();
    e.runFor(3000 + 50);
    EXPECT_TRUE(b->isVisible);
    ASSERT_EQ(queue->data.size(), 1u);
    EXPECT_EQ(queue->data[0].id, "boxrew");
    openQueued();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->value, "43200");  // half of 12 times the hybrid reward
    EXPECT_EQ(shown->type, "drag_wgt_candy");
    shown->complet();
    shown->complet();  // a window calling twice pays nothing more
    shown->error();
    e.runFor(1000 + 50);
    EXPECT_EQ(candiesPaid(), "43200");
    EXPECT_EQ(rubiesPaid(), 5);
    EXPECT_EQ(firstCandy(), "4320") << "in 10 pieces";
    EXPECT_EQ(missions->count("mission {\"count\":1,\"id\":\"open_giftbox\"}"), 1);
    EXPECT_EQ(missions->calls.size(), 1u);
    EXPECT_EQ(buddies->calls, (std::vector<std::string>{"pin 296,550", "release"}));
    EXPECT_EQ(b->animname, "04_open");
    e.runFor(3000 + 200);
    EXPECT_FALSE(b->isVisible);
    e.runFor(150000);
    EXPECT_TRUE(b->isVisible) << "back 150 s after the opening";
}

TEST_F(GiftBox, AFailedAdvertPaysAFifthWithoutRubies) {
    auto b = shownBox();
    dropOnIt(*b);
    e.runFor(3050);
    ASSERT_EQ(queue->data.size(), 1u);
    openQueued();
    shown->error();
    e.runFor(1050);
    // A fifth of 43200 (8640) in 12 pieces, each carrying the truncated share 8640 × 1/12, as
    // every candy flight shares its value.
    EXPECT_EQ(firstCandy(), "719") << "in 12 pieces";
    EXPECT_EQ(candiesPaid(), "8628");
    EXPECT_EQ(rubiesPaid(), 0);
}

TEST_F(GiftBox, DecliningOrAMissingWindowLetsTheBuddyGoAndHidesTheBox) {
    for (bool inBuild : {true, false}) {
        calls.clear();
        queue->data.clear();
        buddies->calls.clear();
        shown.reset();
        windowInBuild = inBuild;
        auto b = shownBox();
        dropOnIt(*b);
        e.runFor(3050);
        ASSERT_EQ(queue->data.size(), 1u);
        openQueued();
        if (inBuild) shown->cancel();
        EXPECT_EQ(buddies->calls.back(), "release") << inBuild;
        e.runFor(200);
        EXPECT_FALSE(b->isVisible) << inBuild;
        e.runFor(149000);
        EXPECT_FALSE(b->isVisible) << inBuild;
        e.runFor(1500);
        EXPECT_TRUE(b->isVisible) << inBuild;
        EXPECT_EQ(candiesPaid(), "0");
        EXPECT_EQ(rubiesPaid(), 0);
    }
}

TEST_F(GiftBox, TapsWithinTwoSecondsPassThrough) {
    auto b = shownBox();
    EXPECT_TRUE(b->tap(100));
    EXPECT_TRUE(b->bubbleShown);
    eng::TouchEvent t;
    t.phase = eng::TouchPhase::Began;
    t.time = 1500;
    EXPECT_FALSE(b->dispatchTouch(t)) << "within 2 s of the last release";
    t.time = 2200;
    EXPECT_TRUE(b->dispatchTouch(t));
}

}  // namespace
