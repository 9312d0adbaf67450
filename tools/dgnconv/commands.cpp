#include "tools/dgnconv/commands.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "interface/results.h"
#include "tools/dgnconv/batch.h"
#include "tools/dgnconv/drawing_reader.h"
#include "tools/dgnconv/progress.h"
#include "tools/dgnconv/report.h"

namespace dgnconv {

namespace fs = std::filesystem;

namespace {

FileOutcome failed(const fs::path& file, const Failure& failure, bool json)
{
    FileOutcome outcome;
    outcome.err = failureLine(file, failure) + "\n";
    if (json)
        outcome.out = jsonLine(failureJson(file, failure));
    return outcome;
}

FileOutcome failed(const fs::path& file, int32_t code, bool json)
{
    return failed(file, explainFailure(file, code), json);
}

// Opens the file for a conversion; nothing when it cannot be opened. A folder opens on this
// system but is no file to read.
std::unique_ptr<FileConversion> open(const dgnhost::Module& module, const fs::path& file)
{
    std::error_code error;
    if (fs::is_directory(file, error))
        return nullptr;
    try {
        return std::make_unique<FileConversion>(module, file);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

// Runs `convert` for every file's index as the batch options say, printing each outcome in
// the order of the files; returns the exit status.
int runFiles(const std::vector<fs::path>& files, const BatchOptions& options,
             const std::function<FileOutcome(std::size_t index)>& convert)
{
    Console console(wantsProgressBar(options.quiet), files.size());
    BatchHooks hooks;
    hooks.started = [&](std::size_t index) { console.started(files[index].string()); };
    hooks.finished = [&](std::size_t) { console.finished(); };
    hooks.deliver = [&](std::size_t, const FileOutcome& outcome) {
        console.write(outcome.out, outcome.err);
    };
    const unsigned jobs = options.jobs > 0 ? options.jobs : defaultJobs();
    const std::size_t failures =
        runBatch(files.size(), jobs, convert, hooks);
    console.close();
    return failures == 0 ? kExitOk : kExitFailed;
}

FileOutcome infoOf(const dgnhost::Module& module, const fs::path& file, const InfoCommand& command)
{
    const auto conversion = open(module, file);
    if (!conversion)
        return failed(file, FLT_ERR_FILE_OPEN, command.json);
    const int32_t code = conversion->examine(command.picture, false);
    if (code != FLT_SUCCESS)
        return failed(file, code, command.json);

    FileReport report;
    report.file = file;
    report.info = conversion->info();
    const int32_t read = summarise(conversion->drawing(), report.counts, report.extents);
    if (read != VK_SUCCESS)
        return failed(file, read, command.json);
    return {true, command.json ? jsonLine(infoJson(report)) : infoText(report), ""};
}

FileOutcome renderOf(const dgnhost::Module& module, const RenderTarget& target,
                     const RenderCommand& command)
{
    const auto conversion = open(module, target.input);
    if (!conversion)
        return failed(target.input, FLT_ERR_FILE_OPEN, false);
    const int32_t code = conversion->examine(command.picture, true);
    if (code != FLT_SUCCESS)
        return failed(target.input, code, false);
    if (const auto failure = conversion->render(target.output, target.format, command.picture))
        return failed(target.input, *failure, false);

    const FileInfo& info = conversion->info();
    std::string said;
    if (!command.batch.quiet)
        said = target.input.string() + " -> " + target.output.string() + " (" +
               std::to_string(info.width) + " x " + std::to_string(info.height) + ")\n";
    return {true, said, ""};
}

}  // namespace

int runInfo(const dgnhost::Module& module, const InfoCommand& command)
{
    return runFiles(command.files, command.batch,
                    [&](std::size_t index) { return infoOf(module, command.files[index], command); });
}

int runDump(const dgnhost::Module& module, const DumpCommand& command)
{
    const fs::path& file = command.file;
    const auto conversion = open(module, file);
    if (!conversion) {
        std::fputs(failed(file, FLT_ERR_FILE_OPEN, false).err.c_str(), stderr);
        return kExitFailed;
    }
    // A drawing keeps what was converted before a failure: that much is listed, then the
    // failure is told.
    const int32_t code = conversion->examine({}, false);

    std::string lines;
    const auto flush = [&] {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        lines.clear();
    };
    const int32_t read = forEachObject(conversion->drawing(), [&](const DrawingObject& object) {
        lines += command.json ? jsonLine(objectJson(object)) : objectLine(object) + "\n";
        if (lines.size() > 1 << 16)
            flush();
    });
    flush();
    std::fflush(stdout);

    const int32_t result = code != FLT_SUCCESS ? code : read != VK_SUCCESS ? read : FLT_SUCCESS;
    if (result == FLT_SUCCESS)
        return kExitOk;
    std::fputs(failed(file, result, false).err.c_str(), stderr);
    return kExitFailed;
}

int runRender(const dgnhost::Module& module, const RenderCommand& command)
{
    const std::vector<RenderTarget> targets = planOutputs(command.files, command.out, command.format);
    std::vector<fs::path> inputs;
    for (const RenderTarget& target : targets)
        inputs.push_back(target.input);
    return runFiles(inputs, command.batch,
                    [&](std::size_t index) { return renderOf(module, targets[index], command); });
}

}  // namespace dgnconv
