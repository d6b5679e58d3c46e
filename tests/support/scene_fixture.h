#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/inventory.h"
#include "game/ql.h"

namespace ext {

inline eng::EngineConfig resConfig() {
    eng::EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    c.unixStart = 1700000000;
    return c;
}

// An engine on the generated resources, a fresh registry with its image helper and a settings
// record, and a sheet list of the progress-bar parts, the rays and the eggs.
class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        ih = std::make_shared<ql::ImgHelper>();
        ih->pr = [](const std::string& line) { ql::pr(line); };
        reg.registry().ih = ih;
        auto dir = std::filesystem::path(QL_TEST_TMP) / "extras" / "docs";
        std::filesystem::create_directories(dir);
        inv = std::make_shared<ql::inventory>(dir, "salt");
        reg.registry().GD = std::make_shared<ql::globdata>(dir, *inv);
        sheets = ih->collectSheets(
            "res.common", {"common_2", ql::SheetSource::record("res.progressbar.progressbar"),
                           ql::SheetSource::record("res.bird.bird_1")});
        e.addFrameListener(ql::enterframe_dispatch);
    }
    eng::Json& settings() { return reg.registry().GD->settings; }

    eng::Engine e{resConfig()};
    ql::RegistryScope reg;
    std::shared_ptr<ql::ImgHelper> ih;
    std::shared_ptr<ql::inventory> inv;
    ql::sheetList sheets;
};

}  // namespace ext
