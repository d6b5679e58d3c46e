/*
 * Checks when a timed box may be granted, how long it stays closed and how damaged saved state is
 * read, against a clock that the tests move by hand. The fixture starts an engine at a fixed Unix
 * time and puts a real inventory and settings record in the registry. The tests call the box and
 * also read or write its "freetimebox" record directly. Both the wait and the next grant are
 * counted from that record's timelast, so what a query returns depends on where the clock was put
 * just before it.
 */
#include "game/freetimebox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/runtime/engine.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "support/device_clock.h"
#include "support/testdir.h"

namespace {

using Json = nlohmann::json;

class FreeBox : public ::testing::Test {
protected:
    eng::Engine e{eng::EngineConfig{.unixStart = 5'000'000}};
    testsupport::DeviceClock now{e};
    ql::RegistryScope reg;
    std::filesystem::path docs = testsupport::freshDir("freetimebox");
    std::shared_ptr<ql::inventory> inv = std::make_shared<ql::inventory>(docs, "salt");
    // The registry must hold the inventory and the game data before the reference can be bound, so
    // this initialiser fills both. It uses reg, docs and inv, which therefore have to be declared
    // above it.
    Json& settings = [this]() -> Json& {
        reg.registry().inventory = inv;
        reg.registry().GD = std::make_shared<ql::globdata>(docs, *inv);
        return reg.registry().GD->settings;
    }();
    ql::freetimebox box;
};

TEST_F(FreeBox, TheFirstBoxComesAtOnceAndWaitsSixHours) {
    EXPECT_TRUE(box.checkGiveBox());
    EXPECT_FALSE(box.checkBox());
    EXPECT_EQ(box.getTimeOpenBox(), 0);
    ASSERT_TRUE(box.getBox({}));
    EXPECT_EQ(settings["freetimebox"], (Json{{"active", true}, {"timelast", std::int64_t(now)}}));
    EXPECT_TRUE(box.checkBox());
    EXPECT_EQ(box.getTimeOpenBox(), 21600);
    now += 21599;
    EXPECT_EQ(box.getTimeOpenBox(), 1);
    now += 1;
    EXPECT_EQ(box.getTimeOpenBox(), 0);
}

TEST_F(FreeBox, OneBoxPerThirtySixHoursAndNoneWhileOneWaits) {
    const std::int64_t t = now;
    box.getBox({});
    now = t + 200000;
    EXPECT_FALSE(box.checkGiveBox()) << "a box waits unclaimed";
    // Seven hours is past the six-hour wait, so the box can be claimed. The claim leaves timelast
    // at t: the 36 hours (129600 s) run from the grant, not from the claim.
    now = t + 7 * 3600;
    box.claim();
    EXPECT_FALSE(box.checkBox());
    EXPECT_EQ(settings["freetimebox"]["timelast"], t);
    now = t + 129600;
    EXPECT_FALSE(box.checkGiveBox()) << "exactly 36 h is not enough";
    now = t + 129601;
    EXPECT_TRUE(box.checkGiveBox());
    // A clock set back before the last box: the wait never grows past six hours.
    now = t - 100;
    EXPECT_EQ(box.getTimeOpenBox(), 21600);
    now = t - 86400 * 400;
    EXPECT_EQ(box.getTimeOpenBox(), 21600);
    EXPECT_FALSE(box.checkGiveBox());
}

TEST_F(FreeBox, DamagedStateReadsAsNoBox) {
    settings["freetimebox"] = "garbage";
    EXPECT_TRUE(box.checkGiveBox());
    EXPECT_FALSE(box.checkBox());
    settings["freetimebox"] = {{"active", "yes"}, {"timelast", "soon"}};
    EXPECT_FALSE(box.checkBox());
    EXPECT_EQ(box.getTimeOpenBox(), 0);
}

// A grant time the clock cannot show (beyond 64 bits, the lowest 64-bit time, a fraction) reads as
// no grant: a box is due and nothing counts down, with no overflow in the time since.
TEST_F(FreeBox, AGrantTimeBeyondTheClockReadsAsNoGrant) {
    for (const Json& t : {Json(1e300), Json(-9.3e18), Json(INT64_MIN), Json(-1), Json(12.5)}) {
        settings["freetimebox"] = {{"active", false}, {"timelast", t}};
        EXPECT_TRUE(box.checkGiveBox()) << t;
        EXPECT_EQ(box.getTimeOpenBox(), 0) << t;
        EXPECT_EQ(settings["freetimebox"]["timelast"], t) << "the file keeps its value";
    }
}

}  // namespace
