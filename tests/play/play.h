#pragma once
// The real game as a child process: started headless over a documents folder, watched through
// its log, stopped or killed, and its save files read back.

#include <gtest/gtest.h>

#include "support/intro_tap.h"
#include "support/testdir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "game/config.h"
#include "game/controlfiles.h"

extern char** environ;

namespace playtest {

inline std::filesystem::path freshDir() { return testsupport::freshDir("play"); }

// One run of `quellorn --headless`, its output in `log`; `env` adds "NAME=value" entries to its
// environment (QL_KILL_AT, for one).
class Game {
public:
    Game(const std::filesystem::path& docs, const std::filesystem::path& log,
         std::vector<std::string> args, std::vector<std::string> env = {})
        : log_(log) {
        // Every run sees one calendar.
        setenv("TZ", "UTC", 1);
        std::vector<std::string> argv = {QL_QUELLORN_BIN, "--headless", "--documents",
                                         docs.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, raw[0], &fa, nullptr, raw.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Game() {
        if (pid_ > 0) kill();
    }
    bool started() const { return pid_ > 0; }
    void stop() { ::kill(pid_, SIGSTOP); }
    void kill() {
        ::kill(pid_, SIGKILL);
        wait();
    }
    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    // Waits at most `limit` for the end: false while it still runs.
    bool waitFor(std::chrono::milliseconds limit, int& status) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The exit status once it ended by itself.
    int wait() {
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    std::string log() const { return eng::readText(log_).value_or(""); }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
};

// A first run at `clock`: the game starts on an empty `docs`, writes a new game's files and exits
// at once (its log in `dir`). Call it under ASSERT_NO_FATAL_FAILURE.
inline void firstRun(const std::filesystem::path& dir, const std::filesystem::path& docs,
                     int64_t clock) {
    Game first(docs, dir / "first.txt", {"--clock", std::to_string(clock), "--seconds", "0"});
    ASSERT_TRUE(first.started());
    const int status = first.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.log();
}

// One tap as the script writes it.
inline std::string tap(int at, int x, int y) {
    return std::to_string(at) + " touch began " + std::to_string(x) + " " + std::to_string(y) +
           "\n" + std::to_string(at + 50) + " touch ended " + std::to_string(x) + " " +
           std::to_string(y) + "\n";
}

// A drag: pressed at `from`, held `holdMs` (a buddy lifts after a hold or a long first move),
// then moved to `to` in four steps `stepMs` apart and released.
inline std::string drag(int at, std::pair<int, int> from, std::pair<int, int> to, int holdMs = 0,
                        int stepMs = 100) {
    auto line = [](int t, const char* what, int x, int y) {
        return std::to_string(t) + " touch " + what + " " + std::to_string(x) + " " +
               std::to_string(y) + "\n";
    };
    std::string out = line(at, "began", from.first, from.second);
    int t = at + holdMs;
    for (int i = 1; i <= 4; ++i) {
        t += stepMs;
        out += line(t, "moved", from.first + (to.first - from.first) * i / 4,
                    from.second + (to.second - from.second) * i / 4);
    }
    return out + line(t + stepMs, "ended", to.first, to.second);
}

// A plain JSON file (no digest); a discarded value when it is missing or not JSON.
inline eng::Json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return eng::Json::parse(in, nullptr, false);
}

// How often `fragment` stands in `log`.
inline size_t occurrences(const std::string& log, const std::string& fragment) {
    size_t n = 0;
    for (size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1))
        ++n;
    return n;
}

// A first run's files past the tutorial, then edited by `edit`; the settings' backups go (they
// would not match the edited file).
inline void pastTutorial(const std::filesystem::path& dir, const std::filesystem::path& docs,
                         int64_t clock, const std::function<void(eng::Json&)>& edit) {
    ASSERT_NO_FATAL_FAILURE(firstRun(dir, docs, clock));
    eng::Json s = readJson(docs / "settings.json");
    ASSERT_TRUE(s.is_object());
    s["training"] = {
        {"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}};
    edit(s);
    std::ofstream(docs / "settings.json") << s.dump();
    std::filesystem::remove(docs / "settingscopy.json");
    std::filesystem::remove(docs / "backupgeneration.json");
}

// A save file's record, its digest checked as the game checks it; nothing when it is missing
// or bad.
inline std::optional<eng::Json> readSave(const std::filesystem::path& file) {
    auto text = eng::readText(file);
    if (!text) return std::nullopt;
    return ql::readDigestedJson(*text, ql::config().digestSalt, file.filename().string()).value;
}

// The file whose text the next start loads as `name`: a save that a kill cut off after its
// commit mark was written is finished at the start, so its staged text counts.
inline std::filesystem::path settledSave(const std::filesystem::path& docs,
                                         const std::string& name) {
    auto staged = docs / (name + ".next");
    if (std::filesystem::exists(docs / ql::controlfiles::commitFilename) &&
        std::filesystem::exists(staged))
        return staged;
    return docs / name;
}

// The "day" record of the inventory as epoch seconds (its own, or from the day form on the UTC
// calendar); nothing without one.
inline std::optional<int64_t> dayRecordSeconds(const std::filesystem::path& docs) {
    auto inv = readSave(settledSave(docs, "dovevedid.json"));
    if (!inv) return std::nullopt;
    const eng::Json* day = eng::getObject(*inv, "day");
    const eng::Json* value = day ? eng::getObject(*day, "value") : nullptr;
    if (!value) return std::nullopt;
    if (const auto epoch = eng::getNumber(*value, "epoch")) return static_cast<int64_t>(*epoch);
    const auto d = eng::getNumber(*value, "day"), s = eng::getNumber(*value, "sec");
    if (!d || !s) return std::nullopt;
    // day = year x 365 + day of the year; the tests stay clear of year ends.
    const int64_t n = static_cast<int64_t>(*d);
    const int64_t year = (n - 1) / 365, yday = n - year * 365;
    std::tm jan1{};
    jan1.tm_year = static_cast<int>(year - 1900);
    jan1.tm_mday = 1;
    return static_cast<int64_t>(timegm(&jan1)) + (yday - 1) * 86400 + static_cast<int64_t>(*s);
}

// The window queue's log line every 2000 ms of game time: its length, "0" when empty, else the
// length and a colon, then one line per entry. The length of a heartbeat line; nothing for any
// other line.
inline std::optional<int> heartbeatLength(const std::string& line) {
    if (line == "0") return 0;
    if (line.size() < 2 || line.back() != ':') return std::nullopt;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return std::nullopt;
    return std::stoi(line);
}

// The game clock's whole seconds since its start: the window queue's heartbeats.
inline int heartbeats(const std::string& log) {
    int n = 0;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) break;  // a line still being written
        if (heartbeatLength(log.substr(at, end - at))) ++n;
        at = end + 1;
    }
    return n;
}

}  // namespace playtest
