#pragma once
// One recording stand-in for the missions, the achievements and the hint controller, so the
// order of their calls shows in one log.

#include "support/achievement_fake.h"
#include "support/missions_fake.h"
#include "support/smart_finger_fake.h"

namespace testsupport {

struct FakeGoals : MissionsFake, AchievementFake, SmartFingerFake {};

}  // namespace testsupport
