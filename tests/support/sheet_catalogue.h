/*
 * Builds the common and background sheet lists over a headless engine before each test, and tree
 * lists on request. The name functions give the dotted atlas names belonging to the same sources,
 * so a test can compare them with the names the fixture records in `atlases`. Sources come in two
 * forms, a bare name under a base and a record with its full dotted name.
 */
#pragma once
// The game's sheet lists, built from the generated resources the way the game builds them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "game/imghelper.h"

namespace assetstest {

// The common list, in the game's order.
inline std::vector<ql::SheetSource> loadsheetsSources() {
    std::vector<ql::SheetSource> s = {"common_other", "common_1",  "common_2", "common_3",
                                      "common_4",     "food",      "cloth",    "cloth_menu",
                                      "miniblockers", "artifacts", "mission",  "forest_mining",
                                      "achievments"};
    for (const char* a : {"res.number.number", "res.common.other.other", "res.bird.bird_common",
                          "res.bird.birds", "res.bird.bird_1", "res.bird.bird_2", "res.bird.bird_3",
                          "res.tree.thesoil", "res.tree.face", "res.fone_opt.forest_house",
                          "res.progressbar.progressbar", "res.map.map"}) {
        s.push_back(ql::SheetSource::record(a));
    }
    return s;
}

inline std::vector<std::string> loadsheetsNames() {
    std::vector<std::string> n;
    // A bare name has an empty `atlas` and gets the common prefix, so "food" becomes
    // "res.common.food"; a record such as "res.map.map" is kept as it is. Order follows the
    // sources.
    for (const auto& s : loadsheetsSources())
        n.push_back(s.atlas.empty() ? "res.common." + s.name : s.atlas);
    return n;
}

inline std::vector<std::string> backgroundNames() {
    std::vector<std::string> n{"res.fone_opt.fones"};
    // Both ends count: "fone_1" to "fone_10" follow "fones", eleven names in all.
    for (int k = 1; k <= 10; ++k) n.push_back("res.fone_opt.fone_" + std::to_string(k));
    return n;
}

class SheetCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{.resourceDir = QL_RES_DIR});
        ih = std::make_unique<ql::ImgHelper>();
        // Set before the lists are collected, so requests made through this hook while collecting
        // are logged too. The descriptor still comes from the helper's own loader; repeated
        // requests are logged again, in order.
        ih->atlas_add = [this](const std::string& dotted) {
            atlases.push_back(dotted);
            return ih->descriptors().load(dotted);
        };
        auto common = loadsheetsSources();
        loadsheets = ih->collectSheets("res.common", common);
        std::vector<ql::SheetSource> bg;
        for (const auto& n : backgroundNames()) bg.push_back(ql::SheetSource::record(n));
        backgrounds = ih->collectSheets("res.fone_opt", bg);
    }

    // The tree list with the sprout sheets first, then `type`'s own sheet.
    ql::sheetList treeList(const std::string& type) {
        auto l = ih->collectSheets("res.tree", {"s1", "s0"});
        // The sprout sheets are already in the list, so asking for "s1" or "s0" adds no duplicate;
        // another type is collected separately and its first sheet goes third.
        if (type != "s1" && type != "s0") {
            auto more = ih->collectSheets("res.tree", {type});
            l.push_back(more.front());
        }
        return l;
    }

    // Declared before the helper, so the engine is destroyed after it.
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<ql::ImgHelper> ih;
    std::vector<std::string> atlases;
    ql::sheetList loadsheets, backgrounds;
};

}  // namespace assetstest
