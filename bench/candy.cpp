// Candy arithmetic beside GMP: add, subtract, compare and the short form on
// 20-digit (the common case) and 200-digit amounts. Both sides start from the
// decimal texts and end with a decimal text (or a bool for the comparison), so
// GMP pays for mpz_set_str and mpz_get_str as the game would. GMP gets its
// best case: its numbers are initialised once and it writes into a ready buffer.
#include "game/currencyconvertor.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using cc = ql::currencyconvertor;

namespace {

struct Pair {
    std::string big, small;  // big >= small
};

const std::vector<Pair>& pairs(int digits) {
    static std::vector<Pair> p20, p200;
    auto& v = digits == 20 ? p20 : p200;
    if (v.empty()) {
        std::mt19937_64 rng(digits);
        std::uniform_int_distribution<int> d(0, 9), lead(1, 9);
        for (int i = 0; i < 64; ++i) {
            std::string a(1, char('0' + lead(rng))), b(1, char('0' + lead(rng)));
            for (int j = 1; j < digits; ++j) {
                a.push_back(char('0' + d(rng)));
                b.push_back(char('0' + d(rng)));
            }
            if (a < b) std::swap(a, b);
            v.push_back({a, b});
        }
    }
    return v;
}

struct Gmp {
    mpz_t x, y, r;
    std::vector<char> buf = std::vector<char>(512);
    Gmp() { mpz_inits(x, y, r, nullptr); }
    ~Gmp() { mpz_clears(x, y, r, nullptr); }
};

void BM_Add_Ours(benchmark::State& state) {
    const auto& p = pairs(int(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = p[i++ & 63];
        benchmark::DoNotOptimize(cc::amount_str_str(q.big, q.small));
    }
}

void BM_Add_Gmp(benchmark::State& state) {
    const auto& p = pairs(int(state.range(0)));
    Gmp g;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = p[i++ & 63];
        mpz_set_str(g.x, q.big.c_str(), 10);
        mpz_set_str(g.y, q.small.c_str(), 10);
        mpz_add(g.r, g.x, g.y);
        benchmark::DoNotOptimize(mpz_get_str(g.buf.data(), 10, g.r));
    }
}

void BM_Subtract_Ours(benchmark::State& state) {
    const auto& p = pairs(int(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = p[i++ & 63];
        benchmark::DoNotOptimize(cc::subtract_str_str(q.big, q.small));
    }
}

void BM_Subtract_Gmp(benchmark::State& state) {
    const auto& p = pairs(int(state.range(0)));
    Gmp g;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = p[i++ & 63];
        mpz_set_str(g.x, q.big.c_str(), 10);
        mpz_set_str(g.y, q.small.c_str(), 10);
        mpz_sub(g.r, g.x, g.y);
        benchmark::DoNotOptimize(mpz_get_str(g.buf.data(), 10, g.r));
    }
}

void BM_Compare_Ours(benchmark::State& state) {
    const auto& p = pairs(int(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = p[i++ & 63];
        benchmark::DoNotOptimize(cc::isThereMore_str(q.small, q.big));
    }
}

void BM_Compare_Gmp(benchmark::State& state) {
    const auto& p = pairs(int(state.range(0)));
    Gmp g;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = p[i++ & 63];
        mpz_set_str(g.x, q.small.c_str(), 10);
        mpz_set_str(g.y, q.big.c_str(), 10);
        benchmark::DoNotOptimize(mpz_cmp(g.x, g.y) >= 0);
    }
}

void BM_Short_Ours(benchmark::State& state) {
    const auto& p = pairs(int(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = p[i++ & 63];
        benchmark::DoNotOptimize(cc::createShort(q.big));
    }
}

// GMP's way to the short form: read the number, write its digits, keep the
// head, one decimal and the letter suffix.
void BM_Short_Gmp(benchmark::State& state) {
    const auto& p = pairs(int(state.range(0)));
    Gmp g;
    static const char letters[] = "abcdefghijklmnoprstuvwxyz";
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& q = p[i++ & 63];
        mpz_set_str(g.x, q.big.c_str(), 10);
        const char* s = mpz_get_str(g.buf.data(), 10, g.x);
        const std::size_t n = std::strlen(s);
        const std::size_t k = n <= 4 ? 0 : (n - 2) / 3;
        std::string out(s, n - 3 * k);
        if (k > 0 && s[n - 3 * k] != '0') {
            out.push_back('.');
            out.push_back(s[n - 3 * k]);
        }
        std::string suffix;
        for (std::size_t m = k; m > 0; m = (m - 1) / 25)
            suffix.insert(suffix.begin(), letters[(m % 25 == 0 ? 25 : m % 25) - 1]);
        out += suffix;
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

BENCHMARK(BM_Add_Ours)->Arg(20)->Arg(200);
BENCHMARK(BM_Add_Gmp)->Arg(20)->Arg(200);
BENCHMARK(BM_Subtract_Ours)->Arg(20)->Arg(200);
BENCHMARK(BM_Subtract_Gmp)->Arg(20)->Arg(200);
BENCHMARK(BM_Compare_Ours)->Arg(20)->Arg(200);
BENCHMARK(BM_Compare_Gmp)->Arg(20)->Arg(200);
BENCHMARK(BM_Short_Ours)->Arg(20)->Arg(200);
BENCHMARK(BM_Short_Gmp)->Arg(20)->Arg(200);
