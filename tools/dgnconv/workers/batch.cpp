/*
 * Drives a batch from a single loop in the parent process: each slot is fed a file, then worker
 * events are waited for, handled, and answered by feeding the slot again. FileQueue chooses the
 * file, TimeBound limits both the wait and the file, and InOrder holds outcomes until their turn.
 * The loop ends when every outcome has been delivered, a stop signal came or the workers failed;
 * the workers are ended in all three cases.
 */
#include "tools/dgnconv/workers/batch.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tools/dgnconv/workers/batch_policy.h"
#include "tools/dgnconv/workers/workers.h"

namespace dgnconv {

namespace {

// How often the tick hook runs while nothing happens, in milliseconds.
constexpr int kTickMilliseconds = 250;

class Batch {
public:
    // No more slots than files: 8 jobs for 3 files make 3 slots, and 0 jobs count as 1. An empty
    // batch is tested first because clamp needs its lower bound not to exceed its upper.
    Batch(std::size_t count, const BatchLimits& limits,
          const std::function<FileOutcome(std::size_t)>& convert, const BatchHooks& hooks)
        : hooks_(hooks),
          queue_(count),
          bound_(limits.timeoutSeconds),
          order_(count, hooks.deliver),
          workers_(count == 0 ? 0 : std::clamp<std::size_t>(limits.jobs, 1, count), convert,
                   limits.timeoutSeconds)
    {
    }

    BatchResult run()
    {
        for (std::size_t slot = 0; slot < workers_.slots(); ++slot)
            feed(slot);
        while (workers_.stopSignal() == 0 && !workers_.failure() && !order_.complete()) {
            for (WorkerEvent& event : workers_.wait(waitMilliseconds()))
                handle(event);
            // Comes after the events, so outcomes already received are dealt with before any file
            // is stopped.
            enforceTimeBound();
            if (hooks_.tick)
                hooks_.tick();
        }
        workers_.endAll();
        return {order_.failed(), workers_.stopSignal(), workers_.failure()};
    }

private:
    // Gives the slot its next file; a slot without files left lets its worker go.
    void feed(std::size_t slot)
    {
        if (workers_.stopSignal() != 0)
            return;
        const auto index = queue_.next(workers_.fresh(slot));
        if (!index) {
            workers_.letGo(slot);
            return;
        }
        if (const auto failure = workers_.hand(slot, *index)) {
            // The file still needs an outcome: order_ is complete only when every index has
            // arrived. The started hook is not called for it, but finished is.
            arrive(*index, failedWith(failure->cause + "\n"));
            return;
        }
        if (hooks_.started)
            hooks_.started(*index);
    }

    void handle(WorkerEvent& event)
    {
        switch (event.kind) {
        case WorkerEvent::Kind::done:
            if (afterDone(event.outcome, event.firstFile) == AfterDone::retryFresh) {
                // Nothing arrives for this attempt. The file is queued and the worker replaced
                // before the feed below, so that the new worker can take it; started is then
                // called for it a second time.
                queue_.retryFresh(event.index);
                workers_.replace(event.slot);
            } else {
                arrive(event.index, std::move(event.outcome));
            }
            break;
        case WorkerEvent::Kind::lost: {
            FileOutcome outcome = hooks_.lost ? hooks_.lost(event.index, event.loss)
                                              : failedWith("the worker was lost\n");
            // A lost worker's file counts as failed whatever the hook returned, since order_
            // counts failures by this flag.
            outcome.ok = false;
            arrive(event.index, std::move(outcome));
            break;
        }
        case WorkerEvent::Kind::ended:
            break;
        }
        feed(event.slot);
    }

    // The shortest time to any running file's bound, at most one tick. With a bound of 10 seconds
    // and a file started 9.9 seconds ago it is 101 ms.
    int waitMilliseconds() const
    {
        int wait = kTickMilliseconds;
        const auto now = BatchClock::now();
        for (std::size_t slot = 0; slot < workers_.slots(); ++slot)
            if (workers_.file(slot))
                wait = std::min(wait, bound_.millisecondsLeft(workers_.startedAt(slot), now, wait));
        return wait;
    }

    // Only stops the worker; no outcome is recorded here.
    void enforceTimeBound()
    {
        const auto now = BatchClock::now();
        for (std::size_t slot = 0; slot < workers_.slots(); ++slot)
            if (workers_.file(slot) && bound_.passed(workers_.startedAt(slot), now))
                workers_.stopForTime(slot);
    }

    // finished runs at once, while delivery may wait: if file 2 is done before file 1, its outcome
    // stays in order_ until file 1's has left.
    void arrive(std::size_t index, FileOutcome outcome)
    {
        if (hooks_.finished)
            hooks_.finished(index);
        order_.arrive(index, std::move(outcome));
    }

    // A reference, so the caller's hooks must outlive the batch; runBatch finishes within the call
    // that supplies them.
    const BatchHooks& hooks_;
    FileQueue queue_;
    TimeBound bound_;
    InOrder order_;
    Workers workers_;
};

}  // namespace

FileOutcome succeeded(std::string out, std::string err)
{
    FileOutcome outcome;
    outcome.ok = true;
    outcome.out = std::move(out);
    outcome.err = std::move(err);
    return outcome;
}

FileOutcome failedWith(std::string err)
{
    FileOutcome outcome;
    outcome.err = std::move(err);
    return outcome;
}

BatchResult runBatch(std::size_t count, const BatchLimits& limits,
                     const std::function<FileOutcome(std::size_t)>& convert,
                     const BatchHooks& hooks)
{
    return Batch(count, limits, convert, hooks).run();
}

void endBySignal(int signal)
{
    // Death by a signal does not flush stdio buffers, so they are written out first.
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // A blocked signal would stay pending after raise instead of ending the process.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Reached if the signal's default action does not end the process; 15 then gives exit status
    // 143.
    _exit(128 + signal);
}

unsigned defaultJobs()
{
    // hardware_concurrency may return 0 when the count is not known.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace dgnconv
