// Candy arithmetic: unbounded non-negative whole amounts written as decimal
// texts (`candyAmount`), and their short display form ("12.3a").
//
// The arithmetic works directly on the decimal digits of the text, most
// significant first, so the texts that files, labels and other modules hold
// are also the working form and no conversion to binary is ever needed.
// Every operation reads only the part of a text before its first "." and
// skips any character that is not a digit, as `createData` does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

using candyAmount = std::string;

// Decimal digits, least significant first (4500 is 0, 0, 5, 4). An element
// `kPoint` marks a decimal point where an operation keeps one.
using digitArray = std::vector<std::int8_t>;
inline constexpr std::int8_t kPoint = -1;

// An amount that lives on and changes in place (the candy balance).
// `short_` is the short form; "short" itself is a C++ keyword.
struct ccValue {
    std::string full;    // the candyAmount text
    digitArray data;     // its digits
    std::string short_;  // its short form, always in step with `full`
};

class currencyconvertor {
public:
    // --- ccValue records
    static ccValue create(std::string_view text);
    static void setnumber(ccValue& v, std::string_view text);
    static void amount_cc_str(ccValue& v, std::string_view text);
    // Subtracting more than the value is a caller's error: the value stays.
    static void subtract_cc_str(ccValue& v, std::string_view text);
    static void amount_cc_cc(ccValue& a, const ccValue& b);
    static void subtract_cc_cc(ccValue& a, const ccValue& b);
    static bool checkAndSubtract_cc_str(ccValue& v, std::string_view text);
    static bool checkAndSubtract_cc_cc(ccValue& a, const ccValue& b);
    static void multiplication(ccValue& v, double factor);
    static void redrawcc(ccValue& v);

    // --- comparisons: true when a is at least b
    static bool isThereMore_cc(const ccValue& a, const ccValue& b);
    static bool isThereMore_data(const digitArray& a, const digitArray& b);
    static bool isThereMore_str(std::string_view a, std::string_view b);

    // --- texts
    static digitArray createData(std::string_view text);
    static std::string createShort(std::string_view text);
    static candyAmount amount_str_str(std::string_view a, std::string_view b);
    // b must not exceed a; when it does the result is "0", never negative.
    static candyAmount subtract_str_str(std::string_view a, std::string_view b);
    static candyAmount mult_str_to_num(std::string_view a, double factor);
    static std::string mult_str_to_str(std::string_view a, std::string_view b);
    static int division_str_str(std::string_view a, std::string_view b);
    static double getprocent(std::string_view a, std::string_view b);

    // --- digit-array steps
    static digitArray add(const digitArray& a, const digitArray& b);
    static std::optional<digitArray> sub(const digitArray& a, const digitArray& b);
    static digitArray mult(const digitArray& a, double factor);
    static digitArray mult_tlbs(const digitArray& a, const digitArray& b);

    // The factor as the multiplication reads it: at most 14 significant
    // digits, then at most 10 fraction digits, as F / 10^p.
    struct Factor {
        std::string F;  // decimal digits, no leading zeros ("0" for zero)
        int p = 0;
    };
    static Factor readFactor(double factor);

    static std::string toText(const digitArray& d);
};

}  // namespace ql
