/*
 * Turns text into a JSON value and back, and reads typed members out of objects. Incoming text is
 * scanned for bracket depth before the nlohmann parser sees it, and the parser's exceptions end
 * here as a log line and an empty result. The typed readers share one lookup that gives null for a
 * non-object or a missing key, so each reader adds only its own type check. No state is kept
 * between calls.
 */
#include "engine/io/json.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/io/paths.h"

namespace eng {
namespace {

// Nesting depth of the brackets outside strings; stops counting once past the
// limit.
bool nestedTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        // Brackets inside a string are plain text: ["[["] has depth 1, not 3.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // With the limit at 512, the 512th open bracket still passes and the 513th stops
                // the scan.
                if (++depth > kMaxJsonDepth) return true;
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

// "line L, column C" of the 1-based byte `at` (the parser's count of what it read).
std::string placeOf(std::string_view text, std::size_t at) {
    const std::size_t end = std::min(at > 0 ? at - 1 : 0, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(end - lineStart + 1);
}

// The pointer leads into `object` itself, so it must not outlive that member. A key whose value is
// JSON null still gives a pointer; the readers' type checks then make it absent.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

Json* member(Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string_view what) {
    // Must come before the parse, which would otherwise build the deep value first.
    if (nestedTooDeep(text)) {
        log("json: " + std::string(what) + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
            " levels");
        return std::nullopt;
    }
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // The parser's own message quotes what it read last, and a config's text holds
        // passwords and salts: only the place is logged.
        log("json: " + printable(what) + ": not valid JSON at " + placeOf(text, e.byte));
    } catch (const std::exception&) {
        // A number too large to hold, for one; its message quotes the number.
        log("json: " + printable(what) + ": a value cannot be decoded");
    }
    return std::nullopt;
}

std::string dumpJson(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::optional<double> getNumber(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    // Integers are accepted too; beyond 2^53 the conversion may round.
    return v->get<double>();
}

std::optional<std::int64_t> getInteger(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) {
        // The parser stores non-negative integers as unsigned, and one above INT64_MAX would turn
        // negative in the conversion below. So 9223372036854775807 is read and 9223372036854775808
        // is absent.
        if (v->is_number_unsigned() &&
            v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return v->get<std::int64_t>();
    }
    if (v->is_number_float()) {
        double d = v->get<double>();
        // 2^63 itself is out of range, hence the strict upper bound.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0) {
            // The range test above has to come first, since casting a double that does not fit is
            // undefined. 5.0 gives 5, while 5.5 fails the trunc test.
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

std::optional<std::string> getString(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> getBool(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    // No conversion from other types: 1 and "true" read as absent.
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

const Json* getObject(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->is_object() ? v : nullptr;
}

Json* getObject(Json& object, std::string_view key) {
    Json* v = member(object, key);
    return v && v->is_object() ? v : nullptr;
}

const Json* getArray(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->is_array() ? v : nullptr;
}

Json* getArray(Json& object, std::string_view key) {
    Json* v = member(object, key);
    return v && v->is_array() ? v : nullptr;
}

}  // namespace eng
