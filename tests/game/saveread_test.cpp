// The checked reader of saved numbers: only a whole number within the caller's range is used;
// anything else gives the default, logged once per name.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "game/saveread.h"

namespace {

using eng::Json;

TEST(SavedInt, UsesOnlyWholeNumbersInRangeAndLogsEachNameOnce) {
    struct Case {
        const char* name;
        Json value;  // null: absent
        int want;
        bool logged;
    } cases[] = {
        {"a whole number", 7, 7, false},
        {"a whole number written with a fraction", 7.0, 7, false},
        {"the lowest of the range", -3, -3, false},
        {"the highest of the range", 1000, 1000, false},
        {"absent", nullptr, 42, false},
        {"a fraction", 7.5, 42, true},
        {"beyond the range", 1001, 42, true},
        {"below the range", -4, 42, true},
        {"beyond any int", 1e300, 42, true},
        {"the lowest 64-bit number", std::numeric_limits<std::int64_t>::min(), 42, true},
        {"the highest unsigned 64-bit number", std::numeric_limits<std::uint64_t>::max(), 42, true},
        {"2^63 as a double", 9223372036854775808.0, 42, true},
        {"a text", "7", 42, true},
        {"a record", Json{{"n", 7}}, 42, true},
        {"a truth value", true, 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ql::resetSavedIntLog();
        eng::ScopedLogCapture log;
        const Json record = c.value.is_null() ? Json::object() : Json{{"n", c.value}};
        EXPECT_EQ(ql::savedInt(record, "n", "test.n", -3, 1000, 42), c.want);
        // Read again under the same name: still the same answer, and no second line.
        EXPECT_EQ(ql::savedInt(record, "n", "test.n", -3, 1000, 42), c.want);
        ASSERT_EQ(log.lines().size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_TRUE(log.contains("test.n")) << log.lines()[0];
            EXPECT_TRUE(log.contains("using 42")) << log.lines()[0];
        }
    }
}

TEST(SavedInt, ReadsTheWhole64BitRangeAndFloorsWhereAsked) {
    const Json big = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(ql::savedInt64(&big, "t", 0, INT64_MAX, 0), INT64_MAX);
    const Json time = 1714640400.0;
    EXPECT_EQ(ql::savedInt64(&time, "t", 0, ql::kSavedTimeMax, -1), 1714640400);
    struct Case {
        Json value;
        int want;
    } floors[] = {{2.7, 2}, {-2.5, -3}, {5, 5}, {1e300, 0}, {"2", 0}};
    for (const Case& c : floors)
        EXPECT_EQ(ql::savedFloor(c.value, "f", -10, 10, 0), c.want) << c.value;
}

// A settings text deeper than the parser takes in one member only: that member goes, the others
// stay; a text whose depth is at its top, or that is damaged otherwise, gives nothing.
TEST(SavedText, OnlyTheMemberNestedTooDeepIsDropped) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::vector<std::string> reset;
    auto value = ql::parseWithoutDeepMembers(
        R"({"score": 5, "achievement": {"vip": {}, "game": )" + deep + R"(}, "lang": "en"})",
        reset);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(reset, std::vector<std::string>{"achievement"});
    EXPECT_EQ(*value, (Json{{"score", 5}, {"lang", "en"}}));

    for (const std::string& text : {deep, std::string(R"({"score": 5})"),
                                    R"({"score": )" + deep + ", ", std::string("{not json")}) {
        reset.clear();
        EXPECT_FALSE(ql::parseWithoutDeepMembers(text, reset).has_value()) << text.substr(0, 20);
    }
}

}  // namespace
