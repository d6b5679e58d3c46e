#pragma once
// A fresh scratch folder per test and a fresh registry around a headless engine.

#include <gtest/gtest.h>

#include "support/testdir.h"

#include <filesystem>
#include <string>

#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/ql.h"

namespace coretest {

inline std::filesystem::path freshDir() { return testsupport::freshDir("core"); }

// A headless engine whose frames reach the game's one dispatcher, and an empty registry.
inline eng::EngineConfig engineConfig() {
    eng::EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    // Per test: CTest runs the tests in parallel processes, and some of them save.
    c.documentsDir = testsupport::testDir("core", ".documents").string();
    return c;
}

class Core : public ::testing::Test {
protected:
    Core() { e.addFrameListener(ql::enterframe_dispatch); }
    eng::Engine e{engineConfig()};
    ql::RegistryScope reg;
};

}  // namespace coretest
