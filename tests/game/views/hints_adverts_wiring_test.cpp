// The hint controller, the adverts and the reminders as the main scene's own wiring sets them up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/services/device.h"
#include "fixture.h"
#include "game/adsapi.h"
#include "game/interface.h"
#include "game/pushcontrol.h"
#include "game/smart_finger.h"

using ::testing::Contains;
using viewstest::kNoon;
using viewstest::Scene;

TEST_F(Scene, TheHintControllerAdvertsAndRemindersTakeTheirSteps) {
    launch(
        kNoon, [](ql::yasliLinks& l) { l = ql::wiredLinks(); },
        [this] { settings()["notification"] = true; });
    for (int n : {1, 17, 49}) EXPECT_THAT(scene->stepsRun(), Contains(n)) << "step " << n;
    auto& r = ql::R();
    ASSERT_TRUE(r.smart_finger);
    // The scene's own controller, whose state shows what it was given and heard.
    auto& hints = dynamic_cast<ql::smart_finger&>(*r.smart_finger);
    EXPECT_TRUE(hints.catalogue) << "the hints";
    EXPECT_TRUE(hints.refs.box_field) << "the gift box";
    ASSERT_TRUE(r.adsapi);
    ASSERT_TRUE(r.pushcontrol);

    // The session start rescheduled the four reminders.
    EXPECT_EQ(r.device->notifications().scheduled().size(), 4U);
    EXPECT_EQ(settings()["notificationOn"], true);

    // The idle count runs on its own, and a HUD button's report restarts it.
    engine->runFor(1000);
    EXPECT_GT(hints.timework, 0.5);
    EXPECT_GT(hints.timeout, 0);
    // The shop button reports "store" before anything else.
    r.interface->btncallback.at("store")(eng::TouchEvent{});
    EXPECT_EQ(hints.timeout, 0);
    EXPECT_EQ(r.adsapi->state, "noinit") << "the tutorial is not past step 8";
}
