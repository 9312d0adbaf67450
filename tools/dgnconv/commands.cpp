#include "tools/dgnconv/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "toolkit/vkx/drawing_access.h"
#include "tools/dgnconv/batch.h"
#include "tools/dgnconv/design_header.h"
#include "tools/dgnconv/drawing_reader.h"
#include "tools/dgnconv/input_file.h"
#include "tools/dgnconv/progress.h"
#include "tools/dgnconv/report.h"

namespace dgnconv {

namespace fs = std::filesystem;

namespace {

FileOutcome failed(const fs::path& file, Failure failure, bool json)
{
    FileOutcome outcome;
    // Every conversion has a process of its own, and one that ran out of memory after others
    // is tried again alone: this one did not fit even so.
    if (failure.code == FLT_ERR_NO_MEMORY) {
        outcome.outOfMemory = true;
        failure.cause = "out of memory, even converted alone in a process of its own";
    }
    outcome.err = failureLine(file, failure) + "\n";
    if (json)
        outcome.out = jsonLine(failureJson(file, failure));
    return outcome;
}

FileOutcome failed(const InputFile& input, int32_t code, bool json)
{
    Failure failure = explainFailure(input.readable(), code);
    return failed(input.name(), failure, json);
}

// Opens the input for a conversion; nothing when it cannot be opened. A folder opens on this
// system but is no file to read.
std::unique_ptr<FileConversion> open(const dgnhost::Module& module, const InputFile& input)
{
    std::error_code error;
    if (input.failure() || fs::is_directory(input.readable(), error))
        return nullptr;
    try {
        return std::make_unique<FileConversion>(module, input.readable());
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

FileOutcome cannotOpen(const InputFile& input, bool json)
{
    if (input.failure())
        return failed(input.name(), *input.failure(), json);
    return failed(input, FLT_ERR_FILE_OPEN, json);
}

// Why a worker ended without finishing its file, as the file's failure.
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

// Runs `convert` for every file's index in worker processes, printing each outcome in the
// order of the files and, for a batch, a summary; returns the exit status.
int runFiles(const std::vector<fs::path>& files, const BatchOptions& options, bool json,
             bool summary, const std::function<FileOutcome(std::size_t index)>& convert)
{
    Console console(wantsProgressBar(options.quiet), files.size());
    BatchHooks hooks;
    hooks.started = [&](std::size_t index) { console.started(index, files[index].string()); };
    hooks.finished = [&](std::size_t index) { console.finished(index); };
    hooks.deliver = [&](std::size_t, const FileOutcome& outcome) {
        console.write(outcome.out, outcome.err);
    };
    hooks.lost = [&](std::size_t index, const WorkerLoss& loss) {
        return failed(files[index], lossFailure(loss, options.timeoutSeconds), json);
    };
    hooks.tick = [&] { console.tick(); };
    BatchLimits limits;
    limits.jobs = options.jobs > 0 ? options.jobs : defaultJobs();
    limits.timeoutSeconds = options.timeoutSeconds;
    const BatchResult result = runBatch(files.size(), limits, convert, hooks);
    console.close();
    if (result.signal != 0)
        endBySignal(result.signal);
    if (summary && files.size() > 1 && !options.quiet)
        std::fprintf(stderr, "%s\n",
                     batchSummary(files.size(), result.failed, console.elapsedSeconds()).c_str());
    return result.failed == 0 ? kExitOk : kExitFailed;
}

// The picture options for one file: --window from the command's units into the file's
// design units.
PictureOptions inDesignUnits(PictureOptions picture, const CoordinateFrame& frame)
{
    if (picture.window)
        picture.window = frame.boxToDesign(*picture.window);
    return picture;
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
    const auto conversion = open(module, input);
    if (!conversion)
        return cannotOpen(input, command.json);
    const auto header = readDesignHeader(input.readable());
    const CoordinateFrame frame = CoordinateFrame::of(header, command.units);
    const PictureOptions picture = inDesignUnits(command.picture, frame);
    const int32_t code = conversion->examine(picture, false);
    if (code != FLT_SUCCESS)
        return failed(input, code, command.json);
    // The picture that render would make: one rule for both.
    const FileInfo& info = conversion->info();
    if (!pictureFits(info.width, info.height))
        return failed(input, IK_ERR_TOO_LARGE, command.json);

    FileReport report;
    report.file = file;
    report.info = info;
    report.header = header;
    report.frame = frame;
    const int32_t read = summarise(conversion->drawing(), report.counts, report.extents);
    if (read != VK_SUCCESS)
        return failed(input, read, command.json);
    return succeeded(command.json ? jsonLine(infoJson(report)) : infoText(report),
                     windowWarning(*conversion, picture, frame));
}

FileOutcome renderOf(const dgnhost::Module& module, const RenderTarget& target,
                     const RenderCommand& command)
{
    const InputFile input(target.input);
    const auto conversion = open(module, input);
    if (!conversion)
        return cannotOpen(input, false);
    const CoordinateFrame frame = CoordinateFrame::of(readDesignHeader(input.readable()), command.units);
    const PictureOptions picture = inDesignUnits(command.picture, frame);
    const int32_t code = conversion->examine(picture, true);
    if (code != FLT_SUCCESS)
        return failed(input, code, false);
    const std::string warning = windowWarning(*conversion, picture, frame);
    if (const auto failure = conversion->render(target.output, target.format, picture))
        return failed(target.input, *failure, false);

    const FileInfo& info = conversion->info();
    std::string said;
    if (!command.batch.quiet && target.output != "-")
        said = target.input.string() + " -> " + target.output.string() + " (" +
               std::to_string(info.width) + " x " + std::to_string(info.height) + ")\n";
    return succeeded(said, warning);
}

// Lists one file's objects straight to standard output, each line marked by `mark`.
FileOutcome dumpOf(const dgnhost::Module& module, const fs::path& file, const DumpCommand& command,
                   bool several)
{
    const InputFile input(file);
    const auto conversion = open(module, input);
    if (!conversion)
        return cannotOpen(input, false);
    // A drawing keeps what was converted before a failure: that much is listed, then the
    // failure is told.
    const int32_t code = conversion->examine({}, false);
    const CoordinateFrame frame = CoordinateFrame::of(readDesignHeader(input.readable()), command.units);

    std::string lines;
    if (several && command.json)
        lines = jsonLine(Json{{"file", file.string()}});
    const std::string mark = several && !command.json ? file.string() + ": " : "";
    const auto flush = [&] {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        lines.clear();
    };
    const int32_t read = forEachObject(conversion->drawing(), [&](const DrawingObject& object) {
        const DrawingObject shown = frame.object(object);
        lines += command.json ? jsonLine(objectJson(shown)) : mark + objectLine(shown) + "\n";
        if (lines.size() > 1 << 16)
            flush();
    });
    flush();
    std::fflush(stdout);

    const int32_t result = code != FLT_SUCCESS ? code : read != VK_SUCCESS ? read : FLT_SUCCESS;
    if (result == FLT_SUCCESS)
        return succeeded("");
    return failed(input, result, false);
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

int runInfo(const dgnhost::Module& module, const InfoCommand& command)
{
    return runFiles(command.files, command.batch, command.json, true,
                    [&](std::size_t index) { return infoOf(module, command.files[index], command); });
}

int runDump(const dgnhost::Module& module, const DumpCommand& command)
{
    // One file at a time, its lines going out as they are made: no bar among them.
    BatchOptions options;
    options.jobs = 1;
    options.quiet = true;
    options.timeoutSeconds = command.timeoutSeconds;
    const bool several = command.files.size() > 1;
    return runFiles(command.files, options, false, false, [&](std::size_t index) {
        return dumpOf(module, command.files[index], command, several);
    });
}

int runRender(const dgnhost::Module& module, const RenderCommand& command)
{
    if (command.out == "-" && isatty(STDOUT_FILENO) == 1)
        throw UsageError("-o -: standard output is a terminal; send it to a file or a program");
    const std::vector<RenderTarget> targets = planOutputs(command.files, command.out, command.format);
    std::vector<fs::path> inputs;
    for (const RenderTarget& target : targets)
        inputs.push_back(target.input);
    RenderCommand shared = command;
    if (shared.picture.threads == 0)
        shared.picture.threads = threadsPerConversion(inputs.size(), command.batch.jobs);
    return runFiles(inputs, command.batch, false, true,
                    [&](std::size_t index) { return renderOf(module, targets[index], shared); });
}

}  // namespace dgnconv
