#pragma once
// The one way a module reads a number out of a save file (settings or inventory). A saved value
// is only used when it is a whole number within the range the caller names; anything else (a
// fraction, a value beyond the range, a text where a number belongs) gives the caller's default,
// and the first such value of each name in a run is logged once. Absent values give the default
// silently: a save from an older version lacks fields.
//
// Casting a saved double to an integer, or `get<int>()` of a saved value, is undefined for values
// beyond the type and is refused by tools/check-save-reads.sh.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json.h"

namespace ql {

// `value` as an integer in [lo, hi], else `fallback`. `what` names the field in the log line
// ("settings.layer.tree_count"). Null and a missing value read as absent.
std::int64_t savedInt64(const eng::Json* value, std::string_view what, std::int64_t lo,
                        std::int64_t hi, std::int64_t fallback);

inline int savedInt(const eng::Json* value, std::string_view what, int lo, int hi, int fallback) {
    return static_cast<int>(savedInt64(value, what, lo, hi, fallback));
}
inline int savedInt(const eng::Json& value, std::string_view what, int lo, int hi, int fallback) {
    return savedInt(&value, what, lo, hi, fallback);
}

// As savedInt64, for fields kept as counts with a fraction that is dropped: the value is rounded
// down first (2.7 reads as 2), then checked.
std::int64_t savedFloor64(const eng::Json* value, std::string_view what, std::int64_t lo,
                          std::int64_t hi, std::int64_t fallback);
inline int savedFloor(const eng::Json& value, std::string_view what, int lo, int hi, int fallback) {
    return static_cast<int>(savedFloor64(&value, what, lo, hi, fallback));
}

// `record[key]`; a `record` that is not an object has no members.
const eng::Json* savedMember(const eng::Json& record, std::string_view key);

inline int savedInt(const eng::Json& record, std::string_view key, std::string_view what, int lo,
                    int hi, int fallback) {
    return savedInt(savedMember(record, key), what, lo, hi, fallback);
}
inline std::int64_t savedInt64(const eng::Json& record, std::string_view key, std::string_view what,
                               std::int64_t lo, std::int64_t hi, std::int64_t fallback) {
    return savedInt64(savedMember(record, key), what, lo, hi, fallback);
}

// Bounds for the common kinds of saved number.
inline constexpr int kSavedCountMax = 1'000'000'000;  // counts of things, trees, items
// Background kinds.
inline constexpr int kKindMax = 24;
// Clock seconds: the years 1970 to 9999, as the engine's clock shows them.
inline constexpr std::int64_t kSavedTimeMax = 253'402'300'799;

// A save text whose record is sound but for members nested deeper than eng::kMaxJsonDepth: the
// record without those members, whose names go to `reset` (so the defaults can take their place).
// Nothing when the text is not such a record.
std::optional<eng::Json> parseWithoutDeepMembers(std::string_view text,
                                                 std::vector<std::string>& reset);

// Forgets which names were logged (a new run in the same process: tests, the fuzzer).
void resetSavedIntLog();

}  // namespace ql
