#pragma once
// One line-oriented log for the whole program. Lines go to stderr unless a
// sink is set; tests capture them, the game may route them elsewhere.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Writes one line (no trailing newline needed). Safe from any thread.
void log(std::string_view line);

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
