#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace eng {
namespace {

// Recursive so that a sink which itself logs cannot deadlock.
std::recursive_mutex& logMutex() {
    static std::recursive_mutex m;
    return m;
}

std::function<void(std::string_view)>& logSink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

}  // namespace

void log(std::string_view line) {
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
    previous_ = std::move(logSink());
    logSink() = [this](std::string_view line) { lines_.emplace_back(line); };
}

ScopedLogCapture::~ScopedLogCapture() {
    std::lock_guard lock(logMutex());
    logSink() = std::move(previous_);
}

std::vector<std::string> ScopedLogCapture::lines() const {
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
