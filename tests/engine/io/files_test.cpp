/*
 * Exercises whole-file reads, atomic writes, copies, moves, cleanup of stale temporaries and the
 * file lock on real files, with a fresh folder per test. A hook that runs between writing the
 * temporary file and renaming it stands in for a crash: crashBeforeRename records what both files
 * hold in two globals, then makes the write fail. HookGuard keeps the hook installed for one
 * scope, which must end before a test expects a save to succeed. Directory listings then show
 * whether anything was left behind, and captured logs whether a failure was reported.
 */
#include "engine/io/files.h"
#include "engine/io/lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "tmpdir.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// What the hook saw at the moment of the simulated crash.
std::string gSeenTemporary;
std::string gSeenTarget;

// The "<missing>" marker keeps a file that could not be read apart from an empty one. Returning
// false makes the write give up before its rename.
bool crashBeforeRename(const fs::path& temporary, const fs::path& target) {
    gSeenTemporary = eng::readText(temporary).value_or("<missing>");
    gSeenTarget = eng::readText(target).value_or("<missing>");
    return false;
}

// The hook is set through a free function, so it also reaches writes made indirectly, such as
// those of eng::copy. The destructor installs nullptr, not the previous hook, so an inner guard
// would switch off an outer one.
struct HookGuard {
    explicit HookGuard(eng::AtomicWriteHook h) { eng::setAtomicWriteHookForTesting(h); }
    ~HookGuard() { eng::setAtomicWriteHookForTesting(nullptr); }
};

TEST(AtomicWrite, WritesAndReplacesExactBytesLeavingNoTemporary) {
    const auto dir = iotest::freshDir();
    const auto file = dir / "settings.json";
    // The explicit length 6 keeps the bytes after the embedded NUL; from the bare literal the
    // string would be just "a". The CR LF pair and 0xff would expose a newline or text conversion.
    const std::string binary("a\0b\r\n\xff", 6);

    ASSERT_TRUE(eng::writeFileAtomic(file, "first"));
    EXPECT_EQ(eng::readText(file), "first");
    ASSERT_TRUE(eng::writeFileAtomic(file, binary));
    EXPECT_EQ(eng::readText(file), binary);
    ASSERT_TRUE(eng::writeFileAtomic(file, ""));
    EXPECT_EQ(eng::readText(file), "");
    // Directory iteration returns dot files too, so a hidden temporary would show up here.
    EXPECT_THAT(iotest::listDir(dir), ElementsAre("settings.json"));
}

TEST(AtomicWrite, InterruptedBeforeRenameLeavesOldFileWhole) {
    const auto dir = iotest::freshDir();
    const auto file = dir / "dovevedid.json";
    // The old text has 58 bytes and its replacement 29, so a write in place would leave a
    // shortened file or an old tail, and neither would compare equal.
    const std::string oldText = "0123456789abcdef0123456789abcdef{\"candys\":{\"value\":\"100\"}}";
    ASSERT_TRUE(eng::writeFileAtomic(file, oldText));

    eng::ScopedLogCapture logs;
    {
        HookGuard hook(&crashBeforeRename);
        EXPECT_FALSE(eng::writeFileAtomic(file, "{\"candys\":{\"value\":\"999999\"}}"));
    }
    // At the crash the new bytes were complete in the temporary file and the
    // target still held the old ones.
    EXPECT_EQ(gSeenTemporary, "{\"candys\":{\"value\":\"999999\"}}");
    EXPECT_EQ(gSeenTarget, oldText);

    EXPECT_EQ(eng::readText(file), oldText);
    EXPECT_THAT(iotest::listDir(dir), ElementsAre("dovevedid.json"));
    EXPECT_TRUE(logs.contains("dovevedid.json"));
    EXPECT_TRUE(logs.contains("interrupted"));

    // The next save goes through as usual.
    EXPECT_TRUE(eng::writeFileAtomic(file, "{}"));
    EXPECT_EQ(eng::readText(file), "{}");
}

TEST(AtomicWrite, FailuresAreLoggedWithTheReasonAndChangeNothing) {
    const auto dir = iotest::freshDir();
    eng::ScopedLogCapture logs;

    // Folder missing.
    EXPECT_FALSE(eng::writeFileAtomic(dir / "nope" / "settings.json", "x"));
    EXPECT_TRUE(logs.contains("No such file or directory"));
    EXPECT_FALSE(fs::exists(dir / "nope"));

    // The target is a folder: the rename fails and the folder stays.
    fs::create_directory(dir / "taken");
    std::ofstream(dir / "taken" / "inside.txt") << "keep";
    // Drops the lines of the missing-folder failure, so the next match must come from the rename.
    logs.clear();
    EXPECT_FALSE(eng::writeFileAtomic(dir / "taken", "x"));
    EXPECT_TRUE(logs.contains("rename failed"));
    EXPECT_EQ(eng::readText(dir / "taken" / "inside.txt"), "keep");
    EXPECT_THAT(iotest::listDir(dir), ElementsAre("taken"));
}

TEST(Files, CopyGoesThroughTheAtomicPath) {
    const auto dir = iotest::freshDir();
    const auto from = dir / "settings.json";
    const auto to = dir / "settingscopy.json";
    ASSERT_TRUE(eng::writeFileAtomic(from, "new"));
    ASSERT_TRUE(eng::writeFileAtomic(to, "old backup"));

    {
        // If copy wrote the target directly, the hook would not run and the copy would succeed
        // here.
        HookGuard hook(&crashBeforeRename);
        eng::ScopedLogCapture logs;
        EXPECT_FALSE(eng::copy(from, to));
    }
    EXPECT_EQ(eng::readText(to), "old backup");

    EXPECT_TRUE(eng::copy(from, to));
    EXPECT_EQ(eng::readText(to), "new");

    eng::ScopedLogCapture logs;
    // A source that cannot be read must fail the copy without emptying or replacing the target.
    EXPECT_FALSE(eng::copy(dir / "missing.json", to));
    EXPECT_TRUE(logs.contains("missing.json"));
    EXPECT_EQ(eng::readText(to), "new");
}

TEST(Files, ReadExistsRemove) {
    const auto dir = iotest::freshDir();
    const auto file = dir / "a.json";
    eng::ScopedLogCapture logs;

    EXPECT_FALSE(eng::exists(file));
    // Absent is nullopt, while an existing empty file reads as "".
    EXPECT_EQ(eng::readText(file), std::nullopt);
    EXPECT_TRUE(logs.lines().empty()) << "a missing file is normal, not an error";

    ASSERT_TRUE(eng::writeFileAtomic(file, "x"));
    EXPECT_TRUE(eng::exists(file));
    EXPECT_TRUE(eng::remove(file));
    EXPECT_FALSE(eng::exists(file));
    EXPECT_TRUE(eng::remove(file)) << "already gone counts as removed";

    // A folder cannot be read as text.
    EXPECT_EQ(eng::readText(dir), std::nullopt);
    EXPECT_TRUE(logs.contains("Is a directory"));
}

}  // namespace

// Cleanup needs the leading dot, the exact target name and the .tmp ending. Two of the six files
// have all three; the others belong to another target, lack .tmp or lack the dot.
TEST(AtomicWrite, StaleTemporariesOfOneFileAreRemovedAndNothingElse) {
    auto dir = iotest::freshDir();
    for (const char* n :
         {".settings.json.123.0.tmp", ".settings.json.9.7.tmp", ".dovevedid.json.1.1.tmp",
          "settings.json", ".settings.json.keep", "settings.json.1.tmp"}) {
        ASSERT_TRUE(eng::writeFileAtomic(dir / n, "x"));
    }
    eng::ScopedLogCapture cap;
    EXPECT_EQ(eng::removeStaleTemporaries(dir / "settings.json"), 2);
    EXPECT_TRUE(cap.contains("removed 2 unfinished temporary file(s)"));
    EXPECT_EQ(iotest::listDir(dir),
              (std::vector<std::string>{".dovevedid.json.1.1.tmp", ".settings.json.keep",
                                        "settings.json", "settings.json.1.tmp"}));
    // A missing folder counts as nothing to clean.
    EXPECT_EQ(eng::removeStaleTemporaries(dir / "missing-folder" / "x.json"), 0);
}

namespace {

TEST(ReadFile, TellsAMissingFileFromOneThatCannotBeRead) {
    const auto dir = iotest::freshDir();
    ASSERT_TRUE(eng::writeFileAtomic(dir / "small", "12345"));
    std::filesystem::create_directories(dir / "folder");
    ASSERT_TRUE(eng::writeFileAtomic(dir / "plain", "x"));
    // The limit is inclusive: the 5 bytes of "12345" pass with limit 5 and are TooLarge with limit
    // 4.
    struct Case {
        fs::path path;
        std::size_t limit;
        eng::FileRead::Status status;
    } cases[] = {
        {dir / "small", 5, eng::FileRead::Ok},
        {dir / "small", 4, eng::FileRead::TooLarge},
        {dir / "none", 100, eng::FileRead::Missing},
        {dir / "plain" / "below", 100, eng::FileRead::Missing},  // a file on the way
        {dir / "folder", 100, eng::FileRead::Unreadable},        // exists, reads fail
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        eng::ScopedLogCapture quiet;
        const auto r = eng::readFile(c.path, c.limit);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.status == eng::FileRead::Ok ? "12345" : "");
        // TooLarge and Unreadable must bring an error text; Missing is an ordinary answer and
        // leaves it empty, as Ok does.
        EXPECT_EQ(r.error.empty(),
                  c.status == eng::FileRead::Ok || c.status == eng::FileRead::Missing);
        EXPECT_TRUE(quiet.lines().empty()) << "the caller says what a failure means";
    }
    // A device reads past any size it reports: the limit holds there too.
    EXPECT_EQ(eng::readFile("/dev/zero", 100000).status, eng::FileRead::TooLarge);
}

TEST(MoveFile, MovesWithoutEverReplacingATarget) {
    const auto dir = iotest::freshDir();
    ASSERT_TRUE(eng::writeFileAtomic(dir / "a", "A"));
    ASSERT_TRUE(eng::writeFileAtomic(dir / "b", "B"));
    eng::ScopedLogCapture log;
    // A plain POSIX rename would silently replace "b", so the refusal has to be deliberate. It
    // must also leave "a" in place, because the next move needs it.
    EXPECT_FALSE(eng::moveFile(dir / "a", dir / "b"));
    EXPECT_EQ(eng::readText(dir / "b"), "B");
    EXPECT_TRUE(log.contains("the target exists"));
    EXPECT_TRUE(eng::moveFile(dir / "a", dir / "c"));
    EXPECT_THAT(iotest::listDir(dir), ElementsAre("b", "c"));
    EXPECT_EQ(eng::readText(dir / "c"), "A");
    EXPECT_FALSE(eng::moveFile(dir / "a", dir / "d"));  // gone already
}

TEST(FileLock, OneHolderAtATime) {
    const auto dir = iotest::freshDir();
    // Both objects live in one process, yet the second must be refused. A classic fcntl record
    // lock belongs to the process and would let it in.
    eng::FileLock first, second;
    EXPECT_EQ(first.acquire(dir / "game.lock"), eng::FileLock::Result::Locked);
    EXPECT_EQ(second.acquire(dir / "game.lock"), eng::FileLock::Result::HeldByAnother);
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_EQ(second.acquire(dir / "game.lock"), eng::FileLock::Result::Locked);
    // A released object can be used again, and a lock file that cannot be opened is reported apart
    // from one that is held.
    EXPECT_EQ(first.acquire(dir / "no-such-folder" / "game.lock"),
              eng::FileLock::Result::Unavailable);
    EXPECT_FALSE(first.error().empty());
}

}  // namespace
