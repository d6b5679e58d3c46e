#pragma once
// A headless engine on the generated resources whose frames reach the game's dispatcher, a fresh
// registry with its image helper, and small skeletons written in the test.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/runtime/engine.h"
#include "engine/skeleton/skeleton_json.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/ql.h"
#include "game/skelview.h"

namespace skt {

inline eng::EngineConfig resConfig() {
    eng::EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    c.unixStart = 1700000000;
    return c;
}

inline std::shared_ptr<const eng::skel::SkeletonData> readSkeleton(const std::string& json) {
    eng::skel::SkeletonJson reader;
    auto data = reader.readSkeletonData(json, "test");
    EXPECT_TRUE(data) << reader.getError();
    return data;
}

class Skel : public ::testing::Test {
protected:
    Skel() {
        e.addFrameListener(ql::enterframe_dispatch);
        ih = std::make_shared<ql::ImgHelper>();
        reg.registry().ih = ih;
    }
    eng::Engine e{resConfig()};
    ql::RegistryScope reg;
    std::shared_ptr<ql::ImgHelper> ih;
};

}  // namespace skt
