// The worker processes of a batch, one a job slot: started by fork, handed files, watched for
// their messages and their end, stopped, and waited for; a worker lost with a file in hand
// leaves no temporary output behind. While they run, the stopping signals (SIGINT, SIGTERM,
// SIGHUP) are held back and read here, so that the batch can end its workers first.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/dgnconv/workers/batch.h"
#include "tools/dgnconv/workers/batch_policy.h"
#include "tools/dgnconv/workers/worker_messages.h"

namespace dgnconv {

struct WorkerEvent {
    enum class Kind {
        done,   // the file is done: `outcome`
        lost,   // the worker ended with the file in hand: `loss`
        ended,  // the worker ended with nothing in hand; the slot has none now
    };
    Kind kind = Kind::done;
    std::size_t slot = 0;
    std::size_t index = 0;  // the file, for done and lost
    FileOutcome outcome;
    bool firstFile = false;  // done: the worker's first file, in a fresh worker
    WorkerLoss loss;
};

class Workers {
public:
    using Convert = std::function<FileOutcome(std::size_t index)>;

    // `slots` slots, none with a worker yet. `convert` runs in the workers. Throws
    // std::logic_error when another thread runs: a fork keeps only the forking thread, and
    // another thread's locks (the allocator's among them) would stay held in the worker.
    // A worker bounds itself by `timeoutSeconds` (0: no bound) a file, a little past the
    // batch's own bound, should the batch not end it.
    Workers(std::size_t slots, const Convert& convert, double timeoutSeconds = 0);
    // Ends every worker that is left and lets the stopping signals through again.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    std::size_t slots() const { return slots_.size(); }

    // The seconds past its time bound after which a worker ends itself, when the batch that
    // should have ended it did not (it was killed, and the worker missed its parent's end).
    static constexpr unsigned kSelfBoundGrace = 5;
    // The slot's next file goes to a worker that has converted nothing yet.
    bool fresh(std::size_t slot) const;
    // The file in hand, and since when.
    std::optional<std::size_t> file(std::size_t slot) const { return slots_[slot].file; }
    BatchClock::time_point startedAt(std::size_t slot) const { return slots_[slot].startedAt; }

    // Hands the file to the slot's worker, starting one when the slot has none; nothing, or
    // the failure when no worker can be started ("cannot start a worker process: reason").
    std::optional<Failure> hand(std::size_t slot, std::size_t index);
    // No more files for the slot's worker: it ends when it reads the end of its files.
    void letGo(std::size_t slot);
    // Ends the slot's worker, which has nothing in hand, at once; a next file starts a fresh one.
    void replace(std::size_t slot);
    // Ends the slot's worker for running past the time bound: its file is lost, timed out.
    void stopForTime(std::size_t slot);

    // Waits up to `milliseconds` for something to happen and says what did. When the waiting
    // itself fails, failure() says why and the batch cannot go on.
    std::vector<WorkerEvent> wait(int milliseconds);
    const std::optional<Failure>& failure() const { return failure_; }
    // The signal that stops the batch: one of the stopping signals (or SIGPIPE) received, or
    // one that ended a worker from outside (a Ctrl-C reaches every worker); 0 while none.
    int stopSignal() const { return stop_; }
    // Ends every worker now; what they announced is removed.
    void endAll();

private:
    struct Slot {
        pid_t pid = -1;
        int files = -1;    // the batch writes file messages here
        int replies = -1;  // and reads the worker's messages here
        MessageReader received;
        std::optional<std::size_t> file;
        BatchClock::time_point startedAt;
        std::size_t converted = 0;  // files done by this worker
        bool timedOut = false;
        std::string temporary;      // announced for the file in hand
    };

    bool spawn(Slot& slot);
    void receive(std::size_t slot, std::vector<WorkerEvent>& events);
    void handleMessages(std::size_t slot, std::vector<WorkerEvent>& events);
    // Waits for the worker's end; returns its wait status.
    int reap(Slot& slot);
    void clear(Slot& slot);
    void removeTemporary(Slot& slot);

    const Convert& convert_;
    std::vector<Slot> slots_;
    double timeoutSeconds_ = 0;
    int signals_ = -1;
    int stop_ = 0;
    std::optional<Failure> failure_;
    sigset_t previousMask_{};
    struct sigaction previousPipe_ {};
};

}  // namespace dgnconv
