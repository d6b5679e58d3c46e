/*
 * Merges the trees of other languages into the table of English texts. addTextColumn checks its
 * arguments and passes both trees to addBranch, which walks them in step and stores a value under
 * the language code where sameShape accepts it. An id that does not fit goes into the returned
 * list, and the walk goes on with the next one.
 */
#include "game/constdata_texts.h"

#include <algorithm>

namespace ql {

const std::vector<TextColumn>& textColumns() {
    namespace c = text_columns;
    static const std::vector<TextColumn> columns{
        {"ru", c::ru()}, {"de", c::de()}, {"es", c::es()}, {"it", c::it()}, {"fr", c::fr()},
        {"tr", c::tr()}, {"nl", c::nl()}, {"pt", c::pt()}, {"sv", c::sv()}, {"ja", c::ja()}};
    return columns;
}

namespace {

using nlohmann::json;

// A text of a column fits where the English one stands when both are texts, lists of
// as many texts, or records of the same parts, each a text.
bool sameShape(const json& en, const json& other) {
    if (en.is_string()) return other.is_string();
    if (en.is_array()) {
        if (!other.is_array() || other.size() != en.size()) return false;
        return std::all_of(other.begin(), other.end(), [](const json& v) { return v.is_string(); });
    }
    if (en.is_object()) {
        if (!other.is_object() || other.size() != en.size()) return false;
        // The sizes are equal by now and keys are unique, so finding each part in the English
        // record proves that both hold the same parts.
        for (const auto& [part, v] : other.items())
            if (!en.contains(part) || !v.is_string()) return false;
        return true;
    }
    return false;
}

void addBranch(json& node, const std::string& code, const json& column, const std::string& path,
               std::vector<std::string>& skipped) {
    for (const auto& [key, value] : column.items()) {
        const std::string id = path.empty() ? key : path + "." + key;
        auto it = node.find(key);
        // A node with "en" is a leaf and one without it is a branch, so a record under a leaf is
        // compared as a text and not descended into.
        const bool known = it != node.end() && it->is_object();
        if (known && it->contains("en") && sameShape((*it)["en"], value))
            (*it)[code] = value;
        else if (known && !it->contains("en") && value.is_object())
            addBranch(*it, code, value, id, skipped);
        else
            skipped.push_back(id);
    }
}

}  // namespace

std::vector<std::string> addTextColumn(json& table, std::string_view code, const json& column) {
    std::vector<std::string> skipped;
    if (!table.is_object() || !column.is_object() || code == "en") {
        skipped.emplace_back();
        return skipped;
    }
    addBranch(table, std::string(code), column, "", skipped);
    return skipped;
}

}  // namespace ql
