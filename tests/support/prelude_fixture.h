#pragma once
// A headless engine on the generated resources with a fresh registry and its image helper.
#include <gtest/gtest.h>

#include "support/testdir.h"

#include <filesystem>
#include <memory>
#include <string>

#include "engine/runtime/engine.h"
#include "game/imghelper.h"
#include "game/ql.h"

namespace preludetest {

inline std::filesystem::path freshDir() { return testsupport::freshDir("prelude"); }

class Prelude : public ::testing::Test {
protected:
    void SetUp() override {
        docs = freshDir();
        engine = std::make_unique<eng::Engine>(
            eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
        scope = std::make_unique<ql::RegistryScope>();
        ql::R().ih = std::make_shared<ql::ImgHelper>();
    }
    void TearDown() override {
        scope.reset();
        engine.reset();
    }
    ql::ImgHelper& ih() { return *ql::R().ih; }

    // The front-most object under a point that takes touches, if any.
    eng::DisplayObject* touchTarget(double x, double y) {
        for (auto& o : engine->hitTest(x, y))
            if (o->hasTouchListeners()) return o.get();
        return nullptr;
    }

    std::filesystem::path docs;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<ql::RegistryScope> scope;
};

}  // namespace preludetest
