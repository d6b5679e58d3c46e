/*
 * Passes batches of files from the calling threads to one writer thread and brings the results
 * back. submit queues a batch and starts the thread on first use; run takes batches from the
 * front, writes them with the mutex released, then publishes the ticket and the completion. poll
 * and wait deliver completions on their caller's thread. The mutex guards the queues, the ticket
 * counters and the flags, and is not held during file writes, checks or completions.
 */
#include "engine/io/async_write.h"

#include <exception>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/io/files.h"

namespace eng {

AsyncWriter::AsyncWriter() = default;

AsyncWriter::~AsyncWriter() {
    {
        // Setting stop_ under the mutex keeps the writer from missing it between testing its
        // condition and going to sleep. The lock must be released before the join, because run
        // needs it to finish.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

AsyncWriter& AsyncWriter::shared() {
    static AsyncWriter writer;
    return writer;
}

// The caller must hold mutex_, otherwise two submits could both see no thread and start one each.
void AsyncWriter::startLocked() {
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

AsyncWriter::Ticket AsyncWriter::submit(std::vector<File> files, After after, Done done,
                                        std::filesystem::path commitMark) {
    std::lock_guard lock(mutex_);
    Batch b;
    b.ticket = nextTicket_++;
    b.files = std::move(files);
    b.mark = std::move(commitMark);
    b.after = std::move(after);
    b.done = std::move(done);
    queue_.push_back(std::move(b));
    startLocked();
    wake_.notify_one();
    return nextTicket_ - 1;
}

// The ticket must come from submit, as one never issued would block forever. A batch's check must
// not wait for its own ticket, since that is only finished after the check returns.
void AsyncWriter::wait(Ticket ticket) {
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return finishedUpTo_ >= ticket; });
    }
    poll();
}

void AsyncWriter::waitIdle() {
    Ticket last;
    {
        std::lock_guard lock(mutex_);
        // Before the first submit this is 0, which finishedUpTo_ already meets, so the wait
        // returns at once.
        last = nextTicket_ - 1;
    }
    wait(last);
}

void AsyncWriter::poll() {
    killPointFrame();
    std::deque<Batch> ready;
    {
        std::lock_guard lock(mutex_);
        if (completed_.empty()) return;
        // Taking the whole list out lets the completions run unlocked, so they can submit new
        // batches without a deadlock.
        ready.swap(completed_);
    }
    for (auto& b : ready) {
        if (b.done) b.done(b.result);
    }
}

bool AsyncWriter::idle() const {
    std::lock_guard lock(mutex_);
    return queue_.empty() && !busy_;
}

std::size_t AsyncWriter::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + (busy_ ? 1 : 0);
}

void AsyncWriter::setWriteFunctionForTesting(WriteFn fn) {
    std::lock_guard lock(mutex_);
    write_ = std::move(fn);
}

void AsyncWriter::run() {
    for (;;) {
        Batch b;
        WriteFn write;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // Stopping still finishes what was handed over: a save asked for is a save made.
            if (queue_.empty()) return;
            b = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // The function is copied under the lock, so replacing it takes effect from the next
            // batch, not in the middle of this one.
            write = write_;
        }
        b.result.written.reserve(b.files.size());
        if (!b.mark.empty()) {
            // One commit: every file or none.
            bool ok = false;
            try {
                std::vector<CommitFile> commit;
                commit.reserve(b.files.size());
                // The bytes are moved out, but the entries stay, so b.files.size() still gives the
                // number of results below.
                for (auto& f : b.files) commit.push_back({f.path, std::move(f.bytes)});
                ok = write ? writeCommit(commit, b.mark, write) : writeCommit(commit, b.mark);
            } catch (const std::exception& e) {
                log(std::string("files: a commit in the background failed: ") + e.what());
            }
            b.result.written.assign(b.files.size(), ok);
        } else {
            for (const auto& f : b.files) {
                bool ok = false;
                // An exception leaving the thread function would end the program. Here it counts
                // as a failed write for this file, and the remaining files are still tried.
                try {
                    ok = write ? write(f.path, f.bytes) : writeFileAtomic(f.path, f.bytes);
                } catch (const std::exception& e) {
                    log(std::string("files: writing in the background failed: ") + e.what());
                }
                b.result.written.push_back(ok);
            }
        }
        // The bytes are on disk (or not); nothing needs them any more.
        b.files.clear();
        b.files.shrink_to_fit();
        if (b.after) {
            try {
                b.result.after = b.after(b.result.written);
            } catch (const std::exception& e) {
                log(std::string("files: the check after a background write failed: ") + e.what());
                b.result.after = false;
            }
            b.after = nullptr;
        }
        {
            // The ticket and the completion are published under one lock, so a waiter that sees
            // its ticket finished also finds the completion in its poll, unless another thread has
            // already taken it.
            std::lock_guard lock(mutex_);
            busy_ = false;
            finishedUpTo_ = b.ticket;
            if (b.done) completed_.push_back(std::move(b));
        }
        // Waiters may hold different tickets, so all of them are woken to test their own.
        finished_.notify_all();
    }
}

}  // namespace eng
