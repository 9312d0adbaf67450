// What a batch decides, apart from the processes that carry it out: which file goes to a
// worker next, which file is tried again and where, when a file has run too long, and the
// order in which outcomes leave.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "tools/dgnconv/workers/batch.h"

namespace dgnconv {

using BatchClock = std::chrono::steady_clock;

// The files not yet handed out, in the order given. A file that ran out of memory in a worker
// that had converted others goes to a fresh worker only, before any other file.
class FileQueue {
public:
    explicit FileQueue(std::size_t count);
    // The next file for a worker; `freshWorker` when it has converted nothing yet. Nothing when
    // no file is left for it.
    std::optional<std::size_t> next(bool freshWorker);
    // The file once more, in a fresh worker.
    void retryFresh(std::size_t index);

private:
    std::deque<std::size_t> queue_;
    std::deque<std::size_t> retries_;
};

// What becomes of a file done in a worker.
enum class AfterDone {
    deliver,     // its outcome is the file's
    retryFresh,  // out of memory after other files: once more in a fresh worker, this one goes
};
AfterDone afterDone(const FileOutcome& outcome, bool freshWorker);

// A file's time bound; 0 seconds for none.
class TimeBound {
public:
    explicit TimeBound(double seconds);
    bool bounded() const { return bounded_; }
    // The file started at `started` has used its time.
    bool passed(BatchClock::time_point started, BatchClock::time_point now) const;
    // Milliseconds until that, at least 0 and at most `longest`.
    int millisecondsLeft(BatchClock::time_point started, BatchClock::time_point now, int longest) const;

private:
    bool bounded_;
    BatchClock::duration limit_{};
};

// Outcomes arrive in any order and leave in index order, each exactly once.
class InOrder {
public:
    using Deliver = std::function<void(std::size_t index, const FileOutcome&)>;
    InOrder(std::size_t count, Deliver deliver);
    void arrive(std::size_t index, FileOutcome outcome);
    // Every outcome has left.
    bool complete() const { return next_ == pending_.size(); }
    std::size_t failed() const { return failed_; }

private:
    std::vector<std::optional<FileOutcome>> pending_;
    Deliver deliver_;
    std::size_t next_ = 0;
    std::size_t failed_ = 0;
};

}  // namespace dgnconv
