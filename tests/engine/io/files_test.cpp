#include "engine/io/files.h"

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

bool crashBeforeRename(const fs::path& temporary, const fs::path& target) {
    gSeenTemporary = eng::readText(temporary).value_or("<missing>");
    gSeenTarget = eng::readText(target).value_or("<missing>");
    return false;
}

struct HookGuard {
    explicit HookGuard(eng::AtomicWriteHook h) { eng::setAtomicWriteHookForTesting(h); }
    ~HookGuard() { eng::setAtomicWriteHookForTesting(nullptr); }
};

TEST(AtomicWrite, WritesAndReplacesExactBytesLeavingNoTemporary) {
    const auto dir = iotest::freshDir();
    const auto file = dir / "settings.json";
    const std::string binary("a\0b\r\n\xff", 6);

    ASSERT_TRUE(eng::writeFileAtomic(file, "first"));
    EXPECT_EQ(eng::readText(file), "first");
    ASSERT_TRUE(eng::writeFileAtomic(file, binary));
    EXPECT_EQ(eng::readText(file), binary);
    ASSERT_TRUE(eng::writeFileAtomic(file, ""));
    EXPECT_EQ(eng::readText(file), "");
    EXPECT_THAT(iotest::listDir(dir), ElementsAre("settings.json"));
}

TEST(AtomicWrite, InterruptedBeforeRenameLeavesOldFileWhole) {
    const auto dir = iotest::freshDir();
    const auto file = dir / "dovevedid.json";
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
        HookGuard hook(&crashBeforeRename);
        eng::ScopedLogCapture logs;
        EXPECT_FALSE(eng::copy(from, to));
    }
    EXPECT_EQ(eng::readText(to), "old backup");

    EXPECT_TRUE(eng::copy(from, to));
    EXPECT_EQ(eng::readText(to), "new");

    eng::ScopedLogCapture logs;
    EXPECT_FALSE(eng::copy(dir / "missing.json", to));
    EXPECT_TRUE(logs.contains("missing.json"));
    EXPECT_EQ(eng::readText(to), "new");
}

TEST(Files, ReadExistsRemove) {
    const auto dir = iotest::freshDir();
    const auto file = dir / "a.json";
    eng::ScopedLogCapture logs;

    EXPECT_FALSE(eng::exists(file));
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
    EXPECT_EQ(eng::removeStaleTemporaries(dir / "missing-folder" / "x.json"), 0);
}
