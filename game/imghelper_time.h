#pragma once
// Clock texts of countdowns ("05:00", "01:02:05") and the countdown panel that hangs under a
// growing tree or a mini blocker.
#include <string>

namespace ql {

// `count` 3: HH:MM:SS, 2: MM:SS, 1: SS; each field at least two digits and never cut, the
// seconds rounded half up first. Fields that the count leaves out are dropped, not carried.
std::string generateTextTime(double seconds, int count);

// Whole hours in the seconds rounded half up to whole seconds.
long long generateTimeHour(double seconds);

}  // namespace ql
