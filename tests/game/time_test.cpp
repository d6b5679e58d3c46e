/*
 * Pins how seconds become clock text and whole hours, both rounding to the nearest second before
 * splitting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/imghelper_time.h"

using ql::generateTextTime;
using ql::generateTimeHour;

TEST(TimeText, RoundingAndFieldBoundaries) {
    struct Case {
        double seconds;
        // Fields kept, counted from the seconds leftwards; higher ones are dropped, not folded in,
        // so 3725 s gives "02:05" with 2 and "05" with 1.
        int count;
        const char* text;
    } cases[] = {
        {0, 2, "00:00"},         {59.4, 2, "00:59"},     {59.5, 2, "01:00"},
        {59.999, 1, "00"},       {60, 2, "01:00"},       {599, 2, "09:59"},
        {600, 2, "10:00"},       {3599.4, 2, "59:59"},   {3600, 3, "01:00:00"},
        {3725, 3, "01:02:05"},   {3725, 2, "02:05"},     {3725, 1, "05"},
        {86399, 3, "23:59:59"},  {90000, 3, "25:00:00"}, {360000, 3, "100:00:00"},
        {3599.5, 3, "01:00:00"}, {9, 3, "00:00:09"},     {36000, 3, "10:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(generateTextTime(c.seconds, c.count), c.text) << c.seconds << " / " << c.count;
}

TEST(TimeText, OutsideTheDomainReadsAsZero) {
    EXPECT_EQ(generateTextTime(-0.4, 2), "00:00");
    // Negative input still honours the field count and shows no minus sign.
    EXPECT_EQ(generateTextTime(-75, 3), "00:00:00");
    EXPECT_EQ(generateTextTime(std::nan(""), 2), "00:00");
}

TEST(TimeText, WholeHours) {
    EXPECT_EQ(generateTimeHour(7199), 1);
    // Rounds up to 7200 s first, hence 2; truncating would give 1.
    EXPECT_EQ(generateTimeHour(7199.5), 2);
    EXPECT_EQ(generateTimeHour(3599.4), 0);
    EXPECT_EQ(generateTimeHour(0), 0);
}
