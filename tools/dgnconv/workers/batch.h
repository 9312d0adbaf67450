// Many files converted at once, each in a worker process of its own, with the outcomes handed
// on in the order the files were given, whatever order they finish in.
//
// Each job slot holds one long-lived worker, forked from this (single-threaded) process and fed
// one file after another, so that a batch of small files pays for a process only once a slot.
// A worker is a 32-bit process of its own: conversions never share an address space, a worker
// that crashes or runs past the time bound loses only the file it had in hand, and its slot
// gets a fresh worker for the files that are left.
//
// The parts: worker_messages.h (what the batch and its workers say to each other), workers.h
// (starting, feeding, watching and ending the workers), batch_policy.h (which file goes next,
// what is tried again, the time bound, the order of the outcomes); runBatch joins them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/base/warning.h"

namespace dgnconv {

// What converting one file gave: its text for standard output and for standard error, and
// what a report records of it.
struct FileOutcome {
    bool ok = false;
    std::string out;
    std::string err;
    // The conversion ran out of memory. A worker that converted other files before may have
    // its address space cut up: the file is converted again in a fresh worker, and only an
    // outcome from a fresh worker is delivered.
    bool outOfMemory = false;
    int32_t code = 0;          // the result code (the module's, a kernel's or dgnconv's)
    std::string words;         // the failure's cause in words; "" for a success
    int64_t objects = -1;      // the objects of the drawing; -1 when not known
    int64_t bytesWritten = 0;  // of the output
    // What the conversion left out of a file that converted (told on its line too).
    std::vector<Warning> warnings;
    // A damaged design of which what was read before the damage was converted: `ok`, with
    // `code` the module's failure and `words` where the damage is.
    bool partial = false;
};

// A success whose text is `out`, with `err` (a warning) for standard error; a failure told by
// `err` alone.
FileOutcome succeeded(std::string out, std::string err = "");
FileOutcome failedWith(std::string err);

// How a worker ended without an outcome for the file it had in hand.
struct WorkerLoss {
    bool timedOut = false;  // ended by the batch after the time bound
    int signal = 0;         // the signal that ended it, 0 when it exited
    int exitStatus = 0;     // its exit status when it exited
};

struct BatchHooks {
    // Called when file `index` is handed to a worker.
    std::function<void(std::size_t index)> started;
    // Called as soon as file `index` is done, in any order.
    std::function<void(std::size_t index)> finished;
    // Called with every outcome exactly once, in index order.
    std::function<void(std::size_t index, const FileOutcome&)> deliver;
    // The outcome of a file whose worker was lost; a bare failure when not given.
    std::function<FileOutcome(std::size_t index, const WorkerLoss&)> lost;
    // Called about four times a second while the batch runs.
    std::function<void()> tick;
};

struct BatchLimits {
    unsigned jobs = 1;           // workers at once (at least one)
    double timeoutSeconds = 0;   // a file's time bound; 0 for none
};

struct BatchResult {
    std::size_t failed = 0;
    // The signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE) that stopped the batch, 0 when it ran to
    // its end. Every worker is ended and every temporary output removed before the return;
    // the caller then ends itself by the same signal (endBySignal).
    int signal = 0;
    // Why the batch could not go on (the workers could not be waited for), every worker
    // ended; nothing when it ran to its end or was stopped by a signal.
    std::optional<Failure> failure;
};

// Runs `convert` for every index below `count` in worker processes and returns how many
// outcomes failed. `convert` runs in a worker: what it changes stays there, and what it writes
// to standard output goes out as it writes it. An exception thrown by `convert` becomes a
// failed outcome carrying its message. The hooks run in this process. Called with no other
// thread running (std::logic_error otherwise).
BatchResult runBatch(std::size_t count, const BatchLimits& limits,
                     const std::function<FileOutcome(std::size_t index)>& convert,
                     const BatchHooks& hooks = {});

// Inside a worker: tells the batch that a temporary output now exists at `path`, so that it is
// removed should the worker be lost before the file is done. Nothing outside a worker.
void announceTemporary(const std::filesystem::path& path);

// Ends this process by `signal`, as if it had not been caught.
[[noreturn]] void endBySignal(int signal);

// The default number of jobs: the machine's cores.
unsigned defaultJobs();

}  // namespace dgnconv
