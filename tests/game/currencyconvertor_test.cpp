/*
 * Pins down arithmetic on amounts held as decimal text, so that they can grow past the built-in
 * number types. Most tests call one group of static functions on literal texts and compare the
 * exact resulting text, while others look at the digit arrays underneath or at a ccValue, whose
 * full text, short form and digits must agree after each change. The tests share no state. Where
 * one ccValue runs through a test, its steps build on each other and their order matters.
 */
#include "game/currencyconvertor.h"

#include <gtest/gtest.h>

#include <string>

using ql::ccValue;
using ql::currencyconvertor;
using cc = ql::currencyconvertor;

namespace {

// The product is text because a row such as 5 x 1e20 has a result beyond 64-bit integers, and it
// must match digit for digit.
struct FactorCase {
    const char* amount;
    double factor;
    const char* product;
};

// The fraction of the product is cut, not rounded: 12345 x 0.08 is 987.6 and gives 987, and 999 x
// 0.3333333333 is 332.9999999667 and gives 332.
TEST(CandyArithmetic, MultiplyByRealFactorTruncates) {
    const FactorCase cases[] = {
        {"4500", 1.2, "5400"},
        {"4500", 0.4, "1800"},
        {"4500", 1 + 3 * 0.2, "7200"},
        {"999", 1.0 / 3, "332"},  // the factor counts as 0.3333333333
        {"12345", 0.08, "987"},
        {"7", 0.2, "1"},
        {"1", 0.4, "0"},
        {"123", 0, "0"},
        {"1234.56", 2, "2468"},  // only the whole part counts
        {"", 5, "0"},
        {"1000000", 1.0 / 14, "71428"},  // 1/14 acts as 0.0714285714
        {"100", 0.0001, "0"},
        {"10000", 0.0001, "1"},
        {"5", 1e20, "500000000000000000000"},
        {"5", 1e-11, "0"},  // no kept fraction digit is non-zero
        {"5", -2, "0"},     // a negative factor never makes a negative amount
    };
    for (const auto& c : cases)
        EXPECT_EQ(cc::mult_str_to_num(c.amount, c.factor), c.product)
            << c.amount << " x " << c.factor;
}

TEST(CandyArithmetic, FactorIsWrittenWith14DigitsThen10FractionDigits) {
    // The digits divided by ten to the power of the integer give the factor as written:
    // "123456789" with 3 stands for 123456.789. Leading and trailing zeros are gone, so 0.4 is "4"
    // with 1.
    struct Case {
        double factor;
        const char* F;
        int p;
    };
    const Case cases[] = {
        {2.0, "2", 0},       {1 + 3 * 0.2, "16", 1},  // written 1.6, not 1.6000000000000001
        {0.4, "4", 1},       {1.0 / 3, "3333333333", 10},  {48, "48", 0},
        {0.1 + 0.2, "3", 1}, {123456.789, "123456789", 3}, {0, "0", 0},
    };
    for (const auto& c : cases) {
        const auto f = cc::readFactor(c.factor);
        EXPECT_EQ(f.F, c.F) << c.factor;
        EXPECT_EQ(f.p, c.p) << c.factor;
    }
}

TEST(CandyArithmetic, WorkedValuesOfTheTextOperations) {
    EXPECT_EQ(cc::mult_str_to_str("12000", "2"), "24000");
    EXPECT_EQ(cc::mult_str_to_str("1.5", "1.5"), "2.25");
    // The product has as many fraction digits as both inputs together, and a trailing zero stays:
    // 05 x 2 is 10 with one fraction digit, hence 1.0 and not 1.
    EXPECT_EQ(cc::mult_str_to_str("0.5", "2"), "1.0");
    EXPECT_EQ(cc::amount_str_str("999", "1"), "1000");
    EXPECT_EQ(cc::subtract_str_str("1000", "1"), "999");
    EXPECT_EQ(cc::subtract_str_str("100", "100"), "0");
    EXPECT_TRUE(cc::isThereMore_str("100", "100"));
    EXPECT_FALSE(cc::isThereMore_str("999", "1000"));

    // The expected result is the whole quotient plus one, capped at 1001. 1000 / 300 holds 3 whole
    // times and gives 4; 8999 / 9 holds 999 times and gives 1000; 9000 / 9 reaches the cap.
    struct Div {
        const char* a;
        const char* b;
        int r;
    };
    const Div divisions[] = {
        {"1000", "300", 4},
        {"299", "300", 1},
        {"999", "1", 1000},
        {"5000000", "1", 1001},
        {"900", "300", 4},   // exact multiples count one more
        {"123", "0", 1001},  // taking zero never fails
        {"5", "00", 1},      // a divisor with more digits fails at once
        {"300000", "300", 1001},
        {"1234.56", "1234", 2},
        // Quotients three digits longer than the divisor still count in full below the cap:
        // an upgrade priced 100 to 1000 times a balance.
        {"1000", "9", 112},
        {"8999", "9", 1000},
        {"9000", "9", 1001},
        {"99999", "100", 1000},
        {"12345", "99", 125},
    };
    for (const auto& d : divisions)
        EXPECT_EQ(cc::division_str_str(d.a, d.b), d.r) << d.a << " / " << d.b;
}

// Up to four digits stay as they are. Beyond that, groups of three digits are replaced by a suffix
// until two to four digits lead, followed by one cut fraction digit unless it is zero: 12999 gives
// 12.9a, 10000 gives 10a.
TEST(CandyArithmetic, ShortFormWorkedValues) {
    const std::pair<std::string, std::string> cases[] = {
        {"7", "7"},
        {"1234", "1234"},
        {"9999", "9999"},
        {"12345", "12.3a"},
        {"10000", "10a"},
        {"10500", "10.5a"},
        {"12999", "12.9a"},
        {"99999", "99.9a"},
        {"100000", "100a"},
        {"123456", "123.4a"},
        {"1000000", "1000a"},
        {"1234567", "1234.5a"},
        {"12345678", "12.3b"},
        {"1234567890", "1234.5b"},
        {"12345678901", "12.3c"},
        {"1" + std::string(78, '0'), "1000z"},
        {"1" + std::string(79, '0'), "10aa"},
        {"1234.56", "1234"},
        {"0", "0"},
        {"", ""},
    };
    for (const auto& [amount, form] : cases) EXPECT_EQ(cc::createShort(amount), form) << amount;
}

// The suffix has no zero digit, so z is followed by aa. With 25 letters, 51 is 2 x 25 + 1 and
// reads ba, and 650 is 25 x 25 + 25 and reads zz.
TEST(CandyArithmetic, ShortFormSuffixIsBijectiveBase25WithoutQ) {
    // k thousands-groups: an amount of 3k + 2 digits has the suffix of k.
    auto suffixOf = [](std::size_t k) {
        std::string s = cc::createShort("1" + std::string(3 * k + 1, '0'));
        // A one followed by 3k + 1 zeros leads with "10" and has no fraction, so dropping two
        // characters leaves the suffix: "10a" becomes "a".
        return s.substr(2);
    };
    const std::pair<std::size_t, std::string> cases[] = {
        {1, "a"},   {2, "b"},   {16, "p"},  {17, "r"},   {25, "z"},    {26, "aa"},
        {27, "ab"}, {50, "az"}, {51, "ba"}, {650, "zz"}, {651, "aaa"},
    };
    for (const auto& [k, suffix] : cases) EXPECT_EQ(suffixOf(k), suffix) << k;
}

TEST(CandyArithmetic, WholePartOnlyAndNonDigitsSkipped) {
    EXPECT_EQ(cc::amount_str_str("1234.56", "1"), "1235");
    EXPECT_EQ(cc::subtract_str_str("1234.56", "34.9"), "1200");
    EXPECT_EQ(cc::amount_str_str("1 2a3", "7"), "130");
    // Digits are stored from the lowest place up, so 4500 starts with its two zeros.
    EXPECT_EQ(cc::createData("4500"), (ql::digitArray{0, 0, 5, 4}));
    // The point keeps its own place in the array, so createData does not cut the fraction; the sum
    // and difference above do.
    EXPECT_EQ(cc::createData("1.5"), (ql::digitArray{5, ql::kPoint, 1}));
    EXPECT_EQ(cc::createData("x9-"), (ql::digitArray{9}));
}

TEST(CandyArithmetic, SubtractingMoreLeavesEverythingAsItWas) {
    EXPECT_EQ(cc::subtract_str_str("99", "100"), "0");
    EXPECT_FALSE(cc::sub(cc::createData("99"), cc::createData("100")));
    EXPECT_FALSE(cc::sub(cc::createData("100"), cc::createData("101")));
    // Both sides are worth five, but the leading zero makes the second one longer, and that alone
    // refuses the subtraction.
    EXPECT_FALSE(cc::sub(cc::createData("5"), cc::createData("05")));

    ccValue v = cc::create("500");
    // This call reports nothing, so a refusal shows only in the unchanged record. The checkAnd
    // form below returns whether the amount was taken.
    cc::subtract_cc_str(v, "501");
    EXPECT_EQ(v.full, "500");
    EXPECT_EQ(v.short_, "500");
    EXPECT_FALSE(cc::checkAndSubtract_cc_str(v, "600"));
    EXPECT_TRUE(cc::checkAndSubtract_cc_str(v, "500"));
    EXPECT_EQ(v.full, "0");
}

// 1000 - 999 leaves four digits, 0001. The record has to drop the zeros, since a text's raw length
// decides comparisons.
TEST(CandyArithmetic, DigitSubtractionKeepsLeadingZerosForTheCaller) {
    auto r = cc::sub(cc::createData("1000"), cc::createData("999"));
    ASSERT_TRUE(r);
    EXPECT_EQ(cc::toText(*r), "0001");
    ccValue v = cc::create("1000");
    cc::subtract_cc_str(v, "999");
    EXPECT_EQ(v.full, "1");
    EXPECT_EQ(v.data, (ql::digitArray{1}));
}

TEST(CandyArithmetic, ProductOfZeroHasNoLeadingZeros) {
    // The schoolbook rows of 0 x 12000 are five digits of zeros; as an
    // amount that would compare larger than any four-digit balance.
    EXPECT_EQ(cc::mult_str_to_str("0", "12000"), "0");
    EXPECT_EQ(cc::toText(cc::mult_tlbs(cc::createData("0"), cc::createData("12000"))), "00000");
    EXPECT_EQ(cc::mult_str_to_str("0.05", "0.5"), "0.025");
    // Without a whole part in the inputs the product has none either, while zeros after the point
    // stay: .5 x .1 gives .05.
    EXPECT_EQ(cc::mult_str_to_str(".5", ".5"), ".25");
    EXPECT_EQ(cc::mult_str_to_str(".5", ".1"), ".05");
    EXPECT_EQ(cc::mult_str_to_str("99", "99"), "9801");
}

TEST(CandyArithmetic, ValueRecordStaysInStep) {
    ccValue zero = cc::create("0");
    EXPECT_EQ(zero.data, (ql::digitArray{0}));
    EXPECT_EQ(zero.short_, "0");

    ccValue v = cc::create("12344.9");
    EXPECT_EQ(v.full, "12344");
    // Both fractions are dropped before adding: 12344 + 1 is 12345, whereas 12344.9 + 1.99 would
    // have given 12346.
    cc::amount_cc_str(v, "1.99");
    EXPECT_EQ(v.full, "12345");
    EXPECT_EQ(v.short_, "12.3a");
    EXPECT_EQ(v.data, cc::createData("12345"));

    cc::subtract_cc_str(v, "12345");
    EXPECT_EQ(v.full, "0");  // never an empty text
    EXPECT_EQ(v.short_, "0");

    cc::setnumber(v, "999999");
    EXPECT_EQ(v.short_, "999.9a");
    cc::amount_cc_cc(v, cc::create("1"));
    EXPECT_EQ(v.full, "1000000");
    EXPECT_EQ(v.short_, "1000a");
    cc::multiplication(v, 0.5);
    EXPECT_EQ(v.full, "500000");
    EXPECT_TRUE(cc::checkAndSubtract_cc_cc(v, cc::create("499999")));
    EXPECT_EQ(v.full, "1");
    // The refused subtraction must leave the 1 in place, because the next step takes exactly that
    // 1 to reach 0.
    EXPECT_FALSE(cc::checkAndSubtract_cc_cc(v, cc::create("2")));
    cc::subtract_cc_cc(v, cc::create("1"));
    EXPECT_EQ(v.full, "0");
}

TEST(CandyArithmetic, ComparisonsAreAtLeast) {
    EXPECT_TRUE(cc::isThereMore_cc(cc::create("100"), cc::create("100")));
    EXPECT_TRUE(cc::isThereMore_cc(cc::create("1000"), cc::create("999")));
    EXPECT_FALSE(cc::isThereMore_cc(cc::create("998"), cc::create("999")));
    EXPECT_TRUE(cc::isThereMore_data(cc::createData("10"), cc::createData("9")));
    EXPECT_FALSE(cc::isThereMore_data(cc::createData("10"), cc::createData("11")));
    // With leading zeros texts compare by their raw length.
    EXPECT_TRUE(cc::isThereMore_str("0001", "999"));
}

// The fraction is limited to 1, also for a target of zero. An amount far shorter than its target
// counts as exactly 0: 5 of 123456 is about 0.00004, yet 0.0 is expected.
TEST(CandyArithmetic, ProgressFraction) {
    EXPECT_DOUBLE_EQ(cc::getprocent("1000", "999"), 1.0);
    EXPECT_DOUBLE_EQ(cc::getprocent("50", "200"), 0.25);
    EXPECT_DOUBLE_EQ(cc::getprocent("300", "200"), 1.0);
    EXPECT_DOUBLE_EQ(cc::getprocent("5", "123456"), 0.0);
    EXPECT_DOUBLE_EQ(cc::getprocent("5000", "20000"), 50.0 / 200);
    EXPECT_DOUBLE_EQ(cc::getprocent("1", "0"), 1.0);
}

}  // namespace
