/*
 * Converts calendar dates to day counts from 1970-01-01 and back, reads date fields out of JSON
 * with range checks, and keeps the daily-reward streak on top of that. `due` asks
 * `daysSinceClaim`, which joins `lastday` and `lastyear` into one day number and subtracts it from
 * today's, and corrects `day` in the record where needed; `claim` then adds one to that stored
 * `day`. So `due` has to run on the record before `claim`, or a broken or finished streak would
 * simply count on.
 */
#include "game/dailyrule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/log.h"

namespace ql::dayrule {

bool leap(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int yearLength(long long year) { return leap(year) ? 366 : 365; }

int daysInMonth(long long year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// March is taken as month 0, so the leap day ends the counted year and the month lengths follow
// one formula. January and February therefore belong to the year before.
long long civilDays(long long year, int month, int day) {
    // Howard Hinnant's days_from_civil.
    const long long y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so a negative year is shifted by 399 first; that keeps `yoe`
    // in 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (month + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, `y` is 1969, `era` 4, `yoe` 369, `doy` 306 and `doe` 135080; 584388 + 135080
    // - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

// A `yday` beyond the year's end runs into the next year: day 366 of 2023 is 2024-01-01.
// `checkedDay` and `latestOnOrBefore` bound it first.
long long dayOfYear(long long year, int yday) { return civilDays(year, 1, 1) + yday - 1; }

long long dayNumber(const std::tm& t) { return dayOfYear(1900LL + t.tm_year, t.tm_yday + 1); }

std::string isoFromDay(long long days) {
    // Howard Hinnant's civil_from_days.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. The last day of a four-year run, `doe` 1460,
    // becomes 1459 and stays in year 3 instead of opening year 4.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char buf[72];  // room for any three numbers, so no warning can say it is cut
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", y, m, d);
    return buf;
}

std::string isoDate(const std::tm& t) { return isoFromDay(dayNumber(t)); }

std::string yearDayText(const std::tm& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", std::clamp(t.tm_yday + 1, 1, 366));
    return buf;
}

std::optional<int> storedYearDay(const eng::Json* v) {
    if (!v) return std::nullopt;
    long long n = 0;
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        // At most three digits reach `stoll`, so it can neither throw nor overflow; "045" reads as
        // 45, and "000" fails the range check below.
        if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        n = std::stoll(s);
    } else if (v->is_number_integer()) {
        n = v->get<long long>();
    } else if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || d < 1 || d > 366 || std::floor(d) != d) return std::nullopt;
        n = static_cast<long long>(d);
    } else {
        return std::nullopt;
    }
    if (n < 1 || n > 366) return std::nullopt;
    return static_cast<int>(n);
}

std::optional<long long> storedYear(const eng::Json* v) {
    if (!v) return std::nullopt;
    long long y = 0;
    if (v->is_number_unsigned()) {
        if (v->get<unsigned long long>() > static_cast<unsigned long long>(kLastYear))
            return std::nullopt;
        y = static_cast<long long>(v->get<unsigned long long>());
    } else if (v->is_number_integer()) {
        y = v->get<long long>();
    } else if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::floor(d) != d || d < kFirstYear || d > kLastYear)
            return std::nullopt;
        y = static_cast<long long>(d);
    } else {
        return std::nullopt;
    }
    if (y < kFirstYear || y > kLastYear) return std::nullopt;
    return y;
}

std::optional<long long> storedIso(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const auto y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    // Four digits cannot exceed 9999, so only the lower year bound is tested. 2023-02-29 fails
    // because `daysInMonth` gives 28.
    if (!y || !m || !d || *y < kFirstYear || *m < 1 || *m > 12 || *d < 1 ||
        *d > daysInMonth(*y, *m))
        return std::nullopt;
    return civilDays(*y, *m, *d);
}

std::optional<long long> storedIso(const eng::Json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    return storedIso(std::string_view(v->get_ref<const std::string&>()));
}

long long latestOnOrBefore(int yday, const std::tm& today) {
    long long year = 1900LL + today.tm_year;
    // With today the 10th day of 2024, a stored 10 is today, while 366 goes to 2023 and is cut to
    // 365, 31 December.
    if (yday > today.tm_yday + 1) --year;
    return dayOfYear(year, std::min(yday, yearLength(year)));
}

std::optional<long long> checkedDay(long long year, int yday) {
    if (yday < 1 || yday > yearLength(year)) return std::nullopt;
    return dayOfYear(year, yday);
}

}  // namespace ql::dayrule

namespace ql::dailyrule {

namespace {

// `lastday` read as a day of the year; nothing for false or absent, and nothing (logged) for a
// value that is not one.
std::optional<int> lastDay(const eng::Json& r) {
    const auto it = r.find("lastday");
    if (it == r.end() || it->is_null() || it->is_boolean()) return std::nullopt;
    const auto day = dayrule::storedYearDay(&*it);
    if (!day) eng::log("daily: the last claim's day " + it->dump() + " cannot be read");
    return day;
}

// Damage such as `true` or an unreadable text counts as a claim here, although `lastDay` gives
// nothing for it, so `due` restarts the streak through its reset of `day`.
bool claimedEver(const eng::Json& r) {
    const auto it = r.find("lastday");
    return it != r.end() && !it->is_null() && !(it->is_boolean() && !it->get<bool>());
}

}  // namespace

// Negative when the recorded claim lies after today, as with a clock set back; `due` treats that
// like a gap.
std::optional<long long> daysSinceClaim(const eng::Json& r, const std::tm& today) {
    if (!r.is_object()) return std::nullopt;
    const auto day = lastDay(r);
    if (!day) return std::nullopt;
    const long long todayN = dayrule::dayNumber(today);
    std::optional<long long> last;
    if (const auto it = r.find("lastyear"); it != r.end() && it->is_number()) {
        const auto year = dayrule::storedYear(&*it);
        if (!year) {
            eng::log("daily: the last claim's year " + it->dump() + " is out of range");
            return std::nullopt;
        }
        last = dayrule::checkedDay(*year, *day);
    } else {
        // An older save: the latest such day not after today.
        long long year = 1900LL + today.tm_year;
        if (*day > today.tm_yday + 1) --year;
        last = dayrule::checkedDay(year, *day);
    }
    if (!last) return std::nullopt;
    return todayN - *last;
}

std::optional<int> due(eng::Json& r, const std::tm& today) {
    if (!r.is_object()) r = eng::Json::object();
    const auto d = r.find("day");
    int day = d != r.end() && d->is_number()
                  ? static_cast<int>(std::clamp(d->get<double>(), 0.0, double(kDays)))
                  : 0;
    if (!claimedEver(r)) return 1;
    const auto since = daysSinceClaim(r, today);
    if (since && *since == 0) return std::nullopt;
    if (since && *since == 1) {
        // With 15 stored, 5 is written and 6 returned; the write matters because `claim` builds on
        // the stored number, making it 6.
        if (day >= kDays) {
            day = kLoopBack;
            r["day"] = day;
        }
        return day + 1;
    }
    r["day"] = 0;  // a gap, a clock set back, or a record that cannot be read
    return 1;
}

void claim(eng::Json& r, const std::tm& today) {
    if (!r.is_object()) r = eng::Json::object();
    const auto d = r.find("day");
    const int day = d != r.end() && d->is_number()
                        ? static_cast<int>(std::clamp(d->get<double>(), 0.0, double(kDays)))
                        : 0;
    r["day"] = day + 1;
    // Day and year are written as a pair: with "365" and 2023 stored, 1 January 2024 is one day
    // later and the streak goes on.
    r["lastday"] = dayrule::yearDayText(today);
    r["lastyear"] = 1900 + today.tm_year;
}

}  // namespace ql::dailyrule
