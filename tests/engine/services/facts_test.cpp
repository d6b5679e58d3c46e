// Identifiers, system facts and the UTC calendar.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "engine/services/store.h"
#include "support/testdir.h"

using namespace eng;

namespace {

TEST(DateTime, UnixSecondsToTheUtcCalendarAndBack) {
    struct Case {
        int64_t t;
        DateTime d;
        const char* iso;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}, "1970-01-01T00:00:00Z"},
        {951782400, {2000, 2, 29, 0, 0, 0}, "2000-02-29T00:00:00Z"},  // a leap day
        {1704067199, {2023, 12, 31, 23, 59, 59}, "2023-12-31T23:59:59Z"},
        {1704067200, {2024, 1, 1, 0, 0, 0}, "2024-01-01T00:00:00Z"},
        {4102444800, {2100, 1, 1, 0, 0, 0}, "2100-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTime::utc(c.t), c.d) << c.t;
        EXPECT_EQ(c.d.unixSeconds(), c.t) << c.iso;
        EXPECT_EQ(c.d.iso(), c.iso);
    }
    // Out-of-range fields carry over, as a time rule that adds seconds to a field may leave them.
    EXPECT_EQ((DateTime{2023, 12, 31, 23, 59, 60}).unixSeconds(), 1704067200);

    // The device clock, moved by hand like a player's phone clock.
    Engine e(EngineConfig{.unixStart = 1704067199});
    EXPECT_EQ(e.device().utcNow(), (DateTime{2023, 12, 31, 23, 59, 59}));
    e.clock().shiftDevice(86400);
    EXPECT_EQ(e.device().utcNow(), (DateTime{2024, 1, 1, 23, 59, 59}));
}

TEST(SystemFacts, TheOsTextAndStoreFollowThePlatform) {
    Engine e;
    auto& f = e.device().facts();
    EXPECT_EQ(f.osText(), "IOS");  // the desktop counts as the simulator
    EXPECT_EQ(f.targetStore(), "none");
    e.device().info.platform = "android";
    e.device().info.targetStore = "google";
    EXPECT_EQ(f.osText(), "ANDROID");
    EXPECT_EQ(f.targetStore(), "google");
    e.device().info.platform = "ios";
    EXPECT_EQ(f.osText(), "IOS");

    auto* s = e.device().scriptedFacts();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(f.advertisingId(), std::optional<std::string>(kZeroId));
    s->advertising.reset();
    s->topInset = 44;
    EXPECT_FALSE(f.advertisingId());
    EXPECT_EQ(f.safeAreaTopInset(), 44);
}

TEST(DesktopSystemFacts, TheVendorIdIsStablePerDocumentsFolder) {
    auto a = testsupport::freshDir("services", "-a"), b = testsupport::freshDir("services", "-b");
    auto vendorIn = [](const std::filesystem::path& docs) {
        Engine e(EngineConfig{.documentsDir = docs.string()});
        e.device().installDesktopFacts();
        EXPECT_EQ(e.device().facts().advertisingId(), std::optional<std::string>(kZeroId));
        EXPECT_EQ(e.device().facts().safeAreaTopInset(), 0);
        return e.device().facts().vendorId();
    };
    std::string first = vendorIn(a);
    EXPECT_TRUE(DesktopSystemFacts::isUuid(first)) << first;
    EXPECT_EQ(first[14], '4');  // a random (version 4) id
    EXPECT_EQ(vendorIn(a), first);
    EXPECT_NE(vendorIn(b), first);

    // A damaged record: kept aside, a new id made and kept from then on.
    ASSERT_TRUE(writeFileAtomic(a / "device.json", "{\"vendorId\": 12"));
    ScopedLogCapture cap;
    std::string fresh = vendorIn(a);
    EXPECT_TRUE(DesktopSystemFacts::isUuid(fresh));
    EXPECT_NE(fresh, first);
    EXPECT_TRUE(cap.contains("kept as \"device.bad.json\""));
    EXPECT_EQ(readText(a / "device.bad.json").value_or(""), "{\"vendorId\": 12");
    EXPECT_EQ(vendorIn(a), fresh);
    // A stored value that is no id.
    ASSERT_TRUE(writeFileAtomic(a / "device.json", "{\"vendorId\": \"../../etc\"}"));
    EXPECT_TRUE(DesktopSystemFacts::isUuid(vendorIn(a)));
}

}  // namespace
