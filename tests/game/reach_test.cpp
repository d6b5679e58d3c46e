// A module reached through the registry: the live one, or a skipped call that says so once.
#include "game/reach.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "game/constdata.h"
#include "game/src/missions.h"

namespace {

// Each kind of call below meets one empty slot: reach() the missions, gameSettings() the globdata
// and catalogue() the constdata. The repeated calls must add no log line.
TEST(Reach, AnAbsentModuleIsLoggedOncePerRegistryAndNothingStandsInForIt) {
    eng::ScopedLogCapture log;
    {
        ql::RegistryScope scope;
        EXPECT_EQ(ql::reach(ql::R().missions), nullptr);
        EXPECT_EQ(ql::reach(ql::R().missions), nullptr);
        EXPECT_EQ(ql::R().missions, nullptr) << "a miss must not fill the slot";
        // A module tested alone reads and writes a record nothing saves, and finds no rows.
        ql::gameSettings()["x"] = 1;
        EXPECT_EQ(ql::gameSettings()["x"], 1);
        EXPECT_EQ(ql::R().GD, nullptr);
        EXPECT_EQ(ql::R().constdata, nullptr);
        (void)ql::catalogue();
        EXPECT_EQ(ql::R().constdata, nullptr);
    }
    std::vector<std::string> absent;
    for (const auto& l : log.lines())
        if (l.starts_with("registry: ")) absent.push_back(l);
    // Comparing the whole list checks the order of first misses and rules out duplicates.
    EXPECT_EQ(absent, (std::vector<std::string>{
                          "registry: missions is absent; its calls are skipped",
                          "registry: globdata is absent; its calls are skipped",
                          "registry: constdata is absent; its calls are skipped",
                      }));
    // A fresh registry names the miss again.
    log.clear();
    // The first scope has ended, so this registry starts with no miss on record.
    ql::RegistryScope again;
    (void)ql::reach(ql::R().missions);
    EXPECT_TRUE(log.contains("registry: missions is absent"));
}

TEST(Reach, APresentModuleIsTheSlotsOwn) {
    ql::RegistryScope scope;
    ql::R().constdata = std::make_shared<ql::constdata>();
    // Addresses are compared, so a copy or a substitute would fail.
    EXPECT_EQ(&ql::catalogue(), ql::R().constdata.get());
    EXPECT_EQ(ql::reach(ql::R().constdata), ql::R().constdata.get());
}

}  // namespace

namespace {

TEST(Reach, ScriptedDrawsAreHeldToTheAskedRange) {
    ql::RegistryScope scope;
    for (int i = 0; i < 50; ++i) {
        const int v = ql::randomBetween(3, 5);
        EXPECT_TRUE(v >= 3 && v <= 5) << v;
    }
    // The hook ignores the range, and its 99 is brought down to the high end, 8.
    ql::R().randomDraw = [](int, int) { return 99; };
    EXPECT_EQ(ql::randomBetween(1, 8), 8);
    ql::R().randomDraw = [](int lo, int) { return lo; };
    EXPECT_EQ(ql::randomBetween(4, 9), 4);
    // The hook still returns the low end, 7. Merely capping it at the high end would give 2, so an
    // empty range needs its own case.
    EXPECT_EQ(ql::randomBetween(7, 2), 7) << "an empty range gives its low end";
}

}  // namespace
