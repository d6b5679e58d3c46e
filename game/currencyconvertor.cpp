#include "game/currencyconvertor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ql {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnoprstuvwxyz";  // no q

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view beforePoint(std::string_view text) {
    const auto p = text.find('.');
    return p == std::string_view::npos ? text : text.substr(0, p);
}

// Eight bytes at a time: the texts are decimal digits, and the arithmetic below
// works on eight of them in one 64-bit word, least significant digit in the
// lowest byte, so that binary carries and borrows run from digit to digit.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kZeros = 0x30 * kOnes;  // "00000000"

std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

void store8(char* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

bool allDigits8(std::uint64_t w) {
    constexpr std::uint64_t hi = 0xF0 * kOnes;
    return (w & hi) == kZeros && ((w + 0x06 * kOnes) & hi) == kZeros;
}

bool allDigits(std::string_view s) {
    const char* p = s.data();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8)
        if (!allDigits8(load8(p + i))) return false;
    for (; i < s.size(); ++i)
        if (!isDigit(p[i])) return false;
    return true;
}

// Eight digits (text order) as digit values 0..9, least significant in the lowest byte.
std::uint64_t digits8(const char* p) { return __builtin_bswap64(load8(p)) - kZeros; }

void putDigits8(char* p, std::uint64_t d) { store8(p, __builtin_bswap64(d + kZeros)); }

// A text buffer on the stack for the amounts the game has, on the heap beyond.
class Scratch {
public:
    explicit Scratch(std::size_t n)
        : p_(n <= sizeof small_ ? small_ : (big_.resize(n), big_.data())) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    char* data() { return p_; }

private:
    char small_[640];
    std::string big_;
    char* p_;
};

// The digits of `text` (most significant first), non-digits skipped. A clean
// text is returned as a view of itself, so the common case copies nothing.
std::string_view digitsOf(std::string_view text, std::string& buf) {
    if (allDigits(text)) return text;
    buf.clear();
    for (char c : text)
        if (isDigit(c)) buf.push_back(c);
    return buf;
}

// The integer digits of a text: its part before the first ".", non-digits skipped.
std::string_view intDigits(std::string_view text, std::string& buf) {
    if (allDigits(text))  // no point, nothing to skip: the common case
        return text;
    return digitsOf(beforePoint(text), buf);
}

std::string_view stripZeros(std::string_view s) {
    std::size_t i = 0;
    while (i + 1 < s.size() && s[i] == '0') ++i;
    return s.substr(i);
}

// a >= b as numbers, whatever leading zeros either has.
bool numericGE(std::string_view a, std::string_view b) {
    a = stripZeros(a);
    b = stripZeros(b);
    if (a.size() != b.size()) return a.size() > b.size();
    return a.compare(b) >= 0;
}

// The digit subtraction succeeds exactly when the subtrahend has no more digits
// than the minuend and is not larger.
bool subSucceeds(std::string_view a, std::string_view b) {
    return b.size() <= a.size() && numericGE(a, b);
}

// Sum with the length of the longer operand, one more after a final carry;
// leading zeros of the operands stay where they are.
std::string addDigits(std::string_view a, std::string_view b) {
    if (a.size() < b.size()) std::swap(a, b);
    const std::size_t n = a.size();
    Scratch scratch(n + 1);
    char* out = scratch.data() + 1;
    const char* pa = a.data();
    const char* pb = b.data();
    std::size_t ia = n, ib = b.size();
    unsigned carry = 0;
    while (ib >= 8) {
        ia -= 8;
        ib -= 8;
        // Each byte gets 246 more, so a byte sum of 10 or more carries out of
        // its byte into the next digit; bytes that did not carry give it back.
        const unsigned __int128 sum = static_cast<unsigned __int128>(digits8(pa + ia)) +
                                      digits8(pb + ib) + 0xF6 * kOnes + carry;
        carry = unsigned(sum >> 64);
        std::uint64_t s = std::uint64_t(sum);
        s -= ((s >> 7) & kOnes) * 0xF6;
        putDigits8(out + ia, s);
    }
    while (ib > 0) {
        --ia;
        --ib;
        unsigned d = unsigned(pa[ia] - '0') + unsigned(pb[ib] - '0') + carry;
        carry = d >= 10;
        out[ia] = char('0' + (carry ? d - 10 : d));
    }
    while (ia > 0 && carry) {
        --ia;
        unsigned d = unsigned(pa[ia] - '0') + 1;
        carry = d >= 10;
        out[ia] = char('0' + (carry ? 0 : d));
    }
    if (ia > 0) std::memcpy(out, pa, ia);
    if (carry) {
        out[-1] = '1';
        return std::string(out - 1, n + 1);
    }
    return std::string(out, n);
}

// Difference digits of a - b into out (a's length, leading zeros kept);
// false when the subtraction fails.
bool subInto(std::string_view a, std::string_view b, char* out) {
    if (b.size() > a.size()) return false;
    const char* pa = a.data();
    const char* pb = b.data();
    std::size_t ia = a.size(), ib = b.size();
    unsigned borrow = 0;
    while (ib >= 8) {
        ia -= 8;
        ib -= 8;
        const std::uint64_t x = digits8(pa + ia);
        const std::uint64_t y = digits8(pb + ib) + borrow;
        // A byte that goes below zero borrows from the next digit and holds
        // 246 to 255; taking 246 more leaves its digit.
        std::uint64_t d = x - y;
        borrow = x < y;
        d -= ((d >> 7) & kOnes) * 0xF6;
        putDigits8(out + ia, d);
    }
    while (ib > 0) {
        --ia;
        --ib;
        int d = (pa[ia] - '0') - (pb[ib] - '0') - int(borrow);
        borrow = d < 0;
        out[ia] = char('0' + (borrow ? d + 10 : d));
    }
    while (ia > 0 && borrow) {
        --ia;
        if (pa[ia] == '0') {
            out[ia] = '9';
        } else {
            out[ia] = char(pa[ia] - 1);
            borrow = 0;
        }
    }
    if (borrow) return false;
    if (ia > 0) std::memcpy(out, pa, ia);
    return true;
}

std::optional<std::string> subDigits(std::string_view a, std::string_view b) {
    Scratch scratch(a.size());
    if (!subInto(a, b, scratch.data())) return std::nullopt;
    return std::string(scratch.data(), a.size());
}

// a - b without leading zeros ("0" when nothing is left); nothing on failure.
std::optional<std::string> subTrimmed(std::string_view a, std::string_view b) {
    Scratch scratch(a.size());
    char* out = scratch.data();
    if (!subInto(a, b, out)) return std::nullopt;
    std::size_t i = 0;
    while (i + 1 < a.size() && out[i] == '0') ++i;
    if (a.empty()) return std::string("0");
    return std::string(out + i, a.size() - i);
}

std::string trimmed(std::string s) {
    std::size_t i = 0;
    while (i + 1 < s.size() && s[i] == '0') ++i;
    s.erase(0, i);
    if (s.empty()) s = "0";
    return s;
}

// Most-significant-first digits of a digit array, decimal points skipped.
std::string digitString(const digitArray& d) {
    std::string s;
    s.reserve(d.size());
    for (auto it = d.rbegin(); it != d.rend(); ++it)
        if (*it != kPoint) s.push_back(char('0' + *it));
    return s;
}

digitArray fromDigits(std::string_view s) {
    digitArray d(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) d[i] = std::int8_t(s[s.size() - 1 - i] - '0');
    return d;
}

// a (decimal digits) times m (m < 10^15).
std::string mulSmall(std::string_view a, std::uint64_t m) {
    std::string r;
    r.reserve(a.size() + 16);
    std::uint64_t carry = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        std::uint64_t v = std::uint64_t(a[i] - '0') * m + carry;
        r.push_back(char('0' + v % 10));
        carry = v / 10;
    }
    while (carry) {
        r.push_back(char('0' + carry % 10));
        carry /= 10;
    }
    std::reverse(r.begin(), r.end());
    return r;
}

// Exact product of two digit strings without leading zeros, in base 10^9.
std::string mulBig(std::string_view a, std::string_view b) {
    if (a == "0" || b == "0" || a.empty() || b.empty()) return "0";
    constexpr std::uint64_t kBase = 1000000000ULL;
    auto limbs = [](std::string_view s) {
        std::vector<std::uint64_t> v;
        v.reserve(s.size() / 9 + 1);
        for (std::size_t end = s.size(); end > 0;) {
            const std::size_t begin = end >= 9 ? end - 9 : 0;
            std::uint64_t x = 0;
            for (std::size_t i = begin; i < end; ++i) x = x * 10 + std::uint64_t(s[i] - '0');
            v.push_back(x);
            end = begin;
        }
        return v;
    };
    const auto x = limbs(a);
    const auto y = limbs(b);
    std::vector<std::uint64_t> r(x.size() + y.size(), 0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < y.size(); ++j) {
            std::uint64_t cur = r[i + j] + x[i] * y[j] + carry;
            r[i + j] = cur % kBase;
            carry = cur / kBase;
        }
        std::size_t k = i + y.size();
        while (carry) {
            std::uint64_t cur = r[k] + carry;
            r[k] = cur % kBase;
            carry = cur / kBase;
            ++k;
        }
    }
    while (r.size() > 1 && r.back() == 0) r.pop_back();
    std::string s = std::to_string(r.back());
    std::size_t at = s.size();
    s.resize(at + 9 * (r.size() - 1));
    for (std::size_t i = r.size() - 1; i-- > 0; at += 9) {
        std::uint64_t limb = r[i];
        for (std::size_t k = 9; k-- > 0; limb /= 10) s[at + k] = char('0' + limb % 10);
    }
    return s;
}

// floor(a * F / 10^p) for the factor F / 10^p, without leading zeros.
std::string multiplyByFactor(std::string_view a, const currencyconvertor::Factor& f) {
    if (f.F == "0") return "0";
    std::string_view F = f.F;
    std::size_t z = 0;
    while (z + 1 < F.size() && F[F.size() - 1 - z] == '0') ++z;
    F.remove_suffix(z);
    std::uint64_t m = 0;
    for (char c : F) m = m * 10 + std::uint64_t(c - '0');
    std::string r = mulSmall(a, m);
    const long shift = long(z) - long(f.p);
    if (shift >= 0)
        r.append(std::size_t(shift), '0');
    else if (std::size_t(-shift) >= r.size())
        r.clear();
    else
        r.resize(r.size() - std::size_t(-shift));
    return trimmed(std::move(r));
}

}  // namespace

// ---------------------------------------------------------------- texts

digitArray currencyconvertor::createData(std::string_view text) {
    digitArray d;
    d.reserve(text.size());
    for (std::size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c == '.')
            d.push_back(kPoint);
        else if (isDigit(c))
            d.push_back(std::int8_t(c - '0'));
    }
    return d;
}

std::string currencyconvertor::toText(const digitArray& d) {
    std::string s;
    s.reserve(d.size());
    for (auto it = d.rbegin(); it != d.rend(); ++it)
        s.push_back(*it == kPoint ? '.' : char('0' + *it));
    return s;
}

std::string currencyconvertor::createShort(std::string_view text) {
    const std::string_view s = beforePoint(text);
    const std::size_t n = s.size();
    const std::size_t k = n <= 4 ? 0 : (n - 2) / 3;
    const std::size_t headLen = n - 3 * k;
    std::string out(s.substr(0, headLen));
    if (k == 0) return out;
    if (s[headLen] != '0') {
        out.push_back('.');
        out.push_back(s[headLen]);
    }
    // Bijective base 25: each letter stands for 1 to 25.
    char letters[16];
    std::size_t count = 0;
    for (std::size_t q = k; q > 0; q = (q - 1) / 25) {
        std::size_t r = q % 25;
        if (r == 0) r = 25;
        letters[count++] = kLetters[r - 1];
    }
    while (count > 0) out.push_back(letters[--count]);
    return out;
}

candyAmount currencyconvertor::amount_str_str(std::string_view a, std::string_view b) {
    std::string ba, bb;
    return addDigits(intDigits(a, ba), intDigits(b, bb));
}

candyAmount currencyconvertor::subtract_str_str(std::string_view a, std::string_view b) {
    std::string ba, bb;
    auto r = subTrimmed(intDigits(a, ba), intDigits(b, bb));
    return r ? std::move(*r) : candyAmount("0");
}

bool currencyconvertor::isThereMore_str(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() > b.size();
    std::string ba, bb;
    return subSucceeds(digitsOf(a, ba), digitsOf(b, bb));
}

currencyconvertor::Factor currencyconvertor::readFactor(double factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return {"0", 0};
    // Whole factors below 10^14 are written as they are.
    if (factor < 1e14 && factor == std::floor(factor))
        return {std::to_string(static_cast<std::uint64_t>(factor)), 0};
    // The same few level factors come again and again: remember the last ones.
    struct Slot {
        double factor = 0;
        Factor read;
    };
    thread_local Slot recent[16];
    std::uint64_t bits;
    std::memcpy(&bits, &factor, sizeof bits);
    Slot& slot = recent[(bits ^ (bits >> 29) ^ (bits >> 47)) & 15];
    if (slot.factor == factor) return slot.read;
    // 14 significant digits, correctly rounded: d.ddddddddddddde[+-]X
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.13e", factor);
    std::string digits;
    digits.push_back(buf[0]);
    const char* e = std::strchr(buf, 'e');
    for (const char* c = buf + 2; c < e; ++c) digits.push_back(*c);
    const int exponent = std::atoi(e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const long pointPos = long(exponent) + 1;  // digits before the point
    std::string whole, fraction;
    if (pointPos <= 0) {
        whole = "0";
        fraction = std::string(std::size_t(-pointPos), '0') + digits;
    } else if (std::size_t(pointPos) >= digits.size()) {
        whole = digits + std::string(std::size_t(pointPos) - digits.size(), '0');
    } else {
        whole = digits.substr(0, std::size_t(pointPos));
        fraction = digits.substr(std::size_t(pointPos));
    }
    if (fraction.size() > 10) fraction.resize(10);  // dropped, not rounded
    Factor f;
    f.p = int(fraction.size());
    f.F = trimmed(whole + fraction);
    slot.factor = factor;
    slot.read = f;
    return f;
}

candyAmount currencyconvertor::mult_str_to_num(std::string_view a, double factor) {
    std::string ba;
    return multiplyByFactor(intDigits(a, ba), readFactor(factor));
}

std::string currencyconvertor::mult_str_to_str(std::string_view a, std::string_view b) {
    // Whole numbers, as the game passes them: the plain product.
    if (!a.empty() && !b.empty() && allDigits(a) && allDigits(b))
        return mulBig(stripZeros(a), stripZeros(b));
    std::string s = toText(mult_tlbs(createData(a), createData(b)));
    // An amount never carries leading zeros: 0 x 12000 is "0", not "00000".
    const auto point = s.find('.');
    const std::size_t wholeLen = point == std::string::npos ? s.size() : point;
    std::size_t i = 0;
    while (i + 1 < wholeLen && s[i] == '0') ++i;
    s.erase(0, i);
    return s;
}

int currencyconvertor::division_str_str(std::string_view a, std::string_view b) {
    std::string ba, bb;
    const std::string_view A = intDigits(a, ba);
    const std::string_view B = intDigits(b, bb);
    if (B.size() > A.size()) return 1;  // the first subtraction fails
    const std::string_view b0 = stripZeros(B);
    if (b0.empty() || b0 == "0") return 1001;  // taking zero never fails
    std::string r(stripZeros(A));
    if (r.size() >= b0.size() + 4) return 1001;  // a >= 1000 b
    int q = 0;
    for (int k = int(r.size()) - int(b0.size()); k >= 0; --k) {
        std::string shifted(b0);
        shifted.append(std::size_t(k), '0');
        int step = 1;
        for (int j = 0; j < k; ++j) step *= 10;
        while (numericGE(r, shifted)) {
            r = trimmed(*subDigits(r, shifted));
            q += step;
        }
    }
    return 1 + std::min(1000, q);
}

double currencyconvertor::getprocent(std::string_view a, std::string_view b) {
    std::string ba, bb;
    const std::string_view A = intDigits(a, ba);
    const std::string_view B = intDigits(b, bb);
    const std::size_t na = A.size(), nb = B.size();
    if (na > nb) return 1.0;
    auto number = [](std::string_view s) {
        double v = 0;
        for (char c : s) v = v * 10 + (c - '0');
        return v;
    };
    if (nb <= 3) {
        const double den = number(B);
        if (den <= 0) return na > 0 && number(A) > 0 ? 1.0 : 0.0;
        return std::clamp(number(A) / den, 0.0, 1.0);
    }
    if (nb - na > 2) return 0.0;
    const double den = number(B.substr(0, 3));
    if (den <= 0) return 0.0;
    return number(A.substr(0, na - (nb - 3))) / den;
}

// ---------------------------------------------------------------- digit arrays

digitArray currencyconvertor::add(const digitArray& a, const digitArray& b) {
    return fromDigits(addDigits(digitString(a), digitString(b)));
}

std::optional<digitArray> currencyconvertor::sub(const digitArray& a, const digitArray& b) {
    auto r = subDigits(digitString(a), digitString(b));
    if (!r) return std::nullopt;
    return fromDigits(*r);
}

digitArray currencyconvertor::mult(const digitArray& a, double factor) {
    return fromDigits(multiplyByFactor(digitString(a), readFactor(factor)));
}

digitArray currencyconvertor::mult_tlbs(const digitArray& a, const digitArray& b) {
    // Each operand's point goes; its position less one is its fraction count.
    auto split = [](const digitArray& d, std::size_t& fraction) {
        fraction = 0;
        const auto p = std::find(d.begin(), d.end(), kPoint);
        if (p != d.end()) fraction = std::size_t(p - d.begin());
        return digitString(d);
    };
    std::size_t ca = 0, cb = 0;
    const std::string A = split(a, ca);
    const std::string B = split(b, cb);
    std::string product;
    if (A.empty() || B.empty()) {
        product = "0";
    } else {
        product = mulBig(stripZeros(A), stripZeros(B));
        // The schoolbook rows leave the product as long as its longest row:
        // the top row is the first operand times the second's top digit.
        unsigned carry = 0;
        const unsigned top = unsigned(B.front() - '0');
        for (std::size_t i = A.size(); i-- > 0;) carry = (unsigned(A[i] - '0') * top + carry) / 10;
        const std::size_t rows = A.size() + B.size() - 1 + (carry > 0 ? 1 : 0);
        if (product.size() < rows) product.insert(0, rows - product.size(), '0');
    }
    digitArray r = fromDigits(product);
    const std::size_t c = ca + cb;
    if (c > 0) {
        if (r.size() < c) r.resize(c, 0);
        r.insert(r.begin() + std::ptrdiff_t(c), kPoint);
    }
    return r;
}

// ---------------------------------------------------------------- ccValue

void currencyconvertor::redrawcc(ccValue& v) {
    while (v.data.size() > 1 && v.data.back() == 0) v.data.pop_back();
    v.full = toText(v.data);
    v.short_ = createShort(v.full);
}

ccValue currencyconvertor::create(std::string_view text) {
    ccValue v;
    v.full = std::string(beforePoint(text));
    v.data = createData(v.full);
    v.short_ = createShort(v.full);
    return v;
}

void currencyconvertor::setnumber(ccValue& v, std::string_view text) {
    v.full = std::string(text);
    v.data = createData(v.full);
    v.short_ = createShort(v.full);
}

void currencyconvertor::amount_cc_str(ccValue& v, std::string_view text) {
    std::string bt;
    v.data = fromDigits(addDigits(digitString(v.data), intDigits(text, bt)));
    redrawcc(v);
}

void currencyconvertor::subtract_cc_str(ccValue& v, std::string_view text) {
    checkAndSubtract_cc_str(v, text);
}

bool currencyconvertor::checkAndSubtract_cc_str(ccValue& v, std::string_view text) {
    std::string bt;
    auto r = subDigits(digitString(v.data), intDigits(text, bt));
    if (!r) return false;
    v.data = fromDigits(*r);
    redrawcc(v);
    return true;
}

void currencyconvertor::amount_cc_cc(ccValue& a, const ccValue& b) {
    a.data = add(a.data, b.data);
    redrawcc(a);
}

void currencyconvertor::subtract_cc_cc(ccValue& a, const ccValue& b) {
    checkAndSubtract_cc_cc(a, b);
}

bool currencyconvertor::checkAndSubtract_cc_cc(ccValue& a, const ccValue& b) {
    auto r = sub(a.data, b.data);
    if (!r) return false;
    a.data = std::move(*r);
    redrawcc(a);
    return true;
}

void currencyconvertor::multiplication(ccValue& v, double factor) {
    v.data = mult(v.data, factor);
    redrawcc(v);
}

bool currencyconvertor::isThereMore_cc(const ccValue& a, const ccValue& b) {
    if (a.full.size() != b.full.size()) return a.full.size() > b.full.size();
    return subSucceeds(digitString(a.data), digitString(b.data));
}

bool currencyconvertor::isThereMore_data(const digitArray& a, const digitArray& b) {
    if (a.size() != b.size()) return a.size() > b.size();
    return subSucceeds(digitString(a), digitString(b));
}

}  // namespace ql
