#pragma once
// JSON in and out without exceptions, and tolerant readers for records that
// come from files or servers: a value of the wrong type reads as absent, so an
// edited or damaged file can never throw.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

using Json = nlohmann::json;

// Deeper nesting is refused: printing or copying such a value would recurse
// that deep and could overflow the stack.
inline constexpr int kMaxJsonDepth = 512;

// The decoded value, or nothing with a log line naming `what` (a file name or
// request) and where the text stops being JSON; never the text itself, which
// may hold a password.
std::optional<Json> parseJson(std::string_view text, std::string_view what = "json");

// Indented text (one member per line). Invalid UTF-8 in strings is replaced
// rather than thrown on.
std::string dumpJson(const Json& value, int indent = 2);

// Readers of `object[key]`. Absent when `object` is not an object, the key is
// missing, or the value has another type.
std::optional<double> getNumber(const Json& object, std::string_view key);
// A number with no fraction that fits in 64 bits (5.0 reads as 5).
std::optional<std::int64_t> getInteger(const Json& object, std::string_view key);
std::optional<std::string> getString(const Json& object, std::string_view key);
std::optional<bool> getBool(const Json& object, std::string_view key);
// Null when absent or not of that type.
const Json* getObject(const Json& object, std::string_view key);
Json* getObject(Json& object, std::string_view key);
const Json* getArray(const Json& object, std::string_view key);
Json* getArray(Json& object, std::string_view key);

}  // namespace eng
