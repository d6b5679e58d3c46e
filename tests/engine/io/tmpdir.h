#pragma once
// A fresh, empty folder per test under the build's test scratch folder.

#include <gtest/gtest.h>

#include "support/testdir.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace iotest {

inline std::filesystem::path freshDir() { return testsupport::freshDir("io"); }

// Names in `dir`, sorted, to check that no temporary file was left behind.
inline std::vector<std::string> listDir(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace iotest
