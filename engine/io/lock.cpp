/*
 * Holds an flock on a file through an open descriptor. The descriptor is stored only once the lock
 * is taken, so fd_ >= 0 means locked.
 */
#include "engine/io/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

FileLock::~FileLock() { release(); }

void FileLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the descriptor drops the lock
        fd_ = -1;
    }
}

FileLock::Result FileLock::acquire(const std::filesystem::path& file) {
    // An earlier lock is given up first, even if this attempt then fails.
    release();
    error_.clear();
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return Result::Unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::HeldByAnother;
        error_ = std::strerror(err);
        return Result::Unavailable;
    }
    fd_ = fd;
    return Result::Locked;
}

}  // namespace eng
