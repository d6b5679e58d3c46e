/*
 * Sends each log line to one process-wide sink, or to stderr when none is set. Bytes that are not
 * valid UTF-8 are first turned into visible escapes, so a sink receives valid text. One mutex
 * guards both the sink and the captured lines, and it stays held while the sink runs. A capture
 * swaps itself in as the sink for its lifetime and puts the previous one back at its end.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace eng {
namespace {

// Recursive so that a sink which itself logs cannot deadlock.
std::recursive_mutex& logMutex() {
    // Built on first use, so logging from another file's static initialisers works too.
    static std::recursive_mutex m;
    return m;
}

std::function<void(std::string_view)>& logSink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

// The length of the valid UTF-8 sequence at the start of `s`, or 0 (overlong forms, surrogates
// and values beyond U+10FFFF are not valid).
std::size_t sequenceLength(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    // Lead bytes 0xc0 and 0xc1 are left out because they could only begin overlong forms; the
    // narrowed second-byte ranges below shut out the remaining invalid values.
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (b(i) < 0x80 || b(i) > 0xbf) return 0;
    return n;
}

bool needsEscape(std::string_view s, bool controls) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (controls && (c < 0x20 || c == 0x7f)) return true;
        const std::size_t n = sequenceLength(s.substr(i));
        if (n == 0) return true;
        i += n;
    }
    return false;
}

}  // namespace

std::string escapedText(std::string_view s, bool controls) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = sequenceLength(s.substr(i));
        if (n == 0 || (controls && (c < 0x20 || c == 0x7f))) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            // Only the one bad byte is consumed, so decoding resumes at the next: 0xff followed by
            // A becomes \xff and then a plain A.
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

void log(std::string_view raw) {
    std::string escaped;
    std::string_view line = raw;
    // Valid text is passed on without a copy. The escaped string is declared outside the branch
    // because the view points into it until the line is written.
    if (needsEscape(raw, false)) line = escaped = escapedText(raw);
    std::lock_guard lock(logMutex());
    if (auto& sink = logSink()) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

void setLogSink(std::function<void(std::string_view)> sink) {
    std::lock_guard lock(logMutex());
    logSink() = std::move(sink);
}

ScopedLogCapture::ScopedLogCapture() {
    std::lock_guard lock(logMutex());
    // The earlier sink is set aside, so it receives nothing during the capture. Nested captures
    // must end in reverse order, or a sink pointing to a destroyed capture is put back.
    previous_ = std::move(logSink());
    // Needs no lock of its own, since log() calls the sink with the mutex held.
    logSink() = [this](std::string_view line) { lines_.emplace_back(line); };
}

ScopedLogCapture::~ScopedLogCapture() {
    std::lock_guard lock(logMutex());
    logSink() = std::move(previous_);
}

std::vector<std::string> ScopedLogCapture::lines() const {
    // The copy is made under the lock, so other threads can go on logging while the caller reads
    // it.
    std::lock_guard lock(logMutex());
    return lines_;
}

bool ScopedLogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(logMutex());
    for (const auto& line : lines_) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

void ScopedLogCapture::clear() {
    std::lock_guard lock(logMutex());
    lines_.clear();
}

}  // namespace eng
