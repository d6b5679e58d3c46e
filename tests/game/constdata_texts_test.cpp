/*
 * Checks the catalogue's text table, in which a record holds its English text under "en" and the
 * other languages beside it. The helpers flatten the table into pairs of dotted id and record and
 * split an entry into pieces, so that a translation can be held against the English piece by
 * piece. Two tests go through every language column in this way, one reads texts back through the
 * language setting, and the last feeds ql::addTextColumn a small made-up table.
 */
#include "support/constdata_fixture.h"

#include "game/constdata_texts.h"

#include "engine/core/log.h"
#include "engine/io/json.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using nlohmann::json;

namespace {

// Compared with ql::textColumns() in order, so a new language has to be added here at the same
// position. English is left out because it is the yardstick.
const std::vector<std::string> kCodes{"ru", "de", "es", "it", "fr", "tr", "nl", "pt", "sv", "ja"};

// Every text record of the table (the nodes that hold an "en" text), by dotted id.
void textRecords(const json& node, const std::string& id,
                 std::vector<std::pair<std::string, const json*>>& out) {
    if (!node.is_object()) return;
    // A record ends the descent: an "en" value that is itself an object stays one record, and its
    // parts get no ids of their own.
    if (node.contains("en")) {
        out.emplace_back(id, &node);
        return;
    }
    // Keys are joined with dots and the root adds none, so titles under grow_buddys under
    // achievment becomes "achievment.grow_buddys.titles".
    for (const auto& [key, child] : node.items())
        textRecords(child, id.empty() ? key : id + "." + key, out);
}

// The pointers lead into the table passed in, so it must outlive the result and keep its records
// in place.
std::vector<std::pair<std::string, const json*>> textRecords(const json& table) {
    std::vector<std::pair<std::string, const json*>> out;
    textRecords(table, "", out);
    return out;
}

// The texts of one language's entry: the text, the items of a list or the parts of a record.
std::vector<std::pair<std::string, std::string>> pieces(const json& v) {
    // Items that are not strings become empty pieces instead of being skipped, so index k means
    // the same item in both languages. A value of another kind, such as a number, yields no pieces
    // and so shows up as a wrong shape.
    std::vector<std::pair<std::string, std::string>> out;
    if (v.is_string()) out.emplace_back("", v.get<std::string>());
    if (v.is_array())
        for (std::size_t k = 0; k < v.size(); ++k)
            out.emplace_back("[" + std::to_string(k) + "]",
                             v[k].is_string() ? v[k].get<std::string>() : "");
    // Objects of this json type iterate in key order, so two records with the same parts line up
    // whatever order they were written in.
    if (v.is_object())
        for (const auto& [part, text] : v.items())
            out.emplace_back("." + part, text.is_string() ? text.get<std::string>() : "");
    return out;
}

std::size_t count(std::string_view s, std::string_view marker) {
    std::size_t n = 0;
    for (auto p = s.find(marker); p != std::string_view::npos; p = s.find(marker, p + 1)) ++n;
    return n;
}

// The width of a line in columns of a Latin letter: the wide characters of Japanese take two.
double width(std::string_view utf8) {
    double w = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the sequence, and the mask below keeps its payload
        // bits. For 受, bytes E5 8F 97, the length is 3, E5 leaves 5, and the next bytes make 0x14F
        // and then 0x53D7, which lies in the first wide range and counts 2.
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        const bool wide = (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60);
        w += wide ? 2 : 1;
        i += static_cast<std::size_t>(len);
    }
    return w;
}

std::vector<std::string> lines(const std::string& s) {
    // Starts with one empty line, so an empty text is one line and a text with n breaks has n + 1.
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

// The table with only its English texts, as the catalogue authors it.
json englishOnly(json table) {
    std::vector<std::pair<std::string, const json*>> records;
    textRecords(table, "", records);
    // Writing through the const pointer is allowed because table is this function's own copy.
    // Records don't nest, so replacing one leaves the pointers to the others valid.
    for (auto& [id, record] : records) {
        json& r = const_cast<json&>(*record);
        r = json{{"en", r["en"]}};
    }
    return table;
}

TEST_F(Catalogue, EveryLanguageHoldsEveryEnglishTextWithItsMarkers) {
    std::vector<std::string> codes;
    for (const auto& c : ql::textColumns()) codes.emplace_back(c.code);
    EXPECT_EQ(codes, kCodes);

    std::vector<std::string> faults;
    const auto records = textRecords(cd.text);
    ASSERT_GT(records.size(), 300u);
    for (const auto& [id, record] : records) {
        const auto english = pieces((*record)["en"]);
        for (const auto& code : kCodes) {
            const std::string at = code + " " + id;
            if (!record->contains(code)) {
                faults.push_back(at + ": missing");
                continue;
            }
            const auto own = pieces((*record)[code]);
            if (own.size() != english.size()) {
                faults.push_back(at + ": not shaped as the English");
                continue;
            }
            for (std::size_t k = 0; k < own.size(); ++k) {
                const auto& [part, text] = own[k];
                const std::string& en = english[k].second;
                const std::string where = at + part;
                if (part != english[k].first) faults.push_back(where + ": another part");
                for (std::string_view marker : {"№1", "№2", "&", "\n"})
                    if (count(text, marker) != count(en, marker))
                        faults.push_back(where + ": " + std::string(marker) + " as often as in \"" +
                                         en + "\"");
                // Screens join some texts to others with the English text's own spaces; the
                // day's caption may put its words before the number or after it (below).
                const bool dayPart = id == "dailereward.day1" || id == "dailereward.day2";
                // The emptiness tests guard front() and back(), which need at least one character.
                // An empty translation of a text with an outer space is a fault here too.
                if (!dayPart && !en.empty() &&
                    ((en.front() == ' ') != (!text.empty() && text.front() == ' ') ||
                     (en.back() == ' ') != (!text.empty() && text.back() == ' ')))
                    faults.push_back(where + ": spaces at its ends");
                if (!dayPart && !en.empty() && text.empty()) faults.push_back(where + ": empty");
                const auto enLines = lines(en), ownLines = lines(text);
                for (std::size_t l = 0; l < ownLines.size() && l < enLines.size(); ++l) {
                    // Short lines get ten extra columns, long ones half their width; the two rules
                    // meet at 20. "Claim" is 5 wide and allows 15, a line of 40 allows 60.
                    const double limit = std::max(1.5 * width(enLines[l]), width(enLines[l]) + 10);
                    if (width(ownLines[l]) > limit)
                        faults.push_back(where + ": \"" + ownLines[l] + "\" is wider than \"" +
                                         enLines[l] + "\" allows");
                }
            }
        }
    }
    // The day's caption is day1, the day's number and day2: one of the two holds the words.
    for (const auto& code : kCodes)
        if (cd.text["dailereward"]["day1"][code].get<std::string>().empty() &&
            cd.text["dailereward"]["day2"][code].get<std::string>().empty())
            faults.push_back(code + " dailereward.day1/day2: both empty");
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

TEST_F(Catalogue, EveryLanguageHoldsOnlyIdsOfTheEnglishTable) {
    const json english = englishOnly(cd.text);
    for (const auto& column : ql::textColumns()) {
        auto parsed = eng::parseJson(column.json, "texts");
        ASSERT_TRUE(parsed) << column.code;
        // Each column goes onto a fresh copy of the English table. The call returns the ids it
        // refused, so an empty list means that the whole column fitted.
        json table = english;
        EXPECT_EQ(ql::addTextColumn(table, column.code, *parsed), std::vector<std::string>{})
            << column.code;
    }
    // The capture has to stand before the constructor, whose loading it watches. The message's
    // front() is evaluated only on failure, when at least one line was logged.
    eng::ScopedLogCapture log;
    ql::constdata fresh;
    EXPECT_FALSE(log.contains("texts")) << log.lines().front();
}

TEST_F(Catalogue, TheSettingsLanguageChoosesTheColumnAndEnglishStandsInForAMissingText) {
    struct Case {
        const char* code;
        const char* claim;
        const char* boosterHeader;
        const char* achievementTitle;
    };
    const Case cases[] = {
        {"en", "Claim", "Double candies", "Nanny"},
        {"ru", "Забрать", "Двойные конфеты", "Нянька"},
        {"de", "Abholen", "Doppelte Bonbons", "Kindermädchen"},
        {"es", "Recoger", "Caramelos dobles", "Niñera"},
        {"it", "Ritira", "Caramelle doppie", "Tata"},
        {"fr", "Récupérer", "Bonbons doublés", "Nounou"},
        {"tr", "Al", "Çifte şeker", "Dadı"},
        {"nl", "Ophalen", "Dubbele snoepjes", "Oppas"},
        {"pt", "Pegar", "Doces em dobro", "Babá"},
        {"sv", "Hämta", "Dubbelt godis", "Barnvakt"},
        {"ja", "受け取る", "キャンディ2倍", "子守り"},
    };
    for (const auto& c : cases) {
        // The same cd answers for each language, so the setting must take effect at the call and
        // not just at construction.
        settings["lang"] = c.code;
        EXPECT_EQ(cd.getText({"claim"}), c.claim) << c.code;
        EXPECT_EQ(cd.getText({"booster1"}, "header"), c.boosterHeader) << c.code;
        const json* titles = cd.textEntry({"achievment", "grow_buddys", "titles"});
        ASSERT_TRUE(titles && titles->contains(c.code)) << c.code;
        EXPECT_EQ((*titles)[c.code][0], c.achievementTitle) << c.code;
    }
    // Only "claim" loses its column. "back" must still come out translated, which shows that the
    // fallback works per text and doesn't switch the whole language to English.
    for (const auto& code : kCodes) {
        settings["lang"] = code;
        cd.text["claim"].erase(code);
        EXPECT_EQ(cd.getText({"claim"}), "Claim") << code;
        EXPECT_NE(cd.getText({"back"}), "Back") << code;
    }
    settings["lang"] = "xx";
    EXPECT_EQ(cd.getText({"back"}), "Back");
}

TEST(TextColumn, AddsOnlyWhatFitsTheEnglishTable) {
    const json english = {{"a", {{"en", "A"}}},
                          {"g", {{"b", {{"en", "B"}}}, {"c", {{"en", "C"}}}}},
                          {"t", {{"en", {"x", "y"}}}},
                          {"p", {{"en", {{"header", "H"}, {"body", "B"}}}}},
                          {"q", {{"en", {{"header", "H"}, {"body", "B"}}}}}};
    json table = english;
    const json column = {{"a", "A-de"},
                         {"g", {{"b", "B-de"}, {"zz", "?"}}},
                         {"t", {"x-de"}},
                         {"p", {{"header", "H-de"}, {"body", "B-de"}}},
                         {"q", {{"header", "H-de"}}},
                         {"new", "N"},
                         {"a2", 5}};
    // The refused ids come back in key order: a2, g.zz and new have no English record, q lacks the
    // body, and t has one item against two. g.c, which the column leaves out, isn't listed.
    EXPECT_EQ(ql::addTextColumn(table, "de", column),
              (std::vector<std::string>{"a2", "g.zz", "new", "q", "t"}));
    EXPECT_EQ(table["a"]["de"], "A-de");
    EXPECT_EQ(table["g"]["b"]["de"], "B-de");
    EXPECT_FALSE(table["g"]["c"].contains("de"));
    EXPECT_EQ(table["p"]["de"]["body"], "B-de");
    // A misfit is refused whole: even the header that q did offer isn't stored.
    EXPECT_FALSE(table["q"].contains("de"));
    EXPECT_FALSE(table["t"].contains("de"));
    EXPECT_FALSE(table.contains("new"));

    json untouched = english;
    // A column refused outright gives one empty id: English can't be overwritten, and a column
    // must be an object. The last check proves that neither call changed the table.
    EXPECT_EQ(ql::addTextColumn(untouched, "en", column), std::vector<std::string>{""});
    EXPECT_EQ(ql::addTextColumn(untouched, "de", json::array()), std::vector<std::string>{""});
    EXPECT_EQ(untouched, english);
}

}  // namespace
