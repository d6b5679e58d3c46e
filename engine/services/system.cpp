/*
 * Converts between Unix seconds and UTC calendar fields, and gives a desktop a vendor id. The id
 * comes from the object's own copy, then from the store, and failing both is made at random and
 * stored, so later calls return the same text.
 */
#include "engine/services/system.h"

#include <cstdio>
#include <ctime>
#include <random>

#include "engine/core/log.h"
#include "engine/services/store.h"

namespace eng {

DateTime DateTime::utc(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The C struct counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t DateTime::unixSeconds() const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would apply the local time zone.
    return static_cast<int64_t>(timegm(&tm));
}

std::string DateTime::iso() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute,
                  second);
    return buf;
}

DesktopSystemFacts::DesktopSystemFacts(const SystemInfo& info, std::shared_ptr<LocalStore> store)
    : SystemFacts(info), store_(std::move(store)) {}

std::string DesktopSystemFacts::randomUuid() {
    std::random_device rd;
    std::uniform_int_distribution<int> hex(0, 15);
    std::string s = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
    const char* digits = "0123456789abcdef";
    for (char& c : s) {
        if (c == 'x') c = digits[hex(rd)];
        // The y digit carries the UUID variant and must be 8, 9, a or b: a draw of 13 gives 8 + 13
        // % 4 = 9.
        if (c == 'y') c = digits[8 + hex(rd) % 4];
    }
    return s;
}

bool DesktopSystemFacts::isUuid(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = s[i];
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string DesktopSystemFacts::vendorId() {
    if (!vendor_.empty()) return vendor_;
    // Without a store the id lasts only as long as this object.
    Json stored = store_ ? store_->get("vendorId") : Json();
    if (stored.is_string() && isUuid(stored.get<std::string>())) {
        vendor_ = stored.get<std::string>();
        return vendor_;
    }
    if (!stored.is_null()) log("WARNING: the stored vendor id is not an id; making a new one");
    vendor_ = randomUuid();
    if (store_) store_->set("vendorId", vendor_);
    return vendor_;
}

}  // namespace eng
