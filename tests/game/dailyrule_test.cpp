#include "game/dailyrule.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace {

using Json = nlohmann::json;
namespace dr = ql::dailyrule;

// A local date by its year and 1-based day of the year.
std::tm date(int year, int yday) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_yday = yday - 1;
    return t;
}

TEST(DailyStreak, TheDayDueAfterALastClaim) {
    struct Case {
        const char* what;
        Json record;
        std::tm today;
        std::optional<int> due;
        int dayAfter;
    };
    const Case cases[] = {
        {"never claimed", {{"day", 0}, {"lastday", false}}, date(2026, 100), 1, 0},
        {"claimed today",
         {{"day", 3}, {"lastday", "100"}, {"lastyear", 2026}},
         date(2026, 100),
         std::nullopt,
         3},
        {"claimed yesterday",
         {{"day", 3}, {"lastday", "099"}, {"lastyear", 2026}},
         date(2026, 100),
         4,
         3},
        {"day 15 loops back to 6",
         {{"day", 15}, {"lastday", "099"}, {"lastyear", 2026}},
         date(2026, 100),
         6,
         5},
        {"a day skipped",
         {{"day", 12}, {"lastday", "098"}, {"lastyear", 2026}},
         date(2026, 100),
         1,
         0},
        {"a clock set back",
         {{"day", 4}, {"lastday", "101"}, {"lastyear", 2026}},
         date(2026, 100),
         1,
         0},
        // Over the year's turn: 31 December of a common year and of a leap year.
        {"31 December to 1 January",
         {{"day", 7}, {"lastday", "365"}, {"lastyear", 2025}},
         date(2026, 1),
         8,
         7},
        {"31 December of a leap year",
         {{"day", 7}, {"lastday", "366"}, {"lastyear", 2024}},
         date(2025, 1),
         8,
         7},
        {"30 December of a leap year is a gap",
         {{"day", 7}, {"lastday", "365"}, {"lastyear", 2024}},
         date(2025, 1),
         1,
         0},
        // Over a leap day: 28 February to 29 February, and 29 February to 1 March.
        {"to the leap day",
         {{"day", 2}, {"lastday", "059"}, {"lastyear", 2028}},
         date(2028, 60),
         3,
         2},
        {"from the leap day",
         {{"day", 2}, {"lastday", "060"}, {"lastyear", 2028}},
         date(2028, 61),
         3,
         2},
        // A year later the same day of the year is a long gap, not today; a year and a day
        // later is no streak either.
        {"the same day a year later",
         {{"day", 9}, {"lastday", "060"}, {"lastyear", 2026}},
         date(2027, 60),
         1,
         0},
        {"a year and a day later",
         {{"day", 9}, {"lastday", "060"}, {"lastyear", 2026}},
         date(2027, 61),
         1,
         0},
        // Saves from before the year was kept: the latest such day not after today.
        {"older save, yesterday", {{"day", 3}, {"lastday", "099"}}, date(2026, 100), 4, 3},
        {"older save, claimed today",
         {{"day", 3}, {"lastday", "100"}},
         date(2026, 100),
         std::nullopt,
         3},
        {"older save, claimed today, 31 December of a leap year",
         {{"day", 3}, {"lastday", "366"}},
         date(2024, 366),
         std::nullopt,
         3},
        {"older save, over the year's turn", {{"day", 3}, {"lastday", "365"}}, date(2026, 1), 4, 3},
        {"damaged lastday", {{"day", 3}, {"lastday", "abc"}}, date(2026, 100), 1, 0},
        // Stored fields out of range are damage, read as a gap: never an overflow, never a cast
        // of a number that does not fit.
        {"a year near the limit",
         {{"day", 3}, {"lastday", "099"}, {"lastyear", 9223372036854775807LL}},
         date(2026, 100),
         1,
         0},
        {"a negative year",
         {{"day", 3}, {"lastday", "099"}, {"lastyear", -9223372036854775807LL}},
         date(2026, 100),
         1,
         0},
        {"a day beyond any year", {{"day", 3}, {"lastday", 1e12}}, date(2026, 100), 1, 0},
        {"day 367", {{"day", 3}, {"lastday", "367"}}, date(2026, 100), 1, 0},
        {"a day that is not whole", {{"day", 3}, {"lastday", 99.5}}, date(2026, 100), 1, 0},
        {"the 366th of a common year",
         {{"day", 3}, {"lastday", "366"}, {"lastyear", 2025}},
         date(2026, 1),
         1,
         0},
        {"a streak count beyond the calendar",
         {{"day", 1e300}, {"lastday", "099"}, {"lastyear", 2026}},
         date(2026, 100),
         6,
         5},
    };
    for (const auto& c : cases) {
        Json r = c.record;
        EXPECT_EQ(dr::due(r, c.today), c.due) << c.what;
        EXPECT_EQ(r["day"], c.dayAfter) << c.what;
        // A second ask on the same day gives the same answer.
        EXPECT_EQ(dr::due(r, c.today), c.due) << c.what << " (asked again)";
    }
}

TEST(DailyStreak, AClaimWritesTheDayTheDayOfTheYearAndTheYear) {
    Json r = {{"day", 0}, {"lastday", false}};
    dr::claim(r, date(2026, 5));
    EXPECT_EQ(r, (Json{{"day", 1}, {"lastday", "005"}, {"lastyear", 2026}}));
    EXPECT_EQ(dr::due(r, date(2026, 5)), std::nullopt);
    EXPECT_EQ(dr::due(r, date(2026, 6)), 2);
    // Fifteen claims in a row, then the calendar goes on at day 6.
    for (int d = 6; d <= 19; ++d) {
        ASSERT_TRUE(dr::due(r, date(2026, d)));
        dr::claim(r, date(2026, d));
    }
    EXPECT_EQ(r["day"], 15);
    EXPECT_EQ(dr::due(r, date(2026, 20)), 6);
    dr::claim(r, date(2026, 20));
    EXPECT_EQ(r["day"], 6);
}

// The one calendar every comparison of days goes through: a day's number across leap days, year
// ends and a clock set back, and the checked readers of stored day and year fields.
TEST(DayRule, OneCalendarForEveryDayComparison) {
    namespace dr = ql::dayrule;
    struct Span {
        const char* what;
        std::tm from, to;
        long long days;  // to - from
    };
    const Span spans[] = {
        {"the next day", date(2026, 100), date(2026, 101), 1},
        {"over a common year's end", date(2025, 365), date(2026, 1), 1},
        {"over a leap year's end", date(2024, 366), date(2025, 1), 1},
        {"onto the leap day", date(2028, 59), date(2028, 60), 1},
        {"over the leap day", date(2028, 59), date(2028, 61), 2},
        {"a whole leap year", date(2024, 1), date(2025, 1), 366},
        {"a century that is no leap year", date(2100, 59), date(2100, 60), 1},
        {"a clock set back", date(2026, 101), date(2026, 100), -1},
        {"a clock set back over the year's end", date(2026, 1), date(2025, 365), -1},
    };
    for (const auto& c : spans)
        EXPECT_EQ(dr::dayNumber(c.to) - dr::dayNumber(c.from), c.days) << c.what;

    EXPECT_EQ(dr::isoDate(date(2024, 60)), "2024-02-29");
    EXPECT_EQ(dr::isoDate(date(2024, 366)), "2024-12-31");
    EXPECT_EQ(dr::isoFromDay(dr::dayNumber(date(2025, 1))), "2025-01-01");
    EXPECT_EQ(dr::storedIso("2024-02-29"), dr::dayNumber(date(2024, 60)));
    EXPECT_EQ(dr::yearDayText(date(2026, 5)), "005");

    // Saves without the year: the latest such day on or before today.
    EXPECT_EQ(dr::latestOnOrBefore(99, date(2026, 100)), dr::dayNumber(date(2026, 99)));
    EXPECT_EQ(dr::latestOnOrBefore(100, date(2026, 100)), dr::dayNumber(date(2026, 100)));
    EXPECT_EQ(dr::latestOnOrBefore(365, date(2026, 1)), dr::dayNumber(date(2025, 365)));
    EXPECT_EQ(dr::latestOnOrBefore(366, date(2026, 1)), dr::dayNumber(date(2025, 365)))
        << "the 366th of a common year reads as its last day";

    struct Stored {
        Json value;
        std::optional<int> yearDay;
        std::optional<long long> year;
    };
    const Stored stored[] = {
        {Json(1), 1, std::nullopt},
        {Json(366), 366, std::nullopt},
        {Json("045"), 45, std::nullopt},
        {Json(2026), std::nullopt, 2026},
        {Json(0), std::nullopt, std::nullopt},
        {Json(367), std::nullopt, std::nullopt},
        {Json(-1), std::nullopt, std::nullopt},
        {Json(45.5), std::nullopt, std::nullopt},
        {Json(1e300), std::nullopt, std::nullopt},
        {Json(9223372036854775807LL), std::nullopt, std::nullopt},
        {Json(18446744073709551615ULL), std::nullopt, std::nullopt},
        {Json("1e3"), std::nullopt, std::nullopt},
        {Json("2026"), std::nullopt, std::nullopt},
        {Json(true), std::nullopt, std::nullopt},
        {Json::object(), std::nullopt, std::nullopt},
    };
    for (const auto& c : stored) {
        EXPECT_EQ(dr::storedYearDay(&c.value), c.yearDay) << c.value;
        EXPECT_EQ(dr::storedYear(&c.value), c.year) << c.value;
    }
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "0999-01-01", "2024-1-1",
                            "2024-01-01x", "abcd-ef-gh", ""})
        EXPECT_EQ(dr::storedIso(bad), std::nullopt) << bad;
}

}  // namespace
