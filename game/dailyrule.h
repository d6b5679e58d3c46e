#pragma once
// The daily-reward streak: which day of the fifteen-day calendar may be claimed today, and what a
// claim writes. The daily button and the calendar window share it, so both read a day the same
// way. `lastday` stays the three-digit day-of-year text that other readers know; the year of the
// claim is kept beside it in `lastyear`, so a return a year later is a gap, not the same day.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/json.h"

namespace ql {

// The one calendar of the game: every comparison of days (the daily calendar, the missions, the
// VIP bonus, the time away) counts on it, on the real Gregorian calendar, and reads the stored
// day and year fields through its checked readers.
namespace dayrule {

// The years a stored date may name; anything else is damage (or a clock far off).
constexpr long long kFirstYear = 1900, kLastYear = 9999;

bool leap(long long year);
int yearLength(long long year);
int daysInMonth(long long year, int month);
// Days from 1970-01-01 to the civil date (proleptic Gregorian); any year, month 1..12.
long long civilDays(long long year, int month, int day);
// Days from 1970-01-01 to day `yday` (1..366) of `year`.
long long dayOfYear(long long year, int yday);
// The date of `t` (its year and day of the year) as days from 1970-01-01.
long long dayNumber(const std::tm& t);
// "YYYY-MM-DD" of `t`, and of a day number.
std::string isoDate(const std::tm& t);
std::string isoFromDay(long long days);
// The day of the year of `t` as the stored three-digit text ("%j").
std::string yearDayText(const std::tm& t);

// Checked readers of stored fields; nothing (and no exception) for anything out of range.
// A day of the year: a whole number, or a text of up to three digits, in 1..366.
std::optional<int> storedYearDay(const eng::Json* v);
// A year: a whole number in kFirstYear..kLastYear.
std::optional<long long> storedYear(const eng::Json* v);
// A full date "YYYY-MM-DD" of a real day in those years, as a day number.
std::optional<long long> storedIso(std::string_view text);
std::optional<long long> storedIso(const eng::Json* v);

// The day a stored day of the year names, for saves that kept no year: the latest such day on or
// before `today` (the 366th of a common year reads as its 365th).
long long latestOnOrBefore(int yday, const std::tm& today);
// The day `yday` of `year` names: nothing when that year has no such day.
std::optional<long long> checkedDay(long long year, int yday);

}  // namespace dayrule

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
