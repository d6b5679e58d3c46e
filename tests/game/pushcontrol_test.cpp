/*
 * Checks when the four reminder notifications are scheduled, moved out of the night, cancelled and
 * switched on for the player. A test edits the settings record or pushes a token, calls
 * pushcontrol, and then reads the result from the engine's scripted notification service. The
 * settings record, the window queue and the device clock are shared through the registry and the
 * engine, so the fixture fills them before a test body runs. Token and daily-claim tests also run
 * the engine for a while before they look at the result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/device.h"
#include "game/pushcontrol.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "support/core_fixture.h"
#include "support/device_clock.h"

using nlohmann::json;
using ::testing::UnorderedElementsAre;

namespace {

using testsupport::ScopedTimeZone;

// A POSIX zone rule, whose offsets count westward: CET-1 is one hour ahead of UTC. Summer time
// runs from the last Sunday in March to the last Sunday in October.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

std::int64_t utc(int y, int mo, int d, int h, int mi = 0, int s = 0) {
    return eng::DateTime{y, mo, d, h, mi, s}.unixSeconds();
}

class Reminders : public coretest::Core {
protected:
    Reminders() {
        // The registry's own settings record (no game data in this test), the engine's device
        // and a real window queue.
        auto& r = ql::R();
        *r.unsavedSettings = {{"notification", false}, {"lang", "en"}};
        r.device = &e.device();
        r.watchdog = std::make_shared<ql::watchdog>();
        pc = std::make_shared<ql::pushcontrol>();
        pc->load();
        at(utc(2026, 6, 10, 12));  // noon
    }
    // Sets the device clock, so nothing scheduled falls due while the test runs.
    void at(std::int64_t t) {
        now = t;
        e.clock().setUnixStart(t);
    }
    void later(std::int64_t seconds) { at(now + seconds); }
    // A window waiting in the queue, or none.
    void windowWaits(bool waits) {
        // Writes the queue's data directly, so no window is drawn; clearing first keeps at most
        // one entry however often this is called.
        auto& q = ql::R().watchdog->data;
        q.clear();
        if (waits) q.push_back(ql::controlwidget::entry("settings"));
    }
    eng::ScriptedNotifications& service() { return *e.device().scriptedNotifications(); }
    // Joins time and text, so one comparison proves that each text has its own time.
    std::vector<std::string> alerts() {
        std::vector<std::string> out;
        for (const auto& n : service().scheduled()) out.push_back(n.at.iso() + " " + n.alert);
        return out;
    }

    ScopedTimeZone zone{"UTC0"};
    // Bound before the constructor body runs. It stays valid because the body assigns into the
    // record and never replaces it.
    json& settings = *ql::R().unsavedSettings;
    std::int64_t now = 0;
    std::shared_ptr<ql::pushcontrol> pc;
};

}  // namespace

TEST_F(Reminders, OffSchedulesNothingAndTheFirstCallRegistersOnce) {
    pc->settings();
    pc->settings();
    EXPECT_TRUE(service().scheduled().empty());
    EXPECT_EQ(service().registrations(), 1);
    EXPECT_FALSE(settings.contains("notificationOn"));
}

// Counted from noon, the delays are 24, 2, 36 and 3 hours; the 36-hour one is the only one to end
// in quiet hours.
TEST_F(Reminders, OnSchedulesTheFourFromNowAndOffCancelsThem) {
    settings["notification"] = true;
    pc->settings();
    EXPECT_THAT(alerts(),
                UnorderedElementsAre(
                    "2026-06-11T12:00:00Z Check in to collect your daily reward!",
                    "2026-06-10T14:00:00Z New seeds!",
                    "2026-06-12T08:00:00Z Your Dravelkins miss you!",  // 00:00 moves to 08:00
                    "2026-06-10T15:00:00Z The Dravelkins are hungry: give them something to eat!"));
    EXPECT_EQ(settings["notificationOn"], true);

    later(3600);  // the next session start counts all four from then
    pc->settings();
    // Still four: a repeated call replaces the earlier reminders instead of adding to them.
    EXPECT_EQ(service().scheduled().size(), 4U);
    EXPECT_THAT(alerts(), ::testing::Contains("2026-06-11T13:00:00Z Check in to collect your "
                                              "daily reward!"));

    // The texts follow the language at the time of the call: the clock still says 13:00, so the
    // two-hour reminder is at 15:00.
    settings["lang"] = "de";
    pc->settings();
    EXPECT_THAT(alerts(), ::testing::Contains("2026-06-10T15:00:00Z Neue Samen!"));

    pc->choose(false);
    EXPECT_TRUE(service().scheduled().empty());
    EXPECT_FALSE(settings.contains("notificationOn"));
}

TEST_F(Reminders, QuietHoursMoveToEightInTheMorning) {
    struct Case {
        std::int64_t at;
        std::int64_t expected;
    };
    // Quiet hours include 20:00 and exclude 08:00. An evening time moves to the next day, across a
    // year's end too, while one after midnight stays on its own day.
    const Case cases[] = {
        {utc(2026, 6, 10, 19, 59, 59), utc(2026, 6, 10, 19, 59, 59)},
        {utc(2026, 6, 10, 20), utc(2026, 6, 11, 8)},
        {utc(2026, 6, 10, 23, 30), utc(2026, 6, 11, 8)},
        {utc(2026, 12, 31, 22), utc(2027, 1, 1, 8)},
        {utc(2026, 6, 11, 0, 0, 1), utc(2026, 6, 11, 8)},
        {utc(2026, 6, 11, 7, 59, 59), utc(2026, 6, 11, 8)},
        {utc(2026, 6, 11, 8), utc(2026, 6, 11, 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::pushcontrol::shiftQuietHours(c.at), c.expected)
            << eng::DateTime::utc(c.at).iso();
    // The rule's entry point: now plus the delay, shifted.
    at(utc(2026, 6, 10, 18));
    // From 18:00, 7200 seconds reach 20:00 exactly and are shifted; one second less ends at
    // 19:59:59 and stays.
    EXPECT_EQ(pc->timeDrearily(7200).iso(), "2026-06-11T08:00:00Z");
    EXPECT_EQ(pc->timeDrearily(7199).iso(), "2026-06-10T19:59:59Z");
    at(utc(2026, 6, 10, 23));
    EXPECT_EQ(pc->timeReward().iso(), "2026-06-11T23:00:00Z") << "no shift, any hour";
}

TEST_F(Reminders, TheShiftLandsAtEightLocalAcrossADaylightSavingChange) {
    ScopedTimeZone berlin(kBerlin);
    struct Case {
        const char* name;
        std::int64_t at;
        std::int64_t expected;
    };
    // A fixed number of seconds would miss eight o'clock here: from 22:00 to 08:00 only nine hours
    // pass in spring, and from 21:00 to 08:00 twelve pass in autumn.
    const Case cases[] = {
        // 22:00 CET on the night the clocks go forward: 08:00 CEST is 06:00 UTC.
        {"spring", utc(2026, 3, 28, 21), utc(2026, 3, 29, 6)},
        // 21:00 CEST on the night they go back: 08:00 CET is 07:00 UTC.
        {"autumn", utc(2026, 10, 24, 19), utc(2026, 10, 25, 7)},
        {"summer morning", utc(2026, 7, 1, 3), utc(2026, 7, 1, 6)},
        {"winter evening, awake", utc(2026, 1, 15, 18, 59, 59), utc(2026, 1, 15, 18, 59, 59)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::pushcontrol::shiftQuietHours(c.at), c.expected) << c.name;
}

// An off without notificationChosen means the player never decided, so the first token may turn
// the reminders on.
TEST_F(Reminders, TheFirstTokenSwitchesOnOnlyAPlayerWhoNeverChose) {
    pc->settings();  // registers
    service().pushToken("token-1");
    e.step(16);
    e.step(16);
    EXPECT_EQ(settings["notification"], true);
    EXPECT_EQ(service().scheduled().size(), 4U);

    service().pushToken("token-2");  // later tokens of the run are ignored
    pc->choose(false);
    e.step(16);
    e.step(16);
    EXPECT_EQ(settings["notification"], false);
    EXPECT_TRUE(service().scheduled().empty());
}

TEST_F(Reminders, ATokenAfterTheSwitchWentOffLeavesItOff) {
    settings["notification"] = true;
    pc->choose(false);  // the run's first call, from the settings window: registers
    service().pushToken("token");
    e.step(16);
    e.step(16);
    EXPECT_EQ(settings["notification"], false);
    EXPECT_TRUE(service().scheduled().empty());
    EXPECT_TRUE(pc->firstInitNotofication);
}

TEST_F(Reminders, SwitchingOffWithoutTheChoiceCallStillCountsAsAChoice) {
    settings["notification"] = true;
    pc->settings();  // registers; the token is on its way
    // Written straight into the record, so settings() itself has to notice the change from on to
    // off and note the choice.
    settings["notification"] = false;
    pc->settings();  // the settings window's switch, as it stands
    EXPECT_EQ(settings["notificationChosen"], true);
    service().pushToken("token");
    e.step(16);
    e.step(16);
    EXPECT_EQ(settings["notification"], false);
    EXPECT_TRUE(service().scheduled().empty());
}

TEST_F(Reminders, ADailyClaimSwitchesOnOnceTheQueueIsEmpty) {
    ql::R().os = "android";
    windowWaits(true);
    pc->show_alert_after_daylireward();
    e.runFor(1000);
    EXPECT_TRUE(service().scheduled().empty()) << "waits while a window is open or queued";
    windowWaits(false);
    e.runFor(300);
    EXPECT_EQ(settings["notification"], true) << "Android switches on at once";
    EXPECT_EQ(service().scheduled().size(), 4U);

    // Already on: nothing more.
    const int registrations = service().registrations();
    pc->show_alert_after_daylireward();
    e.runFor(500);
    EXPECT_EQ(service().registrations(), registrations);
}

TEST_F(Reminders, ADailyClaimElsewhereWaitsForTheTokenAndNeverOverridesAnOff) {
    pc->show_alert_after_daylireward();
    e.runFor(300);
    EXPECT_EQ(service().registrations(), 1);
    EXPECT_EQ(settings["notification"], false) << "iOS asks for the permission first";
    service().pushToken("t");
    e.runFor(50);
    EXPECT_EQ(settings["notification"], true);

    // A second object stands for the next run. The record holds an off that was chosen, and
    // cancelAll() clears what the first half scheduled, so an empty list speaks for this object
    // alone.
    auto again = std::make_shared<ql::pushcontrol>();
    pc.reset();
    settings = {{"notification", false}, {"notificationChosen", true}, {"lang", "en"}};
    service().cancelAll();
    again->show_alert_after_daylireward();
    e.runFor(500);
    EXPECT_TRUE(service().scheduled().empty());
    EXPECT_FALSE(again->facilityLoaded) << "a player who chose off is not asked again";
}
