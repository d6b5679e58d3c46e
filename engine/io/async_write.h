#pragma once
// Crash-safe file writes behind the game thread. The game encodes what it saves on its own
// thread and hands the bytes over; one writer thread writes them with writeFileAtomic (flush,
// fsync, rename, folder fsync), batch after batch in the order they were handed over, so a later
// save never overtakes an earlier one and a kill leaves each file old or new. A batch may carry a
// check that runs on the writer thread once all of its files are written (the backup refresh
// reads the files then), and a completion that reaches the game thread through poll(). A batch
// with a commit mark replaces its files as one unit (engine/io/commit.h): all or none.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace eng {

class AsyncWriter {
public:
    struct File {
        std::filesystem::path path;
        std::string bytes;
    };
    // What became of a batch.
    struct Result {
        std::vector<bool> written;  // per file, in the order given
        bool after = false;         // what the batch's check returned (false without one)
        bool allWritten() const {
            for (bool w : written)
                if (!w) return false;
            return true;
        }
    };
    using Ticket = std::uint64_t;
    // Runs on the writer thread after the batch's files, with their results.
    using After = std::function<bool(const std::vector<bool>& written)>;
    // Runs on the thread that calls poll() or wait().
    using Done = std::function<void(const Result&)>;
    using WriteFn = std::function<bool(const std::filesystem::path&, std::string_view)>;

    AsyncWriter();
    // Finishes every queued batch (their completions are dropped), then stops the thread.
    ~AsyncWriter();
    AsyncWriter(const AsyncWriter&) = delete;
    AsyncWriter& operator=(const AsyncWriter&) = delete;

    // The writer every save of the game goes through, so all of them keep one order.
    static AsyncWriter& shared();

    // Queues a batch behind every earlier one and returns at once. With a `commitMark` its files
    // are written as one commit under that mark.
    Ticket submit(std::vector<File> files, After after = {}, Done done = {},
                  std::filesystem::path commitMark = {});
    // Blocks until that batch and every earlier one are finished, then delivers the completions
    // of the finished batches on the calling thread.
    void wait(Ticket ticket);
    // The same for everything queued so far.
    void waitIdle();
    // Delivers the completions of finished batches, oldest first. Cheap when there are none.
    // Called once a frame, it also counts the frames of a kill point that waits for them.
    void poll();
    // Nothing queued or being written.
    bool idle() const;
    // Batches queued or being written.
    std::size_t pending() const;

    // Tests: replaces the file write (null: writeFileAtomic again); in a commit, the write of each
    // staged text.
    void setWriteFunctionForTesting(WriteFn fn);

private:
    struct Batch {
        Ticket ticket = 0;
        std::vector<File> files;
        std::filesystem::path mark;
        After after;
        Done done;
        Result result;
    };
    void run();
    void startLocked();

    mutable std::mutex mutex_;
    std::condition_variable wake_;      // the writer: work arrived or stop
    std::condition_variable finished_;  // waiters: a batch finished
    std::deque<Batch> queue_;           // not yet finished, oldest first
    std::deque<Batch> completed_;       // finished, completion not yet delivered
    Ticket nextTicket_ = 1;
    Ticket finishedUpTo_ = 0;  // every ticket up to this one is finished
    bool busy_ = false;        // the writer holds the front batch
    bool stop_ = false;
    WriteFn write_;
    std::thread thread_;
};

}  // namespace eng
