#include "tools/dgnconv/commands/commands.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "toolkit/vkx/drawing_access.h"
#include "tools/dgnconv/workers/batch.h"
#include "tools/dgnconv/design/design_header.h"
#include "tools/dgnconv/design/drawing_reader.h"
#include "tools/dgnconv/design/input_file.h"
#include "tools/dgnconv/batch/progress.h"
#include "tools/dgnconv/design/report.h"
#include "tools/dgnconv/batch/run_report.h"
#include "tools/dgnconv/workers/batch_policy.h"

namespace dgnconv {

namespace fs = std::filesystem;

namespace {

FileOutcome failed(const fs::path& file, Failure failure, bool json)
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

// Why the input cannot be converted before anything is read of it, or nothing.
const std::optional<Failure>& openFailure(const InputFile& input, const FileConversion& conversion)
{
    return input.failure() ? input.failure() : conversion.failure();
}

}  // namespace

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

namespace {

// A file of a batch: its input, its output (render only) and whether it is kept as it is.
struct Job {
    fs::path input;
    std::optional<fs::path> output;
    bool skip = false;
};

// The command's words for the summary.
struct CommandWords {
    const char* done;  // "converted", "read", "listed"
};

// This run's share of the jobs (all of them without --shard).
std::vector<Job> shareOfJobs(std::vector<Job> jobs, const std::optional<Shard>& shard)
{
    if (!shard)
        return jobs;
    std::erase_if(jobs, [&](const Job& job) { return shareOf(job.input, shard->count) != shard->index; });
    return jobs;
}

FileRecord recordOf(const Job& job, const FileOutcome& outcome, double seconds)
{
    FileRecord record;
    record.input = job.input;
    record.output = job.output;
    record.outcome = outcome.ok ? RecordOutcome::ok : RecordOutcome::failed;
    record.code = outcome.ok && outcome.code == 0 ? FLT_SUCCESS : outcome.code;
    record.words = outcome.words;
    record.seconds = seconds;
    record.objects = outcome.objects;
    record.bytes = outcome.bytesWritten;
    return record;
}

// Runs `convert` for every job not skipped in worker processes, printing each outcome in
// the order of the jobs, recording it in the report and, for a batch (or a stopped run), a
// summary; returns the exit status.
int runFiles(const std::vector<Job>& jobs, const BatchOptions& options, bool json,
             CommandWords words, bool bar,
             const std::function<FileOutcome(const Job& job)>& convert)
{
    std::optional<RunReport> report;
    if (options.report)
        report.emplace(*options.report);
    std::vector<const Job*> toDo;
    BatchTally tally;
    tally.files = jobs.size();
    for (const Job& job : jobs) {
        if (!job.skip) {
            toDo.push_back(&job);
            continue;
        }
        ++tally.skipped;
        if (report) {
            FileRecord record{job.input, job.output, RecordOutcome::skipped, FLT_SUCCESS, "up to date"};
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
    hooks.deliver = [&](std::size_t index, const FileOutcome& outcome) {
        console.write(outcome.out, outcome.err);
        ++tally.done;
        if (report)
            report->write(recordOf(*toDo[index], outcome, seconds[index]));
    };
    hooks.lost = [&](std::size_t index, const WorkerLoss& loss) {
        return failed(toDo[index]->input, lossFailure(loss, options.timeoutSeconds), json);
    };
    hooks.tick = [&] { console.tick(); };
    BatchLimits limits;
    limits.jobs = options.jobs > 0 ? options.jobs : defaultJobs();
    limits.timeoutSeconds = options.timeoutSeconds;
    const BatchResult result = runBatch(
        toDo.size(), limits, [&](std::size_t index) { return convert(*toDo[index]); }, hooks);
    console.close();
    tally.failed = result.failed;
    tally.signal = result.signal;
    // A reader that went away (dump | head) took what it wanted: like any filter, dgnconv then
    // ends without a word; a batch stopped by a person or the system says where it stood.
    const bool readerGone = result.signal == SIGPIPE;
    if (!options.quiet && !readerGone && (jobs.size() > 1 || result.signal != 0))
        std::fprintf(stderr, "%s\n", batchSummary(tally, words.done, console.elapsedSeconds()).c_str());
    bool reported = true;
    if (report && !report->close()) {
        std::fprintf(stderr, "dgnconv: --report %s: cannot be written: %s\n",
                     report->path().c_str(), report->error().c_str());
        reported = false;
    }
    if (result.signal != 0)
        endBySignal(result.signal);
    return result.failed == 0 && reported ? kExitOk : kExitFailed;
}

// The picture options for one file: --window from the command's units into the file's
// design units.
PictureOptions inDesignUnits(PictureOptions picture, const CoordinateFrame& frame)
{
    if (picture.window)
        picture.window = frame.boxToDesign(*picture.window);
    return picture;
}

// The objects the drawing holds; -1 when the kernel cannot say.
int64_t objectsOf(const FileConversion& conversion)
{
    VkxDrawingInfo drawing{};
    if (vkxGetDrawingInfo(conversion.drawing(), &drawing) != VK_SUCCESS)
        return -1;
    return drawing.objectCount;
}

// A word when the window shows nothing of the drawing: the picture is blank.
std::string windowWarning(const FileConversion& conversion, const PictureOptions& picture,
                          const CoordinateFrame& frame)
{
    if (!picture.window)
        return "";
    VkxDrawingInfo drawing{};
    if (vkxGetDrawingInfo(conversion.drawing(), &drawing) != VK_SUCCESS || drawing.empty)
        return "";
    const auto& window = *picture.window;
    if (window[0] <= drawing.maxX && window[2] >= drawing.minX && window[1] <= drawing.maxY &&
        window[3] >= drawing.minY)
        return "";
    const Extents extents = frame.extents({false, drawing.minX, drawing.minY, drawing.maxX, drawing.maxY});
    return conversion.file().string() + ": warning: --window shows nothing of the drawing, "
           "which lies within (" + numberText(extents.minX) + ", " + numberText(extents.minY) +
           ") to (" + numberText(extents.maxX) + ", " + numberText(extents.maxY) + ") " +
           frame.label() + "\n";
}

FileOutcome infoOf(const dgnhost::Module& module, const fs::path& file, const InfoCommand& command)
{
    const InputFile input(file);
    FileConversion conversion(module, input.readable());
    if (const auto& failure = openFailure(input, conversion))
        return failed(file, *failure, command.json);
    const auto header = readDesignHeader(input.readable());
    const CoordinateFrame frame = CoordinateFrame::of(header, command.units);
    const PictureOptions picture = inDesignUnits(command.picture, frame);
    if (const auto failure = conversion.examine(picture, false))
        return failed(file, *failure, command.json);
    // The picture that render would make: one rule for both.
    const FileInfo& info = conversion.info();
    if (!pictureFits(info.width, info.height))
        return failed(file, *kernelFailure(IK_ERR_TOO_LARGE), command.json);

    FileReport report;
    report.file = file;
    report.info = info;
    report.header = header;
    report.frame = frame;
    if (const auto failure = summarise(conversion.drawing(), report.counts, report.extents))
        return failed(file, *failure, command.json);
    FileOutcome outcome = succeeded(command.json ? jsonLine(infoJson(report)) : infoText(report),
                                    windowWarning(conversion, picture, frame));
    outcome.code = FLT_SUCCESS;
    outcome.objects = objectsOf(conversion);
    outcome.bytesWritten = static_cast<int64_t>(outcome.out.size());
    return outcome;
}

FileOutcome renderOf(const dgnhost::Module& module, const RenderTarget& target,
                     const RenderCommand& command)
{
    const InputFile input(target.input);
    FileConversion conversion(module, input.readable());
    if (const auto& failure = openFailure(input, conversion))
        return failed(target.input, *failure, false);
    const CoordinateFrame frame = CoordinateFrame::of(readDesignHeader(input.readable()), command.units);
    const PictureOptions picture = inDesignUnits(command.picture, frame);
    if (const auto failure = conversion.examine(picture, true))
        return failed(target.input, *failure, false);
    const std::string warning = windowWarning(conversion, picture, frame);
    if (const auto failure = conversion.render(target.output, target.format, picture))
        return failed(target.input, *failure, false);

    const FileInfo& info = conversion.info();
    std::string said;
    if (!command.batch.quiet && target.output != "-")
        said = target.input.string() + " -> " + target.output.string() + " (" +
               std::to_string(info.width) + " x " + std::to_string(info.height) + ")\n";
    FileOutcome outcome = succeeded(said, warning);
    outcome.code = FLT_SUCCESS;
    outcome.objects = objectsOf(conversion);
    std::error_code error;
    if (target.output != "-")
        outcome.bytesWritten = static_cast<int64_t>(fs::file_size(target.output, error));
    return outcome;
}

// Lists one file's objects straight to standard output, each line marked by `mark`.
FileOutcome dumpOf(const dgnhost::Module& module, const fs::path& file, const DumpCommand& command,
                   bool several)
{
    const InputFile input(file);
    FileConversion conversion(module, input.readable());
    if (const auto& failure = openFailure(input, conversion))
        return failed(file, *failure, command.json);
    // A drawing keeps what was converted before a failure: that much is listed, then the
    // failure is told.
    const std::optional<Failure> examined = conversion.examine({}, false);
    const CoordinateFrame frame = CoordinateFrame::of(readDesignHeader(input.readable()), command.units);

    std::string lines;
    int64_t written = 0;
    int64_t objects = 0;
    if (several && command.json)
        lines = jsonLine(Json{{"file", file.string()}});
    const std::string mark = several && !command.json ? file.string() + ": " : "";
    const auto flush = [&] {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        written += static_cast<int64_t>(lines.size());
        lines.clear();
    };
    const std::optional<Failure> read = forEachObject(conversion.drawing(), [&](const DrawingObject& object) {
        const DrawingObject shown = frame.object(object);
        ++objects;
        lines += command.json ? jsonLine(objectJson(shown)) : mark + objectLine(shown) + "\n";
        if (lines.size() > 1 << 16)
            flush();
    });
    flush();
    std::fflush(stdout);

    const std::optional<Failure>& failure = examined ? examined : read;
    FileOutcome outcome = failure ? failed(file, *failure, command.json) : succeeded("");
    if (!failure)
        outcome.code = FLT_SUCCESS;
    // A failed file counts the objects listed before the failure, when there were any.
    outcome.objects = !failure || objects > 0 ? objects : -1;
    outcome.bytesWritten += written;
    return outcome;
}

// The most threads each conversion may use to paint and compress: the cores shared among the
// workers that run at once, so that a batch does not start every core's worth of threads in
// every worker. One conversion alone: no cap (0).
int32_t threadsPerConversion(std::size_t files, unsigned jobs)
{
    const std::size_t running =
        std::clamp<std::size_t>(jobs > 0 ? jobs : defaultJobs(), 1, std::max<std::size_t>(files, 1));
    if (running == 1)
        return 0;
    return static_cast<int32_t>(std::max<std::size_t>(1, defaultJobs() / running));
}

}  // namespace

namespace {

std::vector<Job> jobsOf(const std::vector<fs::path>& files, const BatchOptions& options)
{
    std::vector<Job> jobs;
    for (Input& input : gatherInputs(files, options.inputs))
        jobs.push_back({std::move(input.path), std::nullopt, false});
    return jobs;
}

}  // namespace

int runInfo(const dgnhost::Module& module, const InfoCommand& command)
{
    const std::vector<Job> jobs = shareOfJobs(jobsOf(command.files, command.batch), command.batch.shard);
    return runFiles(jobs, command.batch, command.json, {"read"}, true,
                    [&](const Job& job) { return infoOf(module, job.input, command); });
}

int runDump(const dgnhost::Module& module, const DumpCommand& command)
{
    // One file at a time, its lines going out as they are made: a bar only when they go
    // elsewhere than the terminal.
    BatchOptions options = command.batch;
    options.jobs = 1;
    const std::vector<Job> all = jobsOf(command.files, options);
    const bool several = all.size() > 1;
    const std::vector<Job> jobs = shareOfJobs(all, options.shard);
    return runFiles(jobs, options, command.json, {"listed"}, isatty(STDOUT_FILENO) != 1,
                    [&](const Job& job) { return dumpOf(module, job.input, command, several); });
}

int runRender(const dgnhost::Module& module, const RenderCommand& command)
{
    if (command.out == "-" && isatty(STDOUT_FILENO) == 1)
        throw UsageError("-o -: standard output is a terminal; send it to a file or a program");
    // Every output is planned from the whole list, so that each machine of a shared batch
    // names its outputs as the others do.
    const std::vector<RenderTarget> planned =
        planOutputs(gatherInputs(command.files, command.batch.inputs), command.out, command.format);
    std::vector<Job> all;
    for (const RenderTarget& target : planned)
        all.push_back({target.input, target.output, false});
    std::vector<Job> jobs = shareOfJobs(std::move(all), command.batch.shard);
    std::map<fs::path, RenderTarget> targets;
    for (const RenderTarget& target : planned)
        targets.emplace(target.output, target);
    if (command.skipExisting)
        for (Job& job : jobs)
            job.skip = outputUpToDate(targets.at(*job.output));
    RenderCommand shared = command;
    if (shared.picture.threads == 0)
        shared.picture.threads = threadsPerConversion(jobs.size(), command.batch.jobs);
    return runFiles(jobs, command.batch, false, {"converted"}, true,
                    [&](const Job& job) { return renderOf(module, targets.at(*job.output), shared); });
}

}  // namespace dgnconv
