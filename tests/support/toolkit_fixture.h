#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/ql.h"

namespace tkt {

inline eng::EngineConfig resConfig() {
    eng::EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    c.unixStart = 1700000000;
    return c;
}

// An engine on the generated resources, a fresh registry with its image helper, and the common
// sheet list the way the loading picture builds it.
class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        ih = std::make_shared<ql::ImgHelper>();
        reg.registry().ih = ih;
        std::vector<ql::SheetSource> s = {"common_other", "common_1", "common_2", "common_3",
                                          "common_4",     "food",     "cloth",    "cloth_menu"};
        for (const char* a : {"res.common.other.other", "res.bird.birds", "res.bird.bird_2"})
            s.push_back(ql::SheetSource::record(a));
        sheets = std::make_shared<ql::sheetList>(ih->collectSheets("res.common", s));
        reg.registry().loadsheets = sheets;
        e.addFrameListener(ql::enterframe_dispatch);  // the start-up registers the one dispatcher
    }

    eng::Engine e{resConfig()};
    ql::RegistryScope reg;
    std::shared_ptr<ql::ImgHelper> ih;
    std::shared_ptr<ql::sheetList> sheets;
};

}  // namespace tkt
