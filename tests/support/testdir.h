#pragma once
// Scratch folders for tests. CTest runs every test in its own process, many at once, so each test
// gets folders of its own, named after it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// "Suite.Name" of the running test, safe as a file name ("" outside a test).
inline std::string testName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return {};
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// The running test's folder under the build's scratch folder, `area`/`Suite.Name``suffix`.
inline std::filesystem::path testDir(std::string_view area, std::string_view suffix = {}) {
    return std::filesystem::path(QL_TEST_TMP) / area / (testName() + std::string(suffix));
}

// The same folder, emptied and created.
inline std::filesystem::path freshDir(std::string_view area, std::string_view suffix = {}) {
    auto dir = testDir(area, suffix);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace testsupport
