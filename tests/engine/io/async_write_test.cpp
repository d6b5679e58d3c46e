#include "engine/io/async_write.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/io/files.h"
#include "tmpdir.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// A write that waits until the test lets it go, recording what happened in order.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::vector<std::string> events;
    void release() {
        {
            std::lock_guard l(m);
            open = true;
        }
        cv.notify_all();
    }
    void note(std::string e) {
        std::lock_guard l(m);
        events.push_back(std::move(e));
    }
    std::vector<std::string> seen() {
        std::lock_guard l(m);
        return events;
    }
};

}  // namespace

// A save handed over returns at once while the disk is busy; the next save waits its turn, the
// check after a batch sees the batch's own files on disk, and the completions arrive on the
// polling thread in the order the saves were made.
TEST(AsyncWrite, BatchesRunInOrderBehindTheCallerAndReportOnItsThread) {
    const auto dir = iotest::freshDir();
    eng::AsyncWriter w;
    Gate gate;
    w.setWriteFunctionForTesting([&](const fs::path& p, std::string_view bytes) {
        {
            std::unique_lock l(gate.m);
            gate.cv.wait(l, [&] { return gate.open; });
        }
        gate.note("write " + p.filename().string());
        return eng::writeFileAtomic(p, bytes);
    });

    std::vector<std::string> done;
    const auto start = std::chrono::steady_clock::now();
    w.submit(
        {{dir / "a.json", "a1"}, {dir / "b.json", "b1"}},
        [&](const std::vector<bool>& written) {
            gate.note("check " + eng::readText(dir / "a.json").value_or("-") +
                      eng::readText(dir / "b.json").value_or("-"));
            return written[0] && written[1];
        },
        [&](const eng::AsyncWriter::Result& r) {
            done.push_back(std::string("first ") + (r.allWritten() && r.after ? "ok" : "bad"));
        });
    const auto second =
        w.submit({{dir / "a.json", "a2"}}, {},
                 [&](const eng::AsyncWriter::Result&) { done.push_back("second"); });
    const auto handedOver = std::chrono::steady_clock::now() - start;
    EXPECT_LT(handedOver, std::chrono::milliseconds(50)) << "the caller never waits for the disk";
    EXPECT_FALSE(w.idle());
    EXPECT_EQ(w.pending(), 2u);
    w.poll();
    EXPECT_TRUE(done.empty()) << "nothing is finished while the write is held";

    gate.release();
    w.wait(second);
    EXPECT_THAT(gate.seen(),
                ElementsAre("write a.json", "write b.json", "check a1b1", "write a.json"));
    EXPECT_THAT(done, ElementsAre("first ok", "second")) << "delivered by wait, oldest first";
    EXPECT_EQ(eng::readText(dir / "a.json"), "a2");
    EXPECT_TRUE(w.idle());
}

// A file that cannot be written is reported as such, and the batch's check is told so.
TEST(AsyncWrite, AFailedWriteIsReportedToTheCheckAndTheCompletion) {
    const auto dir = iotest::freshDir();
    eng::AsyncWriter w;
    std::vector<bool> seenByCheck;
    eng::AsyncWriter::Result result;
    const auto t = w.submit(
        {{dir / "good.json", "x"}, {dir / "missing-folder" / "bad.json", "y"}},
        [&](const std::vector<bool>& written) {
            seenByCheck = written;
            return true;
        },
        [&](const eng::AsyncWriter::Result& r) { result = r; });
    w.wait(t);
    EXPECT_THAT(seenByCheck, ElementsAre(true, false));
    EXPECT_THAT(result.written, ElementsAre(true, false));
    EXPECT_FALSE(result.allWritten());
    EXPECT_EQ(eng::readText(dir / "good.json"), "x");
}

// Whatever was handed over is written before the writer goes, even without a wait.
TEST(AsyncWrite, DestroyingTheWriterFinishesQueuedBatches) {
    const auto dir = iotest::freshDir();
    std::atomic<int> writes{0};
    {
        eng::AsyncWriter w;
        w.setWriteFunctionForTesting([&](const fs::path& p, std::string_view bytes) {
            ++writes;
            return eng::writeFileAtomic(p, bytes);
        });
        for (int i = 0; i < 5; ++i) w.submit({{dir / "f.json", std::to_string(i)}});
    }
    EXPECT_EQ(writes.load(), 5);
    EXPECT_EQ(eng::readText(dir / "f.json"), "4");
    EXPECT_THAT(iotest::listDir(dir), ElementsAre("f.json")) << "no temporary left behind";
}

// A batch under a commit mark replaces its files as one: when one staged text cannot be written,
// neither file changes and the batch reports both unwritten; otherwise both change and the mark
// is gone.
TEST(AsyncWrite, ABatchUnderACommitMarkIsAllOrNothing) {
    const auto dir = iotest::freshDir();
    ASSERT_TRUE(eng::writeFileAtomic(dir / "a.json", "a0"));
    ASSERT_TRUE(eng::writeFileAtomic(dir / "b.json", "b0"));
    eng::AsyncWriter w;
    w.setWriteFunctionForTesting([](const fs::path& p, std::string_view bytes) {
        return p.filename() != "b.json.next" && eng::writeFileAtomic(p, bytes);
    });
    eng::AsyncWriter::Result got;
    w.wait(w.submit(
        {{dir / "a.json", "a1"}, {dir / "b.json", "b1"}}, {},
        [&](const eng::AsyncWriter::Result& r) { got = r; }, dir / "mark.json"));
    EXPECT_THAT(got.written, ElementsAre(false, false));
    EXPECT_EQ(eng::readText(dir / "a.json"), "a0");
    EXPECT_EQ(eng::readText(dir / "b.json"), "b0");

    w.setWriteFunctionForTesting(nullptr);
    w.wait(w.submit(
        {{dir / "a.json", "a2"}, {dir / "b.json", "b2"}}, {},
        [&](const eng::AsyncWriter::Result& r) { got = r; }, dir / "mark.json"));
    EXPECT_THAT(got.written, ElementsAre(true, true));
    EXPECT_EQ(eng::readText(dir / "a.json"), "a2");
    EXPECT_EQ(eng::readText(dir / "b.json"), "b2");
    EXPECT_THAT(iotest::listDir(dir), ElementsAre("a.json", "b.json"));
}
