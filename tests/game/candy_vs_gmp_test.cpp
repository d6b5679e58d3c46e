// The candy arithmetic against GMP on random amounts of 1 to 300 digits.
#include "game/currencyconvertor.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using cc = ql::currencyconvertor;

namespace {

// Gives plain decimal text without leading zeros, the form GMP prints, so results can be compared
// as strings. Zero can come up only as the single digit "0".
std::string randomAmount(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> len(1, 300), digit(0, 9), lead(1, 9);
    const int n = len(rng);
    if (n == 1) return std::string(1, char('0' + digit(rng)));
    std::string s(1, char('0' + lead(rng)));
    while (int(s.size()) < n) {  // 19 digits from each draw
        // The modulus 10^19 still fits in 64 bits. Digits are taken from the low end, and a small
        // draw simply yields zeros for its upper places.
        std::uint64_t bits = rng() % 10000000000000000000ULL;
        for (int k = 0; k < 19 && int(s.size()) < n; ++k, bits /= 10)
            s.push_back(char('0' + bits % 10));
    }
    return s;
}

// Picks one of four kinds with equal chance. The last kind includes 0, so products of zero are
// covered too. No factor is below 0.0001 or above 10000, which keeps "%.14g" from switching to
// exponent notation that expectedProduct could not split.
double randomFactor(std::mt19937_64& rng) {
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0:  // the level factors of the game: 1 + 0.2 (L - 1), 1 + 0.4 (L - 1)
            return 1 + std::uniform_int_distribution<int>(0, 60)(rng) * 0.2;
        case 1:
            return 1.0 / std::uniform_int_distribution<int>(1, 400)(rng);
        case 2:  // log-uniform over the range in use, 0.0001 to 10000
            return std::pow(10.0, std::uniform_real_distribution<double>(-4, 4)(rng));
        default:
            return std::uniform_int_distribution<int>(0, 100)(rng) * 0.01;
    }
}

// floor(a * f) with f read as the economy reads it: written with 14 significant
// digits ("%.14g"), then at most 10 fraction digits kept.
std::string expectedProduct(const mpz_class& a, double f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", f);
    std::string text = buf;
    std::string whole = text, fraction;
    if (const auto p = text.find('.'); p != std::string::npos) {
        whole = text.substr(0, p);
        fraction = text.substr(p + 1);
    }
    if (fraction.size() > 10) fraction.resize(10);
    // The factor becomes an exact fraction: 1/3 prints as 0.33333333333333, is cut to ten places
    // and turns into 3333333333 / 10^10. A factor without a point has no fraction digits and gets
    // the denominator 1.
    mpz_class den;
    mpz_ui_pow_ui(den.get_mpz_t(), 10, fraction.size());
    // Base 10 is given explicitly because a text such as "03333333333" would be read as octal if
    // GMP chose the base from the prefix.
    mpq_class q(mpz_class(whole + fraction, 10), den);
    q.canonicalize();
    mpz_class r;
    mpz_class num = a * q.get_num();
    mpz_fdiv_q(r.get_mpz_t(), num.get_mpz_t(), q.get_den().get_mpz_t());
    return r.get_str();
}

// The suffix list made by counting like an odometer over the 25 letters,
// independent of the modulo rule in the code.
std::vector<std::string> suffixes(std::size_t count) {
    // There is no q, so p is followed by r.
    const std::string letters = "abcdefghijklmnoprstuvwxyz";
    std::vector<std::string> out{""};
    std::string cur;
    // Entry 0 is the empty suffix, so the index equals the number of thousands groups. A z turns
    // into a and carries to the left; when every letter has carried, one more a goes in front, so
    // "z" at 25 is followed by "aa" at 26.
    while (out.size() <= count) {
        int i = int(cur.size()) - 1;
        while (i >= 0 && cur[std::size_t(i)] == 'z') {
            cur[std::size_t(i)] = 'a';
            --i;
        }
        if (i < 0)
            cur.insert(cur.begin(), 'a');
        else
            cur[std::size_t(i)] = letters[letters.find(cur[std::size_t(i)]) + 1];
        out.push_back(cur);
    }
    return out;
}

std::string expectedShort(const mpz_class& a, const std::vector<std::string>& suffix) {
    const std::size_t n = a.get_str().size();
    // Up to four digits stay whole; beyond that the head keeps two to four digits. 12345 gives
    // "12.3a", 1234567 gives "1234.5a" and 12345678 gives "12.3b".
    const std::size_t k = n <= 4 ? 0 : (n - 2) / 3;
    if (k == 0) return a.get_str();
    mpz_class head, next;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, 3 * k);
    mpz_fdiv_q(head.get_mpz_t(), a.get_mpz_t(), scale.get_mpz_t());
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, 3 * k - 1);
    mpz_fdiv_q(next.get_mpz_t(), a.get_mpz_t(), scale.get_mpz_t());
    // The last digit of the amount cut one place lower is the first decimal. It is truncated, not
    // rounded, and a 0 is left out with its point: 12045 gives "12a".
    const unsigned long d = mpz_fdiv_ui(next.get_mpz_t(), 10);
    std::string s = head.get_str();
    if (d != 0) s += "." + std::to_string(d);
    return s + suffix[k];
}

TEST(CandyVsGmp, HundredThousandRandomAmounts) {
    std::mt19937_64 rng(20240601);
    // An amount of 300 digits needs suffix (300 - 2) / 3 = 99, so 120 entries are enough.
    const auto suffix = suffixes(120);
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        const std::string a = randomAmount(rng);
        // Every sixteenth pair is equal, a case random draws would hardly reach: the difference
        // must be "0" and the comparison true.
        const std::string b = (i % 16 == 0) ? a : randomAmount(rng);
        const mpz_class A(a, 10), B(b, 10);
        const double f = randomFactor(rng);

        const std::string sum = cc::amount_str_str(a, b);
        // The larger amount goes first, so the expected value is the absolute difference.
        const std::string diff = A >= B ? cc::subtract_str_str(a, b) : cc::subtract_str_str(b, a);
        const bool ge = cc::isThereMore_str(a, b);
        const std::string scaled = cc::mult_str_to_num(a, f);
        const std::string product = cc::mult_str_to_str(a, b);
        const std::string shortForm = cc::createShort(a);

        const mpz_class absDiff = A >= B ? mpz_class(A - B) : mpz_class(B - A);
        bool ok = true;
        ok &= sum == mpz_class(A + B).get_str();
        ok &= diff == absDiff.get_str();
        ok &= ge == (A >= B);
        ok &= scaled == expectedProduct(A, f);
        ok &= product == mpz_class(A * B).get_str();
        ok &= shortForm == expectedShort(A, suffix);
        // The digit-list product behind texts with decimal points, on every fourth pair.
        if (i % 4 == 0 && A != 0 && B != 0)
            ok &= cc::toText(cc::mult_tlbs(cc::createData(a), cc::createData(b))) ==
                  mpz_class(A * B).get_str();
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "a=" << a << "\nb=" << b << "\nf=" << f;
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
