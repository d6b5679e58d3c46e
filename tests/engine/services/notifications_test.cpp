// Local notifications and the push registration.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "support/testdir.h"

using namespace eng;

namespace {

// Checks local notifications and push registration in their scripted and desktop forms. Scheduled
// entries are held in time order and delivered to one listener during a frame once the device
// clock reaches them, so each test sets the start time, moves the clock and steps the engine. A
// push token also reaches that listener, but only after registerForPush. The desktop form saves
// its schedule in device.json, which lets a later engine on the same folder pick up what is left.
constexpr int64_t kStart = 1700000000;  // 2023-11-14T22:13:20Z

// Turns each event into a short text, "token ..." or "local ...", so that order and content are
// compared in one vector. The listener captures this, so a Recorder must stay alive and in place
// while its engine runs frames.
struct Recorder {
    std::vector<std::string> seen;
    void attach(NotificationService& n) {
        n.setListener([this](const NotificationEvent& e) {
            seen.push_back(e.type == NotificationEvent::RemoteRegistration ? "token " + e.token
                                                                           : "local " + e.alert);
        });
    }
};

TEST(ScriptedNotifications, TheScheduleIsKeptInTimeOrderAndDeliveredByTheDeviceClock) {
    Engine e(EngineConfig{.unixStart = kStart});
    auto& n = e.device().notifications();
    Recorder r;
    r.attach(n);
    // Added out of order on purpose (7200, 60, 86400 seconds ahead), so the checks on s[0] and
    // s[2] prove sorting and not insertion order.
    n.schedule(DateTime::utc(kStart + 7200), "New seeds!");
    n.schedule(DateTime::utc(kStart + 60), "Hungry!");
    n.schedule(DateTime::utc(kStart + 86400), "Daily reward!");
    auto s = n.scheduled();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].alert, "Hungry!");
    EXPECT_EQ(s[0].at, DateTime::utc(kStart + 60));
    EXPECT_EQ(s[2].alert, "Daily reward!");

    // 59 of the 60 seconds pass here, and the next run takes the clock to about 61, so the
    // delivery is pinned between the two.
    e.runFor(59000);
    EXPECT_TRUE(r.seen.empty());
    ScopedLogCapture cap;
    e.runFor(2000);
    EXPECT_EQ(r.seen, std::vector<std::string>{"local Hungry!"});
    EXPECT_TRUE(cap.contains("NOTIFICATION: Hungry!"));
    EXPECT_EQ(n.scheduled().size(), 2u);
    // A clock moved forward delivers what it passed, earliest first.
    e.clock().shiftDevice(90000);
    // The clock now stands about 90061 seconds past the start, beyond both 7200 and 86400, so a
    // single frame delivers both remaining entries.
    e.step(16);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"local Hungry!", "local New seeds!",
                                                "local Daily reward!"}));
    n.schedule(DateTime::utc(e.clock().now() + 10), "later");
    n.cancelAll();
    EXPECT_TRUE(n.scheduled().empty());
    // Runs 20 seconds, well past the cancelled entry's 10, so a leftover would have shown up as a
    // fourth event.
    e.runFor(20000);
    EXPECT_EQ(r.seen.size(), 3u);
}

TEST(ScriptedNotifications, APushTokenComesOnlyWhenChosenAndAfterARegistration) {
    Engine e;
    auto& n = e.device().notifications();
    auto* s = e.device().scriptedNotifications();
    ASSERT_NE(s, nullptr);
    Recorder r;
    r.attach(n);
    n.registerForPush();
    e.runFor(5000);
    EXPECT_TRUE(r.seen.empty());  // no token by itself
    s->pushToken("abc");
    // The token is handed over in the next frame, not inside pushToken, even though the
    // registration is already made.
    EXPECT_TRUE(r.seen.empty());
    e.step(16);
    EXPECT_EQ(r.seen, std::vector<std::string>{"token abc"});

    // Chosen before the registration: it waits for it.
    Engine e2;
    Recorder r2;
    r2.attach(e2.device().notifications());
    e2.device().scriptedNotifications()->pushToken("xyz");
    e2.runFor(1000);
    EXPECT_TRUE(r2.seen.empty());
    e2.device().notifications().registerForPush();
    e2.step(16);
    EXPECT_EQ(r2.seen, std::vector<std::string>{"token xyz"});
    EXPECT_EQ(e2.device().scriptedNotifications()->registrations(), 1);
}

TEST(DesktopNotifications, TheScheduleOutlivesTheRunAndDueOnesShowAsAlerts) {
    auto docs = testsupport::freshDir("services");
    {
        Engine e(EngineConfig{.documentsDir = docs.string(), .unixStart = kStart});
        e.device().installDesktop();
        auto& n = e.device().notifications();
        n.schedule(DateTime::utc(kStart + 30), "soon");
        n.schedule(DateTime::utc(kStart + 3600), "in an hour");
        n.schedule(DateTime::utc(kStart + 7200), "in two hours");
        Recorder r;
        r.attach(n);
        // 31 seconds pass the entry at 30 and leave the other two, and the delivered one reaches
        // the listener as well as a native alert.
        e.runFor(31000);
        EXPECT_EQ(r.seen, std::vector<std::string>{"local soon"});
        ASSERT_EQ(e.device().alerts().size(), 1u);
        EXPECT_EQ(e.device().alerts().front().text, "soon");
    }
    auto stored = parseJson(readText(docs / "device.json").value_or(""));
    ASSERT_TRUE(stored);
    // Two entries left: the delivered one is gone from the stored schedule, so the next launch
    // cannot deliver it again.
    ASSERT_EQ((*stored)["notifications"].size(), 2u);
    // The start is 22:13:20 UTC and this entry is 3600 seconds later, hence 23:13:20.
    EXPECT_EQ((*stored)["notifications"][0]["utc"], "2023-11-14T23:13:20Z");
    EXPECT_EQ((*stored)["notifications"][0]["alert"], "in an hour");

    // Launched again 90 minutes later: the one that fell due meanwhile is dropped, not shown.
    ScopedLogCapture cap;
    // 5400 seconds lies between the two stored entries: the one at 3600 has fallen due and the one
    // at 7200 is still ahead.
    Engine e(EngineConfig{.documentsDir = docs.string(), .unixStart = kStart + 5400});
    e.device().installDesktop();
    auto s = e.device().notifications().scheduled();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].alert, "in two hours");
    EXPECT_TRUE(cap.contains("1 notifications fell due while the game was closed"));
    e.runFor(1000);
    EXPECT_TRUE(e.device().alerts().empty());
}

TEST(DesktopNotifications, DamagedEntriesAreSkippedAndTheLocalTokenIsStable) {
    auto docs = testsupport::freshDir("services");
    // The first entry has a text where the time belongs and a number for the alert, the second is
    // no object at all. The third is well formed, with its time in Unix seconds ahead of kStart,
    // and must survive its damaged neighbours.
    ASSERT_TRUE(writeFileAtomic(
        docs / "device.json",
        R"({"notifications": [{"time": "soon", "alert": 1}, 7, {"time": 1800000000, "alert": "ok"}]})"));
    ScopedLogCapture cap;
    Engine e(EngineConfig{.documentsDir = docs.string(), .unixStart = kStart});
    e.device().installDesktop();
    auto s = e.device().notifications().scheduled();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].alert, "ok");
    EXPECT_TRUE(cap.contains("2 damaged notification entries skipped"));

    Recorder r;
    r.attach(e.device().notifications());
    e.device().notifications().registerForPush();
    EXPECT_TRUE(r.seen.empty());
    e.step(16);
    // The local token is the MD5 of "push:" and the vendor id, so it stays the same for as long as
    // that id does, and registering again yields the same token.
    const std::string token = md5Hex("push:" + e.device().facts().vendorId());
    EXPECT_EQ(r.seen, std::vector<std::string>{"token " + token});
    e.device().notifications().registerForPush();
    e.step(16);
    EXPECT_EQ(r.seen.back(), "token " + token);
}

}  // namespace
