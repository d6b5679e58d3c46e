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
        {"older save, over the year's turn", {{"day", 3}, {"lastday", "365"}}, date(2026, 1), 4, 3},
        {"damaged lastday", {{"day", 3}, {"lastday", "abc"}}, date(2026, 100), 1, 0},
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

}  // namespace
