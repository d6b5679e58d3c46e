/*
 * Checks JSON parsing, dumping and typed field access on untidy input. Text that cannot be parsed
 * must give nullopt plus a single log line naming its source, and that line may hold a position
 * but no content. Nesting is limited so that deep input is refused rather than recursed into. The
 * accessors turn a wrong type, a missing key or a record that is not an object into "absent", so
 * callers need no checks of their own.
 */
#include "engine/io/json.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace {

// Valid JSON for any depth from 1 up: nested(3) is "[[[]]]". Only the depth can therefore be the
// reason for a refusal.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Json, GarbageGivesNothingAndALogLineNamingTheSource) {
    // Besides broken syntax, the list has blank input, a complete value followed by an extra
    // brace, and bytes that are not UTF-8.
    const char* garbage[] = {
        "", "   ", "{", "not json", "{\"a\":}", "[1,2", "{\"a\":1}}", "\xff\xfe", "{'a':1}", "NaN",
    };
    for (const char* text : garbage) {
        eng::ScopedLogCapture logs;
        EXPECT_EQ(eng::parseJson(text, "settings.json"), std::nullopt) << text;
        ASSERT_EQ(logs.lines().size(), 1u) << text;
        EXPECT_TRUE(logs.contains("settings.json")) << text;
    }
}

// The parser's own message quotes what it read last; a config's text holds a password there.
TEST(Json, AParseErrorSaysWhereNeverWhat) {
    // Columns count from 1 and point at the first character of the bad token. In the first case
    // two spaces, the 16-character quoted key, colon, space, the 16-character quoted value and a
    // space fill 37 columns, so "oops" starts at 38. Text that ends too early is reported one past
    // its last character: 34 characters give column 35. The last case is valid syntax whose number
    // does not fit a double, so it has no position.
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {
        {"{\n  \"serverPassword\": \"hunter2-secret\" oops\n}", "at line 2, column 38"},
        {"{\"digestSalt\": hunter2-secret}", "at line 1, column 16"},
        {"{\"serverPassword\": \"hunter2-secret", "at line 1, column 35"},
        {"{\"n\": 1e99999, \"serverPassword\": \"hunter2-secret\"}", "cannot be decoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        eng::ScopedLogCapture logs;
        EXPECT_EQ(eng::parseJson(c.text, "config.json"), std::nullopt);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_TRUE(logs.contains("config.json")) << logs.lines()[0];
        EXPECT_TRUE(logs.contains(c.where)) << logs.lines()[0];
        EXPECT_FALSE(logs.contains("hunter2")) << logs.lines()[0];
        EXPECT_FALSE(logs.contains("1e99999")) << logs.lines()[0];
    }
}

TEST(Json, ParsesValidTextAndDumpsItIndented) {
    auto v = eng::parseJson(R"({"b":[1,2],"a":{"x":"y"}})");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["a"]["x"], "y");
    // Keys come out sorted, not in input order: "b" was written first, yet "a" leads.
    EXPECT_EQ(eng::dumpJson(*v),
              "{\n  \"a\": {\n    \"x\": \"y\"\n  },\n  \"b\": [\n    1,\n    2\n  ]\n}");
    EXPECT_EQ(eng::parseJson(eng::dumpJson(*v)), v);

    // A string that is not UTF-8 is written with a replacement, not thrown on.
    eng::Json bad = {{"name", std::string("\xff\xfe")}};
    EXPECT_NO_THROW(eng::dumpJson(bad));
}

TEST(Json, RefusesNestingThatWouldOverflowTheStack) {
    EXPECT_TRUE(eng::parseJson(nested(eng::kMaxJsonDepth)));
    {
        // One level past the limit is refused, while the limit itself was accepted above.
        eng::ScopedLogCapture logs;
        EXPECT_EQ(eng::parseJson(nested(eng::kMaxJsonDepth + 1), "reply"), std::nullopt);
        EXPECT_TRUE(logs.contains("nested deeper"));
    }
    {
        // A million levels: printing this would crash if it were accepted.
        eng::ScopedLogCapture logs;
        EXPECT_EQ(eng::parseJson(nested(1000000)), std::nullopt);
    }
    // Brackets inside strings, escaped quotes included, are text.
    const std::string inString = "{\"s\":\"\\\"" + std::string(2000, '[') + "\"}";
    // A depth count that took the escaped quote for the end of the string would see 2000 open
    // brackets and refuse this text.
    auto v = eng::parseJson(inString);
    ASSERT_TRUE(v);
    // One unescaped quote plus 2000 brackets; the backslash is gone after decoding.
    EXPECT_EQ((*v)["s"].get<std::string>().size(), 2001u);
}

TEST(Json, AccessorsTreatAWrongTypeAsAbsent) {
    const eng::Json rec = eng::Json::parse(R"({
        "real": 1.5, "int": 5, "whole": 5.0, "neg": -3, "huge": 1e300,
        "u64": 18446744073709551615, "text": "12", "flag": true,
        "obj": {"k": 1}, "list": [1], "nothing": null
    })");

    EXPECT_EQ(eng::getNumber(rec, "real"), 1.5);
    EXPECT_EQ(eng::getNumber(rec, "int"), 5.0);
    EXPECT_EQ(eng::getNumber(rec, "text"), std::nullopt) << "\"12\" is text, not a number";
    EXPECT_EQ(eng::getNumber(rec, "flag"), std::nullopt);
    EXPECT_EQ(eng::getNumber(rec, "nothing"), std::nullopt);

    EXPECT_EQ(eng::getInteger(rec, "int"), 5);
    // A real number without a fraction counts as an integer, but 1.5 is not rounded.
    EXPECT_EQ(eng::getInteger(rec, "whole"), 5);
    EXPECT_EQ(eng::getInteger(rec, "neg"), -3);
    EXPECT_EQ(eng::getInteger(rec, "real"), std::nullopt);
    EXPECT_EQ(eng::getInteger(rec, "huge"), std::nullopt);
    // The value is 2^64 - 1, beyond the signed 64-bit range; a plain cast would turn it into -1.
    EXPECT_EQ(eng::getInteger(rec, "u64"), std::nullopt);

    EXPECT_EQ(eng::getString(rec, "text"), "12");
    EXPECT_EQ(eng::getString(rec, "int"), std::nullopt);
    EXPECT_EQ(eng::getBool(rec, "flag"), true);
    EXPECT_EQ(eng::getBool(rec, "int"), std::nullopt);

    ASSERT_NE(eng::getObject(rec, "obj"), nullptr);
    EXPECT_EQ(eng::getNumber(*eng::getObject(rec, "obj"), "k"), 1.0);
    EXPECT_EQ(eng::getObject(rec, "list"), nullptr);
    EXPECT_NE(eng::getArray(rec, "list"), nullptr);
    EXPECT_EQ(eng::getArray(rec, "obj"), nullptr);

    // Mutable access reaches the stored value.
    eng::Json copy = rec;
    eng::getObject(copy, "obj")->emplace("added", true);
    EXPECT_EQ(eng::getBool(copy["obj"], "added"), true);

    // Missing keys, and a record that is not an object at all.
    EXPECT_EQ(eng::getNumber(rec, "missing"), std::nullopt);
    // An array, a string and null: lookups on them must answer "absent" and not throw.
    for (const eng::Json& notRecord : {eng::Json::array({1}), eng::Json("x"), eng::Json()}) {
        EXPECT_EQ(eng::getNumber(notRecord, "real"), std::nullopt);
        EXPECT_EQ(eng::getObject(notRecord, "obj"), nullptr);
    }
}

}  // namespace
