#include "engine/io/commit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/io/files.h"
#include "tmpdir.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

struct Pair {
    fs::path dir = iotest::freshDir();
    fs::path a = dir / "a.json", b = dir / "b.json", mark = dir / "mark.json";
    std::vector<fs::path> files() const { return {a, b}; }
    void write(const char* textA, const char* textB) {
        ASSERT_TRUE(eng::writeFileAtomic(a, textA));
        ASSERT_TRUE(eng::writeFileAtomic(b, textB));
    }
    std::vector<eng::CommitFile> next() const { return {{a, "new a"}, {b, "new b"}}; }
    std::string text(const fs::path& p) const { return eng::readText(p).value_or("(missing)"); }
};

}  // namespace

TEST(Commit, ReplacesBothFilesAndLeavesNothingBeside) {
    Pair p;
    p.write("old a", "old b");
    ASSERT_TRUE(eng::writeCommit(p.next(), p.mark));
    EXPECT_EQ(p.text(p.a), "new a");
    EXPECT_EQ(p.text(p.b), "new b");
    EXPECT_THAT(iotest::listDir(p.dir), ElementsAre("a.json", "b.json"));
    EXPECT_EQ(eng::recoverCommit(p.files(), p.mark), eng::CommitRecovery::Nothing);
}

TEST(Commit, AStagedTextThatCannotBeWrittenChangesNothing) {
    Pair p;
    p.write("old a", "old b");
    eng::ScopedLogCapture log;
    // The second staged text fails before its rename into place.
    static int calls;
    calls = 0;
    eng::setAtomicWriteHookForTesting(
        [](const fs::path&, const fs::path&) { return ++calls != 2; });
    const bool ok = eng::writeCommit(p.next(), p.mark);
    eng::setAtomicWriteHookForTesting(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.text(p.a), "old a");
    EXPECT_EQ(p.text(p.b), "old b");
    EXPECT_THAT(iotest::listDir(p.dir), ElementsAre("a.json", "b.json"));
    EXPECT_TRUE(log.contains("is dropped"));
}

// What a kill at each point of a commit leaves, and what the next start makes of it: the old
// pair before the mark is on disk, the new pair from then on, never one of each.
TEST(Commit, AKillAtAnyPointLeavesOnePairAfterTheRecovery) {
    struct Case {
        const char* point;
        const char* a;  // the texts after the recovery
        const char* b;
        eng::CommitRecovery recovery;
    };
    const Case cases[] = {
        {"commit:before-mark", "old a", "old b", eng::CommitRecovery::RolledBack},
        {"commit:before-renames", "new a", "new b", eng::CommitRecovery::Finished},
        {"commit:between-renames", "new a", "new b", eng::CommitRecovery::Finished},
        {"commit:after-renames", "new a", "new b", eng::CommitRecovery::Finished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        Pair p;
        p.write("old a", "old b");
        EXPECT_EXIT(
            {
                eng::setKillPointForTesting(c.point);
                eng::writeCommit(p.next(), p.mark);
                std::exit(0);  // not reached
            },
            ::testing::KilledBySignal(SIGKILL), "");
        eng::ScopedLogCapture log;
        EXPECT_EQ(eng::recoverCommit(p.files(), p.mark), c.recovery);
        EXPECT_EQ(p.text(p.a), c.a);
        EXPECT_EQ(p.text(p.b), c.b);
        EXPECT_THAT(iotest::listDir(p.dir), ElementsAre("a.json", "b.json"));
        EXPECT_EQ(eng::recoverCommit(p.files(), p.mark), eng::CommitRecovery::Nothing)
            << "a second start finds nothing to do";
    }
}

// States left on disk by hand, as older versions, damage or another order could leave them.
TEST(Commit, RecoveryOfStatesLeftOnDisk) {
    struct Case {
        const char* what;
        const char* startA;   // the save files before the recovery
        const char* stagedA;  // the staged texts beside them (null: none)
        const char* stagedB;
        const char* mark;  // null: none
        const char* a;
        const char* b;
        eng::CommitRecovery recovery;
    };
    // The mark names the digests of "new a" and "new b".
    const std::string both =
        R"({"files":{"a.json":")" + std::string("MD5A") + R"(","b.json":")" + "MD5B" + R"("}})";
    const Case cases[] = {
        {"an old save, no mark, nothing staged", "old a", nullptr, nullptr, nullptr, "old a",
         "old b", eng::CommitRecovery::Nothing},
        {"one staged text without a mark", "old a", "new a", nullptr, nullptr, "old a", "old b",
         eng::CommitRecovery::RolledBack},
        {"a mark that does not read", "old a", "new a", "new b", "{not json", "old a", "old b",
         eng::CommitRecovery::RolledBack},
        {"a mark, the first file already in place", "new a", nullptr, "new b", "both", "new a",
         "new b", eng::CommitRecovery::Finished},
        // A staged text of an earlier, cut-off save beside the mark of a later one: only the
        // text the mark names may replace a file.
        {"a mark, the first file in place, a stale staged text beside it", "new a", "stale a",
         "new b", "both", "new a", "new b", eng::CommitRecovery::Finished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p;
        p.write(c.startA, "old b");
        if (c.stagedA) {
            ASSERT_TRUE(eng::writeFileAtomic(eng::stagedPath(p.a), c.stagedA));
        }
        if (c.stagedB) {
            ASSERT_TRUE(eng::writeFileAtomic(eng::stagedPath(p.b), c.stagedB));
        }
        if (c.mark) {
            std::string m = c.mark;
            if (m == "both") {
                m = both;
                m.replace(m.find("MD5A"), 4, eng::md5Hex("new a"));
                m.replace(m.find("MD5B"), 4, eng::md5Hex("new b"));
            }
            ASSERT_TRUE(eng::writeFileAtomic(p.mark, m));
        }
        eng::ScopedLogCapture log;
        EXPECT_EQ(eng::recoverCommit(p.files(), p.mark), c.recovery);
        EXPECT_EQ(p.text(p.a), c.a);
        EXPECT_EQ(p.text(p.b), c.b);
        EXPECT_THAT(iotest::listDir(p.dir), ElementsAre("a.json", "b.json"));
    }
}

// The kill point spelling: a point to pass first, the how-many-th pass, frames to wait.
TEST(Commit, KillPointsCountPassesAndFrames) {
    eng::setKillPointForTesting("claim:x>commit:y#2");
    eng::killPoint("commit:y");  // before the claim: not counted
    eng::killPoint("claim:x");
    eng::killPoint("commit:y");  // the first after it
    EXPECT_EXIT(eng::killPoint("commit:y"), ::testing::KilledBySignal(SIGKILL), "");

    eng::setKillPointForTesting("claim:x+3");
    eng::killPoint("claim:x");
    eng::killPointFrame();
    eng::killPointFrame();
    eng::killPointFrame();
    EXPECT_EXIT(eng::killPointFrame(), ::testing::KilledBySignal(SIGKILL), "");
    eng::setKillPointForTesting("");
    eng::killPoint("claim:x");
    eng::killPointFrame();
}
