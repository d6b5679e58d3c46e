#pragma once
// Whole-file reads and crash-safe writes. Every save of the game goes through
// writeFileAtomic: a crash or power cut leaves the old file or the new one,
// never a torn one.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// A read that tells a missing file from one that is there but cannot be read: the game must
// never write over a file it could not read.
struct FileRead {
    enum Status { Ok, Missing, Unreadable, TooLarge } status = Missing;
    std::string text;   // the whole file when Ok
    std::string error;  // why it could not be read (Unreadable, TooLarge)
    bool ok() const { return status == Ok; }
};

// The whole file, byte for byte, when it holds at most `maxBytes`. Nothing is logged; the
// caller says what the failure means.
FileRead readFile(const std::filesystem::path& path,
                  std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// The whole file, byte for byte; nothing when it is missing or unreadable
// (a missing file is normal and not logged, other failures are).
std::optional<std::string> readText(const std::filesystem::path& path);

bool exists(const std::filesystem::path& path);

// Deletes a file. True when it is gone afterwards (also when it never was).
bool remove(const std::filesystem::path& path);

// Copies `from` over `to` through writeFileAtomic. False (logged) when the
// source cannot be read or the write fails; `to` is then left as it was.
bool copy(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to` (same folder or file system) and syncs the folder, so the move survives
// a power cut. Refuses to replace an existing `to`. False (logged) on failure; `from` is then
// where it was.
bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes `bytes` to a new file beside `path`, flushes and fsyncs it, renames it
// over `path` and fsyncs the folder. On any failure: a log line with the
// reason, the temporary file removed, `path` untouched, false.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` over `path` in place and fsyncs the file, without the rename and without
// syncing the folder: for texts that something else later makes durable and checks (the staged
// texts of a commit, which its mark names by digest). The test hook applies as to
// writeFileAtomic. On failure: a log line, `path` removed, false.
bool writeFileSynced(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files that writes of `path` left behind when the process died in the
// middle of one. Call it only while nothing else writes that file. Returns how many it removed.
int removeStaleTemporaries(const std::filesystem::path& path);

// Test hook, called with the finished temporary file and the target just
// before the rename. Returning false makes the write stop there as if the
// process had died (it then fails as above). Null disables it.
using AtomicWriteHook = bool (*)(const std::filesystem::path& temporary,
                                 const std::filesystem::path& target);
void setAtomicWriteHookForTesting(AtomicWriteHook hook);

}  // namespace eng
