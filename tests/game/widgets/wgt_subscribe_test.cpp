/*
 * Tests the VIP bonus at two levels: a table drives the plain day count of ql::vipBonusDays, and a
 * fixture boots the game and takes the window from queue to claim. The window reads its date
 * through a replaceable clock, so a test sets the stored record and `today` first and queues the
 * window afterwards. Rubies and tickets are compared with balances taken beforehand, and the
 * amounts are read after the engine has run some seconds. The registry ql::R() is shared by the
 * fixture, the widget and the queue, and is emptied after each test.
 */
#include "game/widgets/wgt_subscribe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/watchdog.h"
#include "support/layout_audit.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

// Takes the month as 1 to 12. timegm may rewrite the fields it is given, so it works on a copy and
// just tm_yday is taken back. That field counts from 0: 2027-04-13 gives 102, while a record's
// reward_day counts from 1 and holds 103 for the same date.
std::tm date(int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    std::tm probe = t;
    timegm(&probe);  // fills the day of the year
    t.tm_yday = probe.tm_yday;
    return t;
}

// Days due, across the calendar's awkward places and damaged records.
TEST(VipBonusDays, CountsOnTheRealCalendar) {
    struct Case {
        const char* what;
        Json record;
        std::tm today;
        int days;
    };
    // A full date decides when it is valid: from 2026-12-30 to 2027-01-02 the days due are 31
    // December, 1 and 2 January, so 3. With reward_day alone a smaller number today means a new
    // year: 365 - 364 + 2 = 3. A record with neither usable counts as a first claim and gives 1,
    // not 0.
    const Case cases[] = {
        {"no record", Json::object(), date(2027, 5, 1), 1},
        {"claimed today",
         {{"reward_day", 121}, {"reward_date", "2027-05-01"}},
         date(2027, 5, 1),
         0},
        {"three days", {{"reward_day", 100}, {"reward_date", "2027-04-10"}}, date(2027, 4, 13), 3},
        {"over the year turn",
         {{"reward_day", 364}, {"reward_date", "2026-12-30"}},
         date(2027, 1, 2),
         3},
        {"over a leap day",
         {{"reward_day", 59}, {"reward_date", "2028-02-28"}},
         date(2028, 3, 1),
         2},
        {"from a leap day",
         {{"reward_day", 60}, {"reward_date", "2028-02-29"}},
         date(2028, 3, 1),
         1},
        {"over a leap year's end",
         {{"reward_day", 365}, {"reward_date", "2028-12-30"}},
         date(2029, 1, 1),
         2},
        {"clock set back a day",
         {{"reward_day", 2}, {"reward_date", "2027-01-02"}},
         date(2027, 1, 1),
         0},
        {"clock set back a year",
         {{"reward_day", 100}, {"reward_date", "2028-04-09"}},
         date(2027, 4, 10),
         0},
        // Saves from before the full date carry the day of the year only.
        {"old save, same year", {{"reward_day", 100}}, date(2027, 4, 13), 3},
        {"old save, year turn", {{"reward_day", 364}}, date(2027, 1, 2), 3},
        {"old save, after a leap year", {{"reward_day", 366}}, date(2029, 1, 1), 1},
        {"damaged date, day used",
         {{"reward_day", 100}, {"reward_date", "2027-02-30"}},
         date(2027, 4, 13),
         3},
        {"date of the wrong type", {{"reward_day", 100}, {"reward_date", 7}}, date(2027, 4, 13), 3},
        {"damaged day", {{"reward_day", "soon"}}, date(2027, 4, 13), 1},
        {"day out of range", {{"reward_day", 400}}, date(2027, 4, 13), 1},
        {"record not an object", Json::array(), date(2027, 4, 13), 1},
    };
    // Must stand before the loop, since the message checked below is logged while the "clock set
    // back a day" row runs.
    eng::ScopedLogCapture log;
    for (const auto& c : cases) EXPECT_EQ(ql::vipBonusDays(c.record, c.today), c.days) << c.what;
    EXPECT_TRUE(
        log.contains("subscribe: the clock is behind the last claim (2027-01-02); no "
                     "bonus is due"));
}

// Each test gets its own engine, registry content and document directory, so no claim carries over
// from one test to another.
class VipBonus : public ::testing::Test {
protected:
    void SetUp() override {
        windowtest::boot(engine, layer, testsupport::freshDir("vip_bonus", ".documents"));
        vip = ql::R().controlwidget->get<ql::wgt_subscribe>("subscribe");
        ASSERT_TRUE(vip);
        // The lambda reads the member on each call, so a test can change `today` after the setup
        // and the widget sees the new date.
        vip->today = [this] { return today; };
        // Without a record the first opening counts as one day due; tests needing an earlier claim
        // write their own.
        settings().erase("subscribe");
    }
    // The widget and the registry go while the engine still exists, so their destructors can still
    // reach it.
    void TearDown() override {
        vip.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    Json& settings() { return ql::R().GD->settings; }
    // With an empty queue the entry runs inside this call, which is why tests check isOpen() right
    // after it.
    void queueIt() { ql::R().watchdog->appendEnd(ql::controlwidget::entry("subscribe_reward")); }
    long long rubies() const { return ql::R().controlmoney->rubies; }
    // A missing or non-numeric item counts as 0, so a balance can be taken before the first
    // reward.
    double item(const std::string& key) const {
        const Json* v = ql::R().inventory->getItemValue(key);
        return v && v->is_number() ? v->get<double>() : 0;
    }
    // Not const because operator[] adds a null entry when the key is missing; the is_object test
    // then turns that into 0.
    double eggs(const std::string& name) {
        const Json& e = settings()["consumable_eggs"];
        return e.is_object() && e.contains(name) && e[name].is_number() ? e[name].get<double>() : 0;
    }
    bool queued() const { return !ql::R().watchdog->data.empty(); }

    // Declared first and so destroyed last: the log stays captured while the other members go.
    eng::ScopedLogCapture quiet;
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
    std::shared_ptr<ql::wgt_subscribe> vip;
    std::tm today = date(2027, 4, 13);
};

}  // namespace

// The first opening covers one day; the claim pays each part once and stores today in both forms.
TEST_F(VipBonus, FirstOpeningPaysOneDayOnceAndStoresToday) {
    const long long rubies0 = rubies();
    const double tickets0 = item("skipads");
    queueIt();
    ASSERT_TRUE(vip->isOpen());
    ASSERT_TRUE(vip->bonus());
    EXPECT_EQ(vip->bonus()->days, 1);
    const std::string candies = vip->bonus()->candies;
    EXPECT_NE(candies, "0");
    // Opening without a record stores the day before, 103 - 1 = 102, so one day stays due until
    // the claim.
    EXPECT_EQ(settings()["subscribe"]["reward_day"], 102) << "yesterday, at once";

    engine->runFor(500);
    vip->pressClaim();
    vip->pressClaim();  // a second release of a window already closing
    EXPECT_FALSE(vip->isOpen());
    EXPECT_FALSE(queued());
    // The amounts below are those of a single day: a second payment would show as 360 rubies
    // instead of 180.
    engine->runFor(4000);
    EXPECT_EQ(rubies() - rubies0, 180);
    EXPECT_EQ(item("skipads") - tickets0, 5);
    EXPECT_EQ(eggs("vip_egg_1"), 3);
    EXPECT_EQ(eggs("vip_egg_2"), 3);
    // Day 103 counted from 1: 31 + 28 + 31 + 13.
    EXPECT_EQ(settings()["subscribe"]["reward_day"], 103);
    EXPECT_EQ(settings()["subscribe"]["reward_date"], "2027-04-13");

    // The same day again: no window, the entry goes at once.
    queueIt();
    EXPECT_FALSE(vip->isOpen());
    // An entry with nothing due has to leave the queue by itself, or the windows after it would be
    // held up.
    EXPECT_FALSE(queued());
    EXPECT_EQ(rubies() - rubies0, 180);
}

// Days missed are paid together, the candies once; a touch on the dimmer claims only after the
// pop-in.
TEST_F(VipBonus, MissedDaysOverTheYearTurnAndTheDimmer) {
    // Day 364 is 30 December in a year of 365 days, so three days are due on 2 January.
    settings()["subscribe"] = {{"reward_day", 364}, {"reward_date", "2026-12-30"}};
    today = date(2027, 1, 2);
    const long long rubies0 = rubies();
    const double tickets0 = item("skipads");
    queueIt();
    ASSERT_TRUE(vip->bonus());
    EXPECT_EQ(vip->bonus()->days, 3);
    EXPECT_EQ(vip->bonus()->candies, ql::vipBonusOf(1).candies);

    const auto& s = engine->screen();
    // Both halves of the tap use touch id 1, and the point lies in the corner, outside the window.
    engine->injectTouch(eng::TouchPhase::Began, 1, 5, 5);
    engine->injectTouch(eng::TouchPhase::Ended, 1, 5, 5);
    EXPECT_TRUE(vip->isOpen()) << "during the pop-in";
    engine->runFor(500);
    // The opposite edge this time, which also shows that the dimmer reaches the bottom of the
    // content area.
    engine->injectTouch(eng::TouchPhase::Began, 1, 5, s.contentHeight - 5);
    engine->injectTouch(eng::TouchPhase::Ended, 1, 5, s.contentHeight - 5);
    EXPECT_FALSE(vip->isOpen());
    engine->runFor(4000);
    // Three times one day's pay: 3 * 180 rubies, and below 3 * 5 tickets and 3 * 3 eggs.
    EXPECT_EQ(rubies() - rubies0, 540);
    EXPECT_EQ(item("skipads") - tickets0, 15);
    EXPECT_EQ(eggs("vip_egg_1"), 9);
    EXPECT_EQ(settings()["subscribe"]["reward_date"], "2027-01-02");
}

// A clock set back behind the last claim pays nothing and leaves the claim as it was.
TEST_F(VipBonus, ClockSetBackPaysNothing) {
    // Day numbers alone would read this as a new year, 365 - 2 + 1 = 364 days due. The full date
    // shows that today is one day behind the claim.
    settings()["subscribe"] = {{"reward_day", 2}, {"reward_date", "2027-01-02"}};
    today = date(2027, 1, 1);
    const long long rubies0 = rubies();
    queueIt();
    EXPECT_FALSE(vip->isOpen());
    EXPECT_FALSE(queued());
    engine->runFor(3000);
    EXPECT_EQ(rubies(), rubies0);
    EXPECT_EQ(settings()["subscribe"]["reward_date"], "2027-01-02");
}

// A window left open when the game goes grants nothing: the claim is what stores the day.
TEST_F(VipBonus, AWindowLeftOpenGrantsNothing) {
    queueIt();
    ASSERT_TRUE(vip->isOpen());
    // The opening has stored yesterday, so a later start counts from 12 to 13 April and offers the
    // same single day again.
    EXPECT_EQ(settings()["subscribe"]["reward_date"], "2027-04-12");
    EXPECT_EQ(ql::vipBonusDays(settings()["subscribe"], today), 1);
}

// Compares no reference image: the checks are the plate's stretch and the layout audit, and the
// picture is saved for a person to look at.
TEST_F(VipBonus, Picture) {
    settings()["subscribe"] = {{"reward_day", 100}, {"reward_date", "2027-04-10"}};
    queueIt();
    ASSERT_TRUE(vip->isOpen());
    engine->runFor(600);
    EXPECT_DOUBLE_EQ(vip->plateStretch(), 1.4) << "the strip is wider than 356 units";
    auto dir = std::filesystem::path(QL_TEST_TMP) / "vip_bonus";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "vip_bonus.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "subscribe_reward"), "");
    std::cout << "picture: " << path << "\n";
}
