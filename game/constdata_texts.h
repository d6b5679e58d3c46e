// The catalogue's texts in the languages besides English. Each language is one
// JSON tree shaped as the English table (constdata_rows.cpp) whose leaves are
// that language's texts where the English table holds its "en" column; the
// catalogue adds them beside the English texts when it loads.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace ql {

struct TextColumn {
    std::string_view code;  // the settings' `lang` that shows it
    std::string_view json;  // the tree of its texts
};

// Every language besides English, in the order of the language codes of the
// settings: ru, de, es, it, fr, tr, nl, pt, sv, ja.
const std::vector<TextColumn>& textColumns();

// Adds a language's texts to `table` under `code`, beside each id's "en" text,
// wherever the English text has the same shape (a text, a list of as many texts,
// or a record of the same parts). Returns the ids of the column that the English
// table lacks or holds in another shape, which are left out; one empty id when the
// column is not a record of ids (or would replace the English one).
std::vector<std::string> addTextColumn(nlohmann::json& table, std::string_view code,
                                       const nlohmann::json& column);

// The trees of the languages, one file each (constdata_text_<code>.cpp).
namespace text_columns {
std::string_view ru();
std::string_view de();
std::string_view es();
std::string_view it();
std::string_view fr();
std::string_view tr();
std::string_view nl();
std::string_view pt();
std::string_view sv();
std::string_view ja();
}  // namespace text_columns

}  // namespace ql
