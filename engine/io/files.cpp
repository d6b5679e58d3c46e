#include "engine/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/paths.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

std::atomic<AtomicWriteHook> gWriteHook{nullptr};
std::atomic<unsigned> gTempCounter{0};

std::string quoted(const fs::path& p) { return "\"" + printable(p.string()) + "\""; }

std::string errnoText(int err) { return std::strerror(err); }

// Closes on scope exit unless released.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable. Some file systems cannot fsync a folder
// (EINVAL); the rename is as durable there as it can be made.
int syncFolder(const fs::path& dir) {
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd < 0) return errno;
    if (::fsync(d.fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

}  // namespace

void setAtomicWriteHookForTesting(AtomicWriteHook hook) { gWriteHook.store(hook); }

FileRead readFile(const fs::path& path, std::size_t maxBytes) {
    FileRead out;
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        // No such name, also when a folder on the way is a file: nothing is there to lose.
        if (errno == ENOENT || errno == ENOTDIR) return out;
        out.status = FileRead::Unreadable;
        out.error = "cannot open: " + errnoText(errno);
        return out;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto size = static_cast<std::uintmax_t>(st.st_size);
        if (size > maxBytes) {
            out.status = FileRead::TooLarge;
            out.error = std::to_string(size) + " bytes, more than " + std::to_string(maxBytes);
            return out;
        }
        out.text.reserve(static_cast<std::size_t>(size));
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.status = FileRead::Unreadable;
            out.error = "cannot read: " + errnoText(errno);
            out.text.clear();
            return out;
        }
        if (n == 0) break;
        // A file that grows while it is read, or a device, is held to the same limit.
        if (static_cast<std::size_t>(n) > maxBytes - out.text.size()) {
            out.status = FileRead::TooLarge;
            out.error = "more than " + std::to_string(maxBytes) + " bytes";
            out.text.clear();
            return out;
        }
        out.text.append(buf, static_cast<std::size_t>(n));
    }
    out.status = FileRead::Ok;
    return out;
}

std::optional<std::string> readText(const fs::path& path) {
    FileRead r = readFile(path);
    if (r.ok()) return std::move(r.text);
    if (r.status != FileRead::Missing) log("files: " + quoted(path) + ": " + r.error);
    return std::nullopt;
}

bool moveFile(const fs::path& from, const fs::path& to) {
    fs::path dir = to.parent_path();
    if (dir.empty()) dir = ".";
    // A rename replaces an existing name without a word, so look first (one game at a time
    // writes its folder).
    if (eng::exists(to)) {
        log("files: cannot move " + quoted(from) + " to " + quoted(to) + ": the target exists");
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        log("files: cannot move " + quoted(from) + " to " + quoted(to) + ": " + errnoText(errno));
        return false;
    }
    if (int err = syncFolder(dir); err != 0) {
        // Both names lead to the same bytes either way; only which one survives a power cut is
        // open.
        log("files: moved " + quoted(from) + " but cannot sync its folder: " + errnoText(err));
    }
    return true;
}

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool remove(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) {
        log("files: cannot remove " + quoted(path) + ": " + ec.message());
        return false;
    }
    return true;
}

bool copy(const fs::path& from, const fs::path& to) {
    auto text = readText(from);
    if (!text) {
        log("files: cannot copy " + quoted(from) + " to " + quoted(to) + ": source not readable");
        return false;
    }
    return writeFileAtomic(to, *text);
}

bool writeFileAtomic(const fs::path& path, std::string_view bytes) {
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") {
        log("files: cannot write " + quoted(path) + ": not a file name");
        return false;
    }

    // Hidden, unique and created exclusively, so two writers never share one
    // temporary file and a stale one from an earlier crash is never reused.
    Fd f;
    fs::path temp;
    for (int attempt = 0; attempt < 100 && f.fd < 0; ++attempt) {
        temp = dir / ("." + name + "." + std::to_string(::getpid()) + "." +
                      std::to_string(gTempCounter.fetch_add(1)) + ".tmp");
        f.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (f.fd < 0 && errno != EEXIST) break;
    }
    if (f.fd < 0) {
        log("files: cannot write " + quoted(path) +
            ": cannot create a temporary file: " + errnoText(errno));
        return false;
    }

    auto fail = [&](const std::string& what, int err) {
        log("files: cannot write " + quoted(path) + ": " + what + ": " + errnoText(err));
        if (f.fd >= 0) ::close(f.release());
        ::unlink(temp.c_str());
        return false;
    };

    if (!writeAll(f.fd, bytes)) return fail("write failed", errno);
    if (::fsync(f.fd) != 0) return fail("fsync failed", errno);
    // close can report a deferred write error (NFS, quota).
    if (::close(f.release()) != 0) return fail("close failed", errno);

    if (auto hook = gWriteHook.load(); hook && !hook(temp, path)) {
        return fail("interrupted before the rename", EINTR);
    }

    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename failed", errno);

    if (int err = syncFolder(dir); err != 0) {
        // The new file is in place but the rename may not survive a power
        // cut; say so rather than report success.
        log("files: wrote " + quoted(path) + " but cannot sync its folder: " + errnoText(err));
        return false;
    }
    return true;
}

bool writeFileSynced(const fs::path& path, std::string_view bytes) {
    Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666)};
    if (f.fd < 0) {
        log("files: cannot write " + quoted(path) + ": " + errnoText(errno));
        return false;
    }
    auto fail = [&](const std::string& what, int err) {
        log("files: cannot write " + quoted(path) + ": " + what + ": " + errnoText(err));
        if (f.fd >= 0) ::close(f.release());
        ::unlink(path.c_str());
        return false;
    };
    if (!writeAll(f.fd, bytes)) return fail("write failed", errno);
    if (::fsync(f.fd) != 0) return fail("fsync failed", errno);
    if (::close(f.release()) != 0) return fail("close failed", errno);
    if (auto hook = gWriteHook.load(); hook && !hook(path, path))
        return fail("interrupted after the write", EINTR);
    return true;
}

int removeStaleTemporaries(const fs::path& path) {
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    const std::string prefix = "." + path.filename().string() + ".";
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() > prefix.size() + 4 && n.compare(0, prefix.size(), prefix) == 0 &&
            n.compare(n.size() - 4, 4, ".tmp") == 0 && it->is_regular_file(ec)) {
            if (::unlink(it->path().c_str()) == 0) ++removed;
        }
    }
    if (removed > 0)
        log("files: removed " + std::to_string(removed) + " unfinished temporary file(s) of " +
            quoted(path));
    return removed;
}

}  // namespace eng
