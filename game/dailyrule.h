#pragma once
// The daily-reward streak: which day of the fifteen-day calendar may be claimed today, and what a
// claim writes. The daily button and the calendar window share it, so both read a day the same
// way. `lastday` stays the three-digit day-of-year text that other readers know; the year of the
// claim is kept beside it in `lastyear`, so a return a year later is a gap, not the same day.

#include <ctime>
#include <optional>

#include "engine/io/json.h"

namespace ql {

namespace dailyrule {

constexpr int kDays = 15;
constexpr int kLoopBack = 5;  // after day 15 the calendar goes on at day 6

// The day due today (1..15), or nothing when today's reward is taken. Writes `day` back to 5
// (a streak past day 15) or to 0 (a gap, or a clock set back), as the calendar expects.
std::optional<int> due(eng::Json& dailyreward, const std::tm& today);

// A claim today: `day` + 1, `lastday` today's day-of-year text, `lastyear` today's year.
void claim(eng::Json& dailyreward, const std::tm& today);

// Days from the last claim to today (0 the same day, 1 the next); nothing before the first claim
// or when the record cannot be read. A record without `lastyear` (older saves) is taken as the
// latest date with its day of the year that is not after today.
std::optional<long long> daysSinceClaim(const eng::Json& dailyreward, const std::tm& today);

}  // namespace dailyrule

}  // namespace ql
