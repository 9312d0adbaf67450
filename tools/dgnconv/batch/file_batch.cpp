#include "tools/dgnconv/batch/file_batch.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "interface/results.h"
#include "toolkit/vkx/drawing_memory.h"
#include "tools/dgnconv/base/exit_codes.h"
#include "tools/dgnconv/batch/progress.h"
#include "tools/dgnconv/batch/run_report.h"
#include "tools/dgnconv/design/report.h"
#include "tools/dgnconv/workers/batch_policy.h"

namespace dgnconv {

namespace fs = std::filesystem;

FileOutcome failedFile(const fs::path& file, Failure failure, bool json)
{
    FileOutcome outcome;
    outcome.code = failure.code;
    // Every conversion has a process of its own, and one that ran out of memory after others
    // is tried again alone: this one did not fit even so.
    if (failure.code == FLT_ERR_NO_MEMORY) {
        outcome.outOfMemory = true;
        failure.cause = "out of memory, even converted alone in a process of its own";
    }
    outcome.err = failureLine(file, failure) + "\n";
    outcome.words = failure.cause;
    if (json)
        outcome.out = jsonLine(failureJson(file, failure));
    outcome.bytesWritten = static_cast<int64_t>(outcome.out.size());
    return outcome;
}

void tellLeftOut(FileOutcome& outcome, const fs::path& file, const FileConversion& conversion)
{
    if (const auto& damage = conversion.damage()) {
        outcome.partial = true;
        outcome.code = FLT_ERR_FILE_READ;
        outcome.words = damageText(*damage);
        outcome.err += file.string() + ": partial: " + outcome.words + "\n";
    }
    outcome.warnings = conversion.warnings();
    for (const Warning& warning : outcome.warnings)
        outcome.err += file.string() + ": warning: " + warningText(warning) + "\n";
}

Failure lossFailure(const WorkerLoss& loss, double timeoutSeconds)
{
    if (loss.timedOut)
        return {kErrTimedOut,
                "took longer than --timeout " + numberText(timeoutSeconds) + " and was stopped"};
    if (loss.signal != 0)
        return {kErrWorkerLost, "the conversion crashed (signal " + std::to_string(loss.signal) +
                                    ", " + strsignal(loss.signal) + ")"};
    return {kErrWorkerLost,
            "the conversion ended early (exit status " + std::to_string(loss.exitStatus) + ")"};
}

std::vector<Input> designsGiven(const std::vector<fs::path>& files, const InputOptions& options)
{
    std::vector<RepeatedInput> repeated;
    std::vector<Input> inputs = gatherInputs(files, options, &repeated);
    for (const RepeatedInput& input : repeated)
        std::fprintf(stderr, "%s: warning: the same design as %s, given before: taken once\n",
                     input.again.c_str(), input.first.c_str());
    return inputs;
}

std::vector<FileJob> jobsOf(const std::vector<fs::path>& files, const BatchOptions& options)
{
    std::vector<FileJob> jobs;
    for (Input& input : designsGiven(files, options.inputs))
        jobs.push_back({std::move(input.path), std::nullopt, false});
    return jobs;
}

std::vector<FileJob> shareOfJobs(std::vector<FileJob> jobs, const std::optional<Shard>& shard)
{
    if (!shard)
        return jobs;
    std::erase_if(jobs, [&](const FileJob& job) { return shareOf(job.input, shard->count) != shard->index; });
    return jobs;
}

namespace {

// What a worker keeps of freed drawings' memory: a large design's drawing, or the most of it.
constexpr uint32_t kKeptDrawingMegabytes = 64;

FileRecord recordOf(const FileJob& job, const FileOutcome& outcome, double seconds)
{
    FileRecord record;
    record.input = job.input;
    record.output = job.output;
    record.outcome = !outcome.ok       ? RecordOutcome::failed
                     : outcome.partial ? RecordOutcome::partial
                                       : RecordOutcome::ok;
    record.code = outcome.ok && outcome.code == 0 ? FLT_SUCCESS : outcome.code;
    record.words = outcome.words;
    record.seconds = seconds;
    record.objects = outcome.objects;
    record.bytes = outcome.bytesWritten;
    record.warnings = outcome.warnings;
    return record;
}

}  // namespace

int runFileBatch(const std::vector<FileJob>& jobs, const BatchOptions& options, bool json,
                 const char* done, bool bar, const std::function<FileOutcome(const FileJob& job)>& convert,
                 const FileBatchSteps& steps)
{
    std::optional<RunReport> report;
    if (options.report) {
        report.emplace(*options.report);
        // Named on the command line, found before any file is converted.
        if (report->failure())
            throw UsageError(report->failure()->cause);
    }
    std::vector<const FileJob*> toDo;
    BatchTally tally;
    tally.files = jobs.size();
    for (const FileJob& job : jobs) {
        if (!job.skip) {
            toDo.push_back(&job);
            continue;
        }
        ++tally.skipped;
        if (report) {
            FileRecord record;
            record.input = job.input;
            record.output = job.output;
            record.outcome = RecordOutcome::skipped;
            record.code = FLT_SUCCESS;
            record.words = "up to date";
            report->write(record);
        }
    }

    Console console(bar && wantsProgressBar(options.quiet), toDo.size());
    std::vector<BatchClock::time_point> startedAt(toDo.size());
    std::vector<double> seconds(toDo.size());
    BatchHooks hooks;
    hooks.started = [&](std::size_t index) {
        startedAt[index] = BatchClock::now();
        console.started(index, toDo[index]->input.string());
    };
    hooks.finished = [&](std::size_t index) {
        seconds[index] = std::chrono::duration<double>(BatchClock::now() - startedAt[index]).count();
        console.finished(index);
    };
    hooks.deliver = [&](std::size_t index, const FileOutcome& delivered) {
        const FileOutcome outcome = steps.settle ? steps.settle(*toDo[index], delivered) : delivered;
        console.write(outcome.out, outcome.err);
        ++tally.done;
        tally.failed += outcome.ok ? 0 : 1;
        if (outcome.ok && outcome.partial)
            ++tally.partial;
        if (report)
            report->write(recordOf(*toDo[index], outcome, seconds[index]));
    };
    hooks.lost = [&](std::size_t index, const WorkerLoss& loss) {
        return failedFile(toDo[index]->input, lossFailure(loss, options.timeoutSeconds), json);
    };
    hooks.tick = [&] { console.tick(); };
    BatchLimits limits;
    limits.jobs = options.jobs > 0 ? options.jobs : defaultJobs();
    limits.timeoutSeconds = options.timeoutSeconds;
    // A worker reads one design after another: the memory a large drawing leaves is kept for
    // the next one (set here, before the workers are forked, for each of them; this process
    // reads no design).
    vkxKeepDrawingMemory(kKeptDrawingMegabytes);
    const BatchResult result = runBatch(
        toDo.size(), limits, [&](std::size_t index) { return convert(*toDo[index]); }, hooks);
    console.close();
    if (result.failure) {
        // The batch machinery itself failed: dgnconv's own line, and nothing more to tell.
        std::fprintf(stderr, "dgnconv: %s\n", result.failure->cause.c_str());
        return kExitFailed;
    }
    tally.signal = result.signal;
    const bool finished = !steps.finish || steps.finish(result);
    // A reader that went away (dump | head) took what it wanted: like any filter, dgnconv then
    // ends without a word; a batch stopped by a person or the system says where it stood.
    const bool readerGone = result.signal == SIGPIPE;
    if (!options.quiet && !readerGone) {
        if (steps.summary && result.signal == 0) {
            if (const std::string summary = steps.summary(tally, console.elapsedSeconds()); !summary.empty())
                std::fprintf(stderr, "%s\n", summary.c_str());
        } else if (jobs.size() > 1 || result.signal != 0)
            std::fprintf(stderr, "%s\n", batchSummary(tally, done, console.elapsedSeconds()).c_str());
    }
    bool reported = true;
    for (const std::optional<Failure>& failure :
         {console.outputFailure(), report ? report->close() : std::nullopt})
        if (failure) {
            std::fprintf(stderr, "dgnconv: %s\n", failure->cause.c_str());
            reported = false;
        }
    if (result.signal != 0)
        endBySignal(result.signal);
    // A damaged design gave only what came before the damage: the batch is not all converted.
    return tally.failed == 0 && tally.partial == 0 && finished && reported ? kExitOk : kExitFailed;
}

int32_t threadsPerConversion(std::size_t files, unsigned jobs)
{
    const std::size_t running =
        std::clamp<std::size_t>(jobs > 0 ? jobs : defaultJobs(), 1, std::max<std::size_t>(files, 1));
    if (running == 1)
        return 0;
    return static_cast<int32_t>(std::max<std::size_t>(1, defaultJobs() / running));
}


}  // namespace dgnconv
