#pragma once
// A fresh documents folder per test, a fixed salt, and the save-file part of
// the start-up (restore, settings with the inventory, first-run inventory).

#include <gtest/gtest.h>

#include "support/testdir.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "game/controlfiles.h"
#include "game/globdata.h"
#include "game/inventory.h"

namespace savestest {

inline const std::string kSalt = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

inline std::filesystem::path freshDir() { return testsupport::freshDir("saves"); }

inline std::string read(const std::filesystem::path& p) { return eng::readText(p).value_or(""); }

inline void write(const std::filesystem::path& p, const std::string& text) {
    ASSERT_TRUE(eng::writeFileAtomic(p, text));
}

// The JSON of a save text, digest or not; null when it does not read.
inline eng::Json decode(const std::string& text) {
    auto r = ql::readDigestedJson(text, kSalt);
    return r.value ? *r.value : eng::Json();
}

// The texts of `stem` kept aside for `reason` ("settings" and "bad": "settings.bad.<stamp>.json"),
// by file name.
inline std::vector<std::filesystem::path> keptAside(const std::filesystem::path& docs,
                                                    const std::string& stem,
                                                    const std::string& reason) {
    std::vector<std::filesystem::path> out;
    const std::string prefix = stem + "." + reason + ".";
    for (const auto& e : std::filesystem::directory_iterator(docs)) {
        const std::string n = e.path().filename().string();
        if (n.size() > prefix.size() + 5 && n.compare(0, prefix.size(), prefix) == 0 &&
            n.ends_with(".json"))
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The one text kept aside for `reason`; "" when there is none or more than one.
inline std::string keptText(const std::filesystem::path& docs, const std::string& stem,
                            const std::string& reason) {
    auto kept = keptAside(docs, stem, reason);
    return kept.size() == 1 ? read(kept.front()) : std::string();
}

// What one launch does with the save files, in the start-up's order.
struct Launch {
    std::unique_ptr<ql::controlfiles> control;
    std::unique_ptr<ql::inventory> inv;
    std::unique_ptr<ql::globdata> gd;
    bool restored = false;
    bool firstRun = false;

    explicit Launch(const std::filesystem::path& docs) {
        control = std::make_unique<ql::controlfiles>(docs, kSalt);
        restored = control->restoreIfDamaged();
        inv = std::make_unique<ql::inventory>(docs, kSalt);
        gd = std::make_unique<ql::globdata>(docs, *inv);
        gd->load();
        firstRun = ql::giveStartingInventory(*inv, *gd);
    }
};

// A good pair of save files with `score` and `candys` to tell them apart.
inline void writeGoodPair(const std::filesystem::path& docs, const std::string& suffix, int score,
                          const std::string& candys) {
    eng::Json settings = {{"score", score}, {"start_count", 4}};
    eng::Json items = {{"candys", {{"value", candys}}}, {"egg_1a", {{"value", true}}}};
    write(docs / ("settings" + suffix), eng::dumpJson(settings));
    write(docs / ("dovevedid" + suffix), ql::withDigest(items.dump(), kSalt));
}

}  // namespace savestest
