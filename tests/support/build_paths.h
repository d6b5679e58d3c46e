#pragma once
// Where the build and the sources lie, for the test and benchmark programs: found when the
// program runs, from its own path (it lives in <build>/tests or <build>/bench) and the build's
// CMakeCache.txt, so that no object file holds a checkout's path and another checkout of the same
// tree (CI's clean clone) reuses the compiled tests from the compiler cache. The build passes this
// header to every test and benchmark source (`-include`), with QL_SOURCE_DIR, QL_RES_DIR,
// QL_TEST_TMP and QL_QUELLORN_BIN defined as calls below.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace buildpaths {

inline const std::filesystem::path& buildDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) {
            std::fprintf(stderr, "build paths: cannot read /proc/self/exe: %s\n",
                         ec.message().c_str());
            std::abort();
        }
        return exe.parent_path().parent_path();
    }();
    return dir;
}

// The source tree this build was configured from.
inline const char* sourceDir() {
    static const std::string dir = [] {
        std::ifstream cache(buildDir() / "CMakeCache.txt");
        const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        for (std::string line; std::getline(cache, line);)
            if (line.rfind(key, 0) == 0) return line.substr(key.size());
        std::fprintf(stderr, "build paths: no %s in %s\n", key.c_str(),
                     (buildDir() / "CMakeCache.txt").c_str());
        std::abort();
    }();
    return dir.c_str();
}

inline const char* resDir() {
    static const std::string dir = (buildDir() / "res").string();
    return dir.c_str();
}

// QL_TEST_TMP_DIR moves it: a script that runs a test program beside CTest's own run of the same
// tests gives them a folder of their own, so the two never write the same files.
inline const char* testTmp() {
    static const std::string dir = [] {
        const char* moved = std::getenv("QL_TEST_TMP_DIR");
        return moved && *moved ? std::string(moved) : (buildDir() / "test-tmp").string();
    }();
    return dir.c_str();
}

inline const char* quellornBin() {
    static const std::string bin = (buildDir() / "app" / "quellorn").string();
    return bin.c_str();
}

}  // namespace buildpaths
