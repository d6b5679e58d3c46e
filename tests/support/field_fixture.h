/*
 * The constructor fills the registry in dependency order: image helper, scratch folder, inventory,
 * then the `globdata` built from both, whose settings record is written last. Tests and the code
 * under test share that record through the registry, so a change made by one is seen by the other.
 */
#pragma once
// A headless engine on the generated resources, a fresh registry with its image helper and a
// settings record of a new game (tree_count 3, tutorial at step 0).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "support/testdir.h"

namespace fieldtest {

inline eng::EngineConfig resConfig(int pixelWidth = 768, int pixelHeight = 1136) {
    eng::EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    c.unixStart = 1700000000;
    c.pixelWidth = pixelWidth;
    c.pixelHeight = pixelHeight;
    c.documentsDir = testsupport::testDir("field", ".documents").string();
    return c;
}

class Field : public ::testing::Test {
protected:
    explicit Field(int pixelWidth = 768, int pixelHeight = 1136)
        : e{resConfig(pixelWidth, pixelHeight)} {
        ih = std::make_shared<ql::ImgHelper>();
        ih->pr = [](const std::string& line) { ql::pr(line); };
        reg.registry().ih = ih;
        dir = testsupport::freshDir("field");
        inv = std::make_shared<ql::inventory>(dir, "salt");
        reg.registry().GD = std::make_shared<ql::globdata>(dir, *inv);
        settings() = ql::globdata::defaults("100");
        // Must follow the line above, which replaces the whole record and would drop a layer set
        // earlier.
        settings()["layer"] = ql::globdata::defaultLayer();
        e.addFrameListener(ql::enterframe_dispatch);
    }
    // Dereferences the registry's `GD`, so it is valid only once the constructor has set that.
    eng::Json& settings() { return reg.registry().GD->settings; }
    void setTreeCount(int n) { settings()["layer"]["tree_count"] = n; }

    // Declared first, so the engine is built before the registry scope and outlives it and the
    // members below.
    eng::Engine e;
    ql::RegistryScope reg;
    std::shared_ptr<ql::ImgHelper> ih;
    std::filesystem::path dir;
    std::shared_ptr<ql::inventory> inv;
};

}  // namespace fieldtest
