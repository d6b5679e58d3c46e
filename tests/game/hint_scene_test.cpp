// The hint catalogue's view of the running scene, as the registry serves it.
#include <gtest/gtest.h>

#include <ctime>

#include "game/hint_catalogue.h"
#include "support/core_fixture.h"

namespace {

using HintScene = coretest::Core;

// The daily-reward hint asks the scene for today: the device clock's day, which --clock sets
// and a player may move, not the computer's.
TEST_F(HintScene, TodayIsTheDeviceClocksDay) {
    e.clock().setUnixStart(1714640400);  // 2024-05-02 09:00:00 UTC
    auto scene = ql::registryHintScene();
    ASSERT_TRUE(scene);
    const std::tm device = e.clock().localTime();
    const std::tm today = scene->today();
    EXPECT_EQ(today.tm_year, device.tm_year);
    EXPECT_EQ(today.tm_yday, device.tm_yday);
    EXPECT_EQ(today.tm_year + 1900, 2024);

    e.clock().shiftDevice(3 * 86400);
    EXPECT_EQ(scene->today().tm_yday, e.clock().localTime().tm_yday);
}

}  // namespace
