#pragma once
// One line-oriented log for the whole program. Lines go to stderr unless a
// sink is set; tests capture them, the game may route them elsewhere.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Writes one line (no trailing newline needed). Safe from any thread. A line is always valid
// UTF-8: bytes that are not (a server's reply, a damaged file name) are written as \xNN.
void log(std::string_view line);

// `s` with every byte that is not part of a valid UTF-8 sequence written as \xNN; with
// `controls` also the control bytes and DEL (text fit for the middle of one log line).
std::string escapedText(std::string_view s, bool controls = false);

// Replaces where lines go; an empty function restores stderr.
void setLogSink(std::function<void(std::string_view)> sink);

// For tests: while alive, collects every logged line instead of printing it,
// and puts the previous sink back when destroyed. Nesting is allowed.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<std::string> lines() const;
    // True when some captured line contains `fragment`.
    bool contains(std::string_view fragment) const;
    void clear();

private:
    std::function<void(std::string_view)> previous_;
    std::vector<std::string> lines_;
};

}  // namespace eng
