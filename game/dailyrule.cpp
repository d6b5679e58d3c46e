#include "game/dailyrule.h"

#include <cstdio>
#include <string>

#include "engine/core/log.h"

namespace ql::dailyrule {

namespace {

// Days since 1970-01-01 of 1 January of `year` (proleptic Gregorian).
long long daysToYear(long long year) {
    const long long y = year - 1;
    return 365 * (year - 1970) + (y / 4 - y / 100 + y / 400) - (1969 / 4 - 1969 / 100 + 1969 / 400);
}

bool leap(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `lastday` read as a number; nothing for false, absent or an unreadable text.
std::optional<int> lastDay(const eng::Json& r) {
    const auto it = r.find("lastday");
    if (it == r.end()) return std::nullopt;
    int day = 0;
    if (it->is_string()) {
        try {
            day = std::stoi(it->get<std::string>());
        } catch (const std::exception&) {
            eng::log("daily: the last claim's day \"" + it->get<std::string>() +
                     "\" cannot be read");
            return std::nullopt;
        }
    } else if (it->is_number()) {
        day = static_cast<int>(it->get<double>());
    } else {
        return std::nullopt;
    }
    if (day < 1 || day > 366) {
        eng::log("daily: the last claim's day " + std::to_string(day) + " is out of range");
        return std::nullopt;
    }
    return day;
}

bool claimedEver(const eng::Json& r) {
    const auto it = r.find("lastday");
    return it != r.end() && !it->is_null() && !(it->is_boolean() && !it->get<bool>());
}

}  // namespace

std::optional<long long> daysSinceClaim(const eng::Json& r, const std::tm& today) {
    if (!r.is_object()) return std::nullopt;
    const auto day = lastDay(r);
    if (!day) return std::nullopt;
    const long long year = 1900LL + today.tm_year;
    const long long todayN = daysToYear(year) + today.tm_yday;
    long long lastYear = year;
    if (const auto it = r.find("lastyear"); it != r.end() && it->is_number_integer()) {
        lastYear = it->get<long long>();
    } else if (*day > today.tm_yday + 1) {
        lastYear = year - 1;  // an older save: the latest such day not after today
    }
    if (*day == 366 && !leap(lastYear)) return std::nullopt;
    return todayN - (daysToYear(lastYear) + *day - 1);
}

std::optional<int> due(eng::Json& r, const std::tm& today) {
    if (!r.is_object()) r = eng::Json::object();
    const auto d = r.find("day");
    int day = d != r.end() && d->is_number() ? static_cast<int>(d->get<double>()) : 0;
    if (!claimedEver(r)) return 1;
    const auto since = daysSinceClaim(r, today);
    if (since && *since == 0) return std::nullopt;
    if (since && *since == 1) {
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
    const int day = d != r.end() && d->is_number() ? static_cast<int>(d->get<double>()) : 0;
    char text[16];
    std::snprintf(text, sizeof text, "%03d", today.tm_yday + 1);
    r["day"] = day + 1;
    r["lastday"] = text;
    r["lastyear"] = 1900 + today.tm_year;
}

}  // namespace ql::dailyrule
