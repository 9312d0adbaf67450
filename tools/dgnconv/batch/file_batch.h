// A batch of design files, run as every command that converts files runs one: the files
// gathered from the command line and this run's share taken, each converted in a worker
// process, its outcome printed in the order given, recorded in --report, with the progress
// bar, the summary, and the end by a signal that stopped the batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/batch/batch_options.h"
#include "tools/dgnconv/batch/progress.h"
#include "tools/dgnconv/design/conversion.h"
#include "tools/dgnconv/workers/batch.h"

namespace dgnconv {

// A file of a batch: its input, its output (render only) and whether it is kept as it is.
struct FileJob {
    std::filesystem::path input;
    std::optional<std::filesystem::path> output;
    bool skip = false;
};

// The designs given to a command (gatherInputs), each once: a design given again is told on
// standard error, "./a.dgn: warning: the same design as a.dgn, given before: taken once".
std::vector<Input> designsGiven(const std::vector<std::filesystem::path>& files,
                                const InputOptions& options);

// The jobs of the files given, in order, every one of them (no share taken).
std::vector<FileJob> jobsOf(const std::vector<std::filesystem::path>& files, const BatchOptions& options);

// This run's share of the jobs (all of them without --shard).
std::vector<FileJob> shareOfJobs(std::vector<FileJob> jobs, const std::optional<Shard>& shard);

// The outcome of a file that failed: its line for standard error, with `json` its JSON line
// for standard output.
FileOutcome failedFile(const std::filesystem::path& file, Failure failure, bool json);

// What a conversion left out, told on the file's line and kept with its outcome; a damaged
// design's outcome made partial, its words where the damage is. For a file that converted.
void tellLeftOut(FileOutcome& outcome, const std::filesystem::path& file,
                 const FileConversion& conversion);

// Why a worker ended without finishing its file (a time bound, a crash, an early exit), as the
// file's failure; every command that runs a batch says it alike.
Failure lossFailure(const WorkerLoss& loss, double timeoutSeconds);

// What a command adds to the batch's wiring, each step optional (the catalogue: its site).
struct FileBatchSteps {
    // In this process, as each file's outcome is delivered and before it is printed and
    // recorded: the outcome as the command keeps it.
    std::function<FileOutcome(const FileJob& job, FileOutcome outcome)> settle;
    // Once the batch has ended, stopped or not, before its summary: false when the command's
    // own work failed (the exit status is then 1).
    std::function<bool(const BatchResult& result)> finish;
    // The summary of a batch that ran to its end, in place of the count of files, told unless
    // quiet however many files there were ("": none). A stopped batch tells the count of files.
    std::function<std::string(const BatchTally& tally, double seconds)> summary;
};

// Runs `convert` for every job not skipped in worker processes, printing each outcome in
// the order of the jobs, recording it (and each skipped job) in the report and, for a batch
// (or a stopped run), a summary of the files `done` ("converted", "read", "listed"); with
// `bar` a progress bar unless quiet. A batch stopped by a signal ends this process by it, once
// the report is closed. Returns the exit status: 0 when every file converted whole, 1 when any
// failed or was damaged (partial).
int runFileBatch(const std::vector<FileJob>& jobs, const BatchOptions& options, bool json,
                 const char* done, bool bar, const std::function<FileOutcome(const FileJob& job)>& convert,
                 const FileBatchSteps& steps = {});

// The most threads each conversion may use to paint and compress: the cores shared among the
// workers that run at once, so that a batch does not start every core's worth of threads in
// every worker. One conversion alone: no cap (0).
int32_t threadsPerConversion(std::size_t files, unsigned jobs);

}  // namespace dgnconv
