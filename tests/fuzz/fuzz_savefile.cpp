// Reading a save text as a start does: the digestedJson check, then the merge
// of the settings defaults and the migrations over whatever decoded. Nothing
// in the text may crash, and after the merge every default field must be
// there with a type that can hold it (a number where a number belongs, so the
// file check passes after the next save).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "game/controlfiles.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/src/update_game.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

using fuzz::check;

const std::string kSalt = "fuzz-salt-0123456789abcdef0123456789abcdef0123456789abcdef012345";

// Every default field is present; a record or list default holds a record or list.
void checkMerged(const eng::Json& merged, const eng::Json& defaults) {
    check(merged.type() == defaults.type());
    if (defaults.is_array()) check(merged.size() >= defaults.size());
    auto visit = [&](const eng::Json& m, const eng::Json& d) {
        check(!m.is_null());
        if (d.is_object() || d.is_array()) {
            check(m.is_object() || m.is_array());
            if (!d.empty()) checkMerged(m, d);
        } else {
            check(!m.is_object() && !m.is_array());
            if (d.is_number()) check(m.is_number());
        }
    };
    if (defaults.is_object()) {
        for (const auto& [key, d] : defaults.items()) {
            auto it = merged.find(key);
            check(it != merged.end());
            visit(*it, d);
        }
    } else {
        for (std::size_t i = 0; i < defaults.size(); ++i) visit(merged[i], defaults[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    if (size == 0) return 0;
    // The first byte chooses between the text as it is and the rest behind a
    // matching digest, so the digest-checked path decodes too.
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string text = (data[0] & 1) ? ql::withDigest(rest, kSalt) : std::string(rest);

    auto read = ql::readDigestedJson(text, kSalt, "fuzz");
    if (!read.value) return 0;
    check(read.value->is_object());

    eng::Json settings = *read.value;
    static const eng::Json defaults = ql::globdata::defaults("123");
    ql::mergeDefaults(settings, defaults, "fuzz");
    checkMerged(settings, defaults);

    // A second merge changes nothing: the first one left no gap.
    eng::Json again = settings;
    ql::mergeDefaults(again, defaults, "fuzz");
    check(again == settings);

    // The migrations from the oldest version over the merged record.
    ql::inventory inv("/nonexistent-fuzz-folder", kSalt);
    unsigned draw = data[0];
    ql::update_game::Catalogue cat;
    cat.fonesAfter = [](int k) { return std::vector<int>{k % 24 + 1, (k + 7) % 24 + 1}; };
    cat.getRandomOpenBuddy = [] { return std::optional<std::string>("pok1"); };
    cat.setDataMap = [](int, std::optional<std::string>) {};
    cat.colorOf = [](const std::string& t) { return std::optional<std::string>(t); };
    cat.eggs = [] {
        return std::vector<std::pair<std::string, std::string>>{{"egg_1a", "open"},
                                                                {"egg_v", "vip"}};
    };
    cat.random = [&draw](int n) { return static_cast<int>(draw++ % static_cast<unsigned>(n)) + 1; };
    ql::update_game update(settings, inv, cat);
    check(update.checkVersions("3.0") == "3.4");

    // What would be saved reads back as the same record.
    const std::string saved = eng::dumpJson(settings, 2);
    auto back = eng::parseJson(saved, "fuzz");
    check(back.has_value() && *back == settings);
    return 0;
}
