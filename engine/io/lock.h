#pragma once
// One process at a time on a folder: an advisory lock on a file in it, held until the lock is
// destroyed or the process ends (a killed process frees it too).

#include <filesystem>
#include <string>

namespace eng {

class FileLock {
public:
    enum class Result {
        Locked,         // this process holds it now
        HeldByAnother,  // another process holds it
        Unavailable,    // the lock file cannot be made (see `error`)
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates `file` when needed and takes the lock without waiting.
    Result acquire(const std::filesystem::path& file);
    bool held() const { return fd_ >= 0; }
    void release();
    // Why the last acquire did not lock.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace eng
