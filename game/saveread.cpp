/*
 * Reads numbers and records out of save data without trusting their type, size or depth. The
 * integer readers all end in savedInt64, which accepts a value through whole() and the caller's
 * range, or else warns once and returns the fallback. The names already warned about are shared by
 * the whole process and guarded by one mutex. parseWithoutDeepMembers works apart from these, on
 * the text of a whole record.
 */
#include "game/saveread.h"

#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/io/paths.h"

namespace ql {

namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

std::set<std::string, std::less<>>& logged() {
    static std::set<std::string, std::less<>> names;
    return names;
}

// A short picture of the value for the log: long texts and records are cut.
std::string shown(const eng::Json& v) {
    std::string text = eng::dumpJson(v, -1);
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return eng::printable(text);
}

void warnOnce(std::string_view what, const eng::Json& v, std::int64_t lo, std::int64_t hi,
              std::int64_t fallback) {
    {
        // The lock covers only the set; it is released before the log line is built and written.
        std::lock_guard lock(logMutex());
        if (!logged().emplace(what).second) return;
    }
    eng::log("WARNING: save: " + eng::printable(what) + " holds " + shown(v) +
             ", not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
             "; using " + std::to_string(fallback) + " (the file keeps its value)");
}

std::optional<std::int64_t> whole(const eng::Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^63 itself is beyond the type, hence the strict upper bound.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

}  // namespace

// The pointer leads into `record`, so it is good only while that record lives and keeps the
// member.
const eng::Json* savedMember(const eng::Json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

std::int64_t savedInt64(const eng::Json* value, std::string_view what, std::int64_t lo,
                        std::int64_t hi, std::int64_t fallback) {
    if (!value || value->is_null()) return fallback;
    // The fallback is returned as given, without a check against the range.
    if (auto n = whole(*value); n && *n >= lo && *n <= hi) return *n;
    warnOnce(what, *value, lo, hi, fallback);
    return fallback;
}

std::int64_t savedFloor64(const eng::Json* value, std::string_view what, std::int64_t lo,
                          std::int64_t hi, std::int64_t fallback) {
    if (value && value->is_number_float()) {
        // Rounds toward minus infinity, so -0.5 becomes -1 and fails a range starting at 0.
        // Infinity and NaN stay as they are and are refused by whole().
        const eng::Json floored = std::floor(value->get<double>());
        return savedInt64(&floored, what, lo, hi, fallback);
    }
    return savedInt64(value, what, lo, hi, fallback);
}

std::optional<eng::Json> parseWithoutDeepMembers(std::string_view text,
                                                 std::vector<std::string>& reset) {
    using Event = eng::Json::parse_event_t;
    std::set<std::string> deep;
    std::string member;
    // The parser keeps its own stack, so a deep text costs memory, not recursion; what lies
    // deeper than the limit is dropped as it is read.
    auto keep = [&](int depth, Event ev, eng::Json& parsed) {
        // A key at depth 1 belongs to the top record, so `member` names the top-level member now
        // being read, however deep the parser goes inside it.
        if (depth == 1 && ev == Event::key && parsed.is_string())
            member = parsed.get<std::string>();
        if ((ev == Event::object_start || ev == Event::array_start) &&
            depth >= eng::kMaxJsonDepth - 1) {
            // The root has depth 0 and no member name. Many deep containers in one member still
            // leave a single entry in the set.
            if (depth > 0) deep.insert(member);
            return false;
        }
        return true;
    };
    eng::Json value;
    try {
        value = eng::Json::parse(text, keep, /*allow_exceptions=*/false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // A text with no deep member also gives nothing, so this is a second attempt for texts refused
    // for their depth, not a general parser.
    if (value.is_discarded() || !value.is_object() || deep.empty()) return std::nullopt;
    for (const auto& name : deep) {
        // The whole top-level member goes, not only its deep part, since a half-kept one would be
        // incomplete. Names are appended to `reset`, which is not cleared first.
        value.erase(name);
        reset.push_back(name);
    }
    return value;
}

void resetSavedIntLog() {
    std::lock_guard lock(logMutex());
    logged().clear();
}

}  // namespace ql
