#pragma once
// A fresh scratch folder per test and a fresh registry around a headless engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "game/globals.h"
#include "game/ql.h"

namespace coretest {

inline std::filesystem::path freshDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  auto dir = std::filesystem::path(QL_TEST_TMP) / "core" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A headless engine whose frames reach the game's one dispatcher, and an empty registry.
inline eng::EngineConfig engineConfig() {
  eng::EngineConfig c;
  c.resourceDir = QL_RES_DIR;
  // Per test: CTest runs the tests in parallel processes, and some of them save.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() + ".documents" : "documents";
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  c.documentsDir = (std::filesystem::path(QL_TEST_TMP) / "core" / name).string();
  return c;
}

class Core : public ::testing::Test {
 protected:
  Core() { e.addFrameListener(ql::enterframe_dispatch); }
  eng::Engine e{engineConfig()};
  ql::RegistryScope reg;
};

}  // namespace coretest
