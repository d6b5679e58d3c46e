#include "game/widgets/wgt_missions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/adsoffers.h"
#include "game/controlslots.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/src/missions.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_congrat_mission.h"
#include "support/achievement_fake.h"
#include "support/goal_scene.h"
#include "support/layout_audit.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

// Rewarded adverts the test plays by hand.
struct Adverts : ql::adsOffers {
    bool loaded = true;
    std::vector<std::function<void(bool)>> shows;
    bool isLoad(const std::string&) override { return loaded; }
    void addAdsObject(const std::shared_ptr<ql::adsObject>&) override {}
    void removeAdsObject(const ql::adsObject*) override {}
    void showReward(const std::string&, std::function<void(bool)> done) override {
        shows.push_back(std::move(done));
    }
};

std::tm localAt(int year, int month, int day, int hour, int min, int sec) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = -1;
    std::time_t when = std::mktime(&t);
    std::tm out{};
    localtime_r(&when, &out);
    return out;
}

class MissionsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        windowtest::boot(engine, layer, docs);
        window = ql::R().controlwidget->get<ql::wgt_missions>("missions");
        congrat = ql::R().controlwidget->get<ql::wgt_congrat_mission>("congrat_mission");
        ASSERT_TRUE(window);
        ASSERT_TRUE(congrat);
        window->setAdverts(ads);
        at(clock);
        parts = goalscene::build(*engine);
        ql::R().achievement = achievements;
        // The booster grants are recorded instead of granted.
        if (!ql::R().controlslots) ql::R().controlslots = std::make_shared<ql::controlslots>();
        ql::R().controlslots->append("booster", [this](const ql::SignalEvent& e) {
            signals.push_back("booster " + e.params.dump());
        });
    }
    void TearDown() override {
        window.reset();
        congrat.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    ql::missions& mission() { return dynamic_cast<ql::missions&>(*ql::R().missions); }
    Json& saved() { return ql::R().GD->settings["missions"]; }
    // Starts the missions today and puts prepared records in the slots of today's draw.
    void prepare(std::vector<Json> daily, Json weekly) {
        mission().init();
        saved()["day_create_weekly_quest"] = "362";
        saved()["date_create_weekly_quest"] = "2026-12-28";
        saved()["daily"] = std::move(daily);
        saved()["weekly"] = std::move(weekly);
    }
    // The missions' clock and the device clock the window reads.
    void at(const std::tm& t) {
        clock = t;
        std::tm c = t;
        engine->clock().setUnixStart(std::mktime(&c));
    }
    void openIt() {
        ql::R().watchdog->appendStart(ql::controlwidget::entry("missions"));
        ASSERT_TRUE(window->isOpen());
        engine->runFor(600);
    }
    const ql::wgt_missions::Row* row(int slot) const {
        for (const auto& r : window->rows())
            if (r.binding.slot == slot) return &r;
        return nullptr;
    }
    // The next day's first check draws new missions.
    void midnight() {
        at(localAt(2026, 12, 29, 0, 0, 5));
        mission().checkActualQuest();
    }
    std::string shoot(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "missions";
        std::filesystem::create_directories(dir);
        auto path = (dir / (name + ".png")).string();
        EXPECT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
        return path;
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("missions", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
    std::shared_ptr<Adverts> ads = std::make_shared<Adverts>();
    std::shared_ptr<ql::wgt_missions> window;
    std::shared_ptr<ql::wgt_congrat_mission> congrat;
    std::tm clock = localAt(2026, 12, 28, 23, 59, 30);
    // The missions' player events the hub sent ("quest: ..."), in order.
    ql::ScopedPlayerEventRecorder hub;
    std::vector<std::pair<std::string, Json>> events() const {
        std::vector<std::pair<std::string, Json>> out;
        for (const auto& e : hub.events)
            if (e.first.rfind("quest: ", 0) == 0) out.push_back(e);
        return out;
    }
    std::shared_ptr<testsupport::AchievementFake> achievements =
        std::make_shared<testsupport::AchievementFake>();
    std::vector<std::string>& achieved = achievements->calls;
    std::vector<std::string> signals;
    goalscene::Parts parts;
    // The shop's grants as the game keeps them: the single-use eggs of the settings and the kinds
    // owned.
    struct ShopState {
        Json consumable;
        std::vector<std::string> owned;
    };
    ShopState shopState() const {
        ShopState s{ql::R().GD->settings.value("consumable_eggs", Json::object()), {}};
        for (const auto& row : ql::R().constdata->eggs)
            if (ql::R().constdata->owned(row.name)) s.owned.push_back(row.name);
        return s;
    }
    // What the shop handed out since `before`: the kinds it made the player's ("open <egg>"),
    // then the single-use eggs it added ("append <egg> <count>").
    std::vector<std::string> grantsSince(const ShopState& before) const {
        const ShopState now = shopState();
        std::vector<std::string> out;
        for (const auto& name : now.owned)
            if (std::find(before.owned.begin(), before.owned.end(), name) == before.owned.end())
                out.push_back("open " + name);
        for (const auto& [name, count] : now.consumable.items()) {
            const double was = before.consumable.value(name, 0.0);
            if (count.is_number() && count.get<double>() != was)
                out.push_back("append " + name + " " +
                              std::to_string(static_cast<int>(count.get<double>() - was)));
        }
        return out;
    }
    int missionBadges() const { return goalscene::Parts::badges(ql::R().interface->missions); }
};

Json rec(const std::string& id, double current, const std::string& reward) {
    return {{"id", id}, {"current", current}, {"reward", reward}};
}

}  // namespace

TEST(MissionsWindowSums, TheSkipStepAndTheCountdowns) {
    struct Case {
        double goal, step;
    };
    for (const auto& c : std::vector<Case>{{1, 1}, {6, 1}, {12, 1}, {20, 2}, {50, 5}, {3000, 300}})
        EXPECT_EQ(ql::wgt_missions::skipAmount(c.goal), c.step) << c.goal;
    EXPECT_EQ(ql::wgt_missions::toMidnight(localAt(2026, 12, 28, 23, 0, 0)), 3600);
    EXPECT_EQ(ql::wgt_missions::toMidnight(localAt(2026, 12, 28, 0, 0, 0)), 86400);
}

// A skip at 47 of 50 adds 5; the refresh in the same call makes the row a claim row.
TEST_F(MissionsWindow, AnAdvertSkipAddsItsStepAndTheRowBecomesAClaim) {
    prepare({rec("feed_buddys", 47, "rubys"), rec("touch_drum", 10, "candys"),
             rec("open_giftbox", 2, "skip_time")},
            rec("distance", 960, "free_egg_1"));
    openIt();
    ASSERT_EQ(row(1)->look, "progress");
    EXPECT_EQ(row(1)->skipText->text(), "+5");
    EXPECT_EQ(row(2)->skipText->text(), "+300");
    EXPECT_EQ(row(0)->progress->text(), "0.9/3km");

    ASSERT_TRUE(window->skip(1));
    EXPECT_FALSE(window->skip(1));  // the button waits for the advert
    ASSERT_EQ(ads->shows.size(), 1u);
    ads->shows[0](true);
    EXPECT_EQ(saved()["daily"][0]["current"], 52);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].first, "quest: showads feed_buddys");
    EXPECT_EQ(events()[0].second["be_count"], 47);
    EXPECT_EQ(events()[0].second["current_count"], 52);
    EXPECT_EQ(events()[0].second["need"], 50);
    EXPECT_EQ(row(1)->look, "claim");
    EXPECT_EQ(row(0)->progress->text(), "0.9/3km");

    // A failed advert adds nothing; without an advert loaded the button says so.
    ads->loaded = false;
    ASSERT_TRUE(window->skip(2));
    ads->shows[1](false);
    EXPECT_EQ(saved()["daily"][1]["current"], 10);
    engine->runFor(1100);
    EXPECT_EQ(row(2)->skipText->text(), "NO ADS");
    EXPECT_FALSE(window->skip(2));
}

// The window stays open over midnight: an advert that ends after the new draw credits nothing,
// not even a new record with the same id.
TEST_F(MissionsWindow, AnAdvertSkipAcrossMidnightCreditsNothingStale) {
    prepare({rec("feed_buddys", 10, "rubys"), rec("touch_drum", 10, "candys"),
             rec("open_giftbox", 2, "skip_time")},
            rec("distance", 960, "free_egg_1"));
    openIt();
    ASSERT_TRUE(window->skip(1));
    midnight();
    saved()["daily"][0] = rec("feed_buddys", 0, "rubys");  // the new draw, same id
    ads->shows[0](true);
    EXPECT_EQ(saved()["daily"][0]["current"], 0);
    EXPECT_TRUE(events().empty());
    // The row still shows the record it was opened with.
    EXPECT_EQ(row(1)->progress->text(), "10/50");
}

// A claim hands the record to the mission-complete window, whose claim pays it once.
TEST_F(MissionsWindow, AClaimPaysOnce) {
    prepare({rec("feed_buddys", 50, "rubys"), rec("touch_drum", 10, "candys"),
             rec("open_giftbox", 2, "skip_time")},
            rec("distance", 960, "free_egg_1"));
    openIt();
    ASSERT_EQ(row(1)->look, "claim");
    ASSERT_TRUE(window->claim(1));
    EXPECT_FALSE(window->isOpen());
    ASSERT_TRUE(congrat->isOpen());
    EXPECT_EQ(congrat->rewardAmount(), "25");
    engine->runFor(600);
    mission().checkActualQuest();
    ASSERT_EQ(missionBadges(), 1) << "the finished mission badges the missions button";
    congrat->claim();
    congrat->claim();
    EXPECT_FALSE(congrat->isOpen());
    EXPECT_EQ(saved()["daily"][0]["complete"], true);
    EXPECT_EQ(parts.tokens(), 5);
    EXPECT_EQ(ql::R().controlmoney->rubiesInFlight, 25) << "five rubies worth 5";
    EXPECT_EQ(achieved, (std::vector<std::string>{R"(achievement {"id":"daily","value":1.0})"}));
    engine->runFor(200);
    EXPECT_EQ(missionBadges(), 0) << "the claim takes the badge off";
    EXPECT_FALSE(ql::R().watchdog->checkWgtToList("cograt_mission"));

    // A second window for the same record (queued twice) pays nothing.
    const auto binding =
        ql::MissionBinding{1, ql::MissionBinding::drawOf(saved(), 1), "feed_buddys"};
    ql::R().watchdog->appendStart(
        ql::controlwidget::entry("cograt_mission", {{"record", rec("feed_buddys", 50, "rubys")},
                                                    {"kind", "intention"},
                                                    {"binding", binding.toJson()}}));
    ASSERT_TRUE(congrat->isOpen());
    congrat->claim();
    EXPECT_EQ(parts.tokens(), 5);
    EXPECT_EQ(achieved.size(), 1u);

    // The next opening shows the done row.
    openIt();
    EXPECT_EQ(row(1)->look, "done");
}

// Across midnight a claim still pays the record the row shows; the new draw stays unclaimed.
TEST_F(MissionsWindow, AClaimAcrossMidnightPaysTheRecordItShows) {
    prepare({rec("feed_buddys", 10, "rubys"), rec("touch_drum", 10, "candys"),
             rec("open_giftbox", 6, "skip_time")},
            rec("distance", 960, "free_egg_1"));
    openIt();
    ASSERT_EQ(row(3)->look, "claim");
    midnight();
    saved()["daily"][2] = rec("open_giftbox", 6, "boost_hat");
    ASSERT_TRUE(window->claim(3));
    engine->runFor(600);
    congrat->claim();
    EXPECT_EQ(signals, (std::vector<std::string>{R"(booster {"count":3,"product":"skip_time"})"}));
    EXPECT_FALSE(saved()["daily"][2].contains("complete"));
}

// The weekly rewards: 600 rubies in flights of 25, three rare eggs, five eggs of a type. Each
// counts for the weekly track; a kind the shop opens counts for the buddies' track too.
TEST_F(MissionsWindow, TheWeeklyRewards) {
    struct Case {
        const char* reward;
        std::vector<std::string> grants;
        int rubyFlights;
        std::vector<std::string> achieved;
    };
    const std::string weekly = R"(achievement {"id":"weekly","value":1.0})";
    const std::vector<Case> cases = {
        {"more_rubys", {}, 24, {weekly}},
        {"free_egg_1",
         {"open free_egg_1", "append free_egg_1 3"},
         0,
         {weekly, R"(achievement {"id":"open_buddy","value":1.0})"}},
        {"pok2", {"append egg_1c 5"}, 0, {weekly}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reward);
        const ShopState before = shopState();
        achieved.clear();
        prepare({rec("feed_buddys", 10, "rubys"), rec("touch_drum", 10, "candys"),
                 rec("open_giftbox", 2, "skip_time")},
                rec("pass_zones", 15, c.reward));
        openIt();
        ASSERT_TRUE(window->claim(0));
        ASSERT_EQ(events().back().first, "quest: claimreward pass_zones");
        const int tokensBefore = parts.tokens();  // earlier rubies land meanwhile
        congrat->claim();
        EXPECT_EQ(grantsSince(before), c.grants);
        EXPECT_EQ(parts.tokens() - tokensBefore, c.rubyFlights);
        EXPECT_EQ(achieved, c.achieved);
        EXPECT_EQ(saved()["weekly"]["complete"], true);
    }
}

// Without a daily list the window does not open and its entry goes.
TEST_F(MissionsWindow, NoDailyListNoWindow) {
    ql::R().watchdog->appendStart(ql::controlwidget::entry("missions"));
    EXPECT_FALSE(window->isOpen());
    EXPECT_FALSE(ql::R().watchdog->checkWgtToList("missions"));
}

// The weekly countdown: days until the sixth day, then the hours to midnight.
TEST_F(MissionsWindow, TheWeeklyCountdown) {
    prepare({rec("feed_buddys", 10, "rubys"), rec("touch_drum", 10, "candys"),
             rec("open_giftbox", 2, "skip_time")},
            rec("distance", 960, "free_egg_1"));
    at(localAt(2026, 12, 28, 13, 0, 0));
    openIt();
    EXPECT_EQ(window->weeklyCountdown(), "6d");
    at(localAt(2027, 1, 3, 13, 0, 0));  // the sixth day, over the year end
    EXPECT_EQ(window->weeklyCountdown(), "11h");
    at(localAt(2027, 1, 3, 14, 0, 0));
    EXPECT_EQ(window->weeklyCountdown(), "10h");
}

// In the game the window reads the engine's device clock, which --clock sets: far from the
// computer's clock, three days into the week, three days stay.
TEST_F(MissionsWindow, TheCountdownsReadTheDeviceClock) {
    prepare({rec("feed_buddys", 10, "rubys"), rec("touch_drum", 10, "candys"),
             rec("open_giftbox", 2, "skip_time")},
            rec("distance", 960, "free_egg_1"));
    at(localAt(2024, 5, 2, 10, 0, 0));
    saved()["day_create_weekly_quest"] = "120";  // 2024-04-29
    saved()["date_create_weekly_quest"] = "2024-04-29";
    std::tm at = clock;
    engine->clock().setUnixStart(std::mktime(&at));
    openIt();
    EXPECT_EQ(window->weeklyCountdown(), "3d");
    EXPECT_EQ(window->dailyCountdown(), "14:00:00");
}

// Pictures of both windows, as a player sees them.
// The weekly counter stands over its reward picture, never on it, whatever the reward.
TEST_F(MissionsWindow, TheWeeklyCounterStaysClearOfItsPicture) {
    for (const char* reward : {"pok2", "more_rubys", "free_egg_1"}) {
        prepare({rec("feed_buddys", 1, "rubys"), rec("touch_drum", 10, "candys"),
                 rec("open_giftbox", 2, "skip_time")},
                rec("grow_buddys", 0, reward));
        openIt();
        const ql::wgt_missions::Row* weekly = nullptr;
        for (const auto& r : window->rows())
            if (r.kind == "weekly") weekly = &r;
        ASSERT_TRUE(weekly && weekly->progress) << reward;
        const eng::Bounds counter = weekly->progress->contentBounds();
        int pictures = 0;
        for (const auto& c : weekly->group->children()) {
            if (!std::dynamic_pointer_cast<eng::Image>(c)) continue;
            const eng::Bounds b = c->contentBounds();
            if (b.xMax < counter.xMin || b.xMin > counter.xMax) continue;  // another column
            ++pictures;
            EXPECT_GE(b.yMin, counter.yMax - 0.5) << reward << ": " << c->name;
        }
        EXPECT_GT(pictures, 0) << reward;
        // A touch on the dimmer closes it.
        engine->injectTouch(eng::TouchPhase::Began, 1, 4, 4);
        engine->injectTouch(eng::TouchPhase::Ended, 1, 4, 4);
        ASSERT_FALSE(window->isOpen());
        engine->runFor(2100);
    }
}

TEST_F(MissionsWindow, PicturesOfBothWindows) {
    Json quell = rec("quell_orns_pair", 4, "boost_berry");
    quell["condition"] = {"pok1", "pok2"};
    prepare({rec("feed_buddys", 47, "rubys"), quell, rec("open_giftbox", 6, "skip_time")},
            rec("distance", 960, "free_egg_1"));
    openIt();
    engine->runFor(1000);
    const std::string missionsPath = shoot("missions_window");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "missions"), "");
    std::cout << "picture: " << missionsPath << "\n";
    ASSERT_TRUE(window->claim(3));
    engine->runFor(1500);
    const std::string congratPath = shoot("mission_complete_window");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "cograt_mission"), "");
    std::cout << "picture: " << congratPath << "\n";
    EXPECT_TRUE(std::filesystem::exists(missionsPath));
    EXPECT_TRUE(std::filesystem::exists(congratPath));
}
