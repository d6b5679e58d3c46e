#pragma once
// Runs the game itself, headless, as a player's machine would, and reads what it leaves.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/files.h"
#include "support/testdir.h"

namespace gamerun {

inline std::filesystem::path freshDir() { return testsupport::freshDir("app"); }

inline std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Run {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string log;  // everything it wrote
    int lines(const std::string& fragment) const {
        int n = 0;
        for (std::size_t at = log.find(fragment); at != std::string::npos;
             at = log.find(fragment, at + 1))
            ++n;
        return n;
    }
    bool says(const std::string& fragment) const { return log.find(fragment) != std::string::npos; }
};

// `quellorn --headless` with `args`, its output in `dir`/log.txt. A run that would not end is
// stopped after a minute (SIGTERM), so a test fails instead of hanging.
inline Run runGame(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    std::string cmd = "timeout 60 " + quote(QL_QUELLORN_BIN) + " --headless";
    for (const auto& a : args) cmd += " " + quote(a);
    const auto log = dir / "log.txt";
    cmd += " > " + quote(log.string()) + " 2>&1";
    const int raw = std::system(cmd.c_str());
    Run r;
    if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    r.log = eng::readText(log).value_or("");
    return r;
}

}  // namespace gamerun
