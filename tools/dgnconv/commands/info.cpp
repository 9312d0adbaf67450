// `dgnconv info`: per file, the picture information of fltInfo, the object counts and the
// extents, as lines for a person or as JSON.
#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "tools/dgnconv/base/values.h"
#include "tools/dgnconv/batch/file_batch.h"
#include "tools/dgnconv/commands/command.h"
#include "tools/dgnconv/commands/options.h"
#include "tools/dgnconv/design/drawing_reader.h"
#include "tools/dgnconv/design/opened_design.h"
#include "tools/dgnconv/design/report.h"

namespace dgnconv {

namespace fs = std::filesystem;

namespace {

// The picture options hold --window in the command's `units`; each file's own frame turns
// it into its design units.
struct InfoOptions {
    std::vector<fs::path> files;
    bool json = false;
    Units units = Units::master;
    PictureOptions picture;
    BatchOptions batch;
};

// Gathers a full report before making any text: a step that fails returns at once, so a file
// yields either its whole information or a failure, not a part of it.
FileOutcome infoOf(const dgnhost::Module& module, const fs::path& file, const InfoOptions& command)
{
    OpenedDesign design(module, file, command.units, announceTemporary);
    if (const auto& failure = design.failure())
        return failedFile(file, *failure, command.json);
    // Worked out anew for each file, since the same --window can mean different design units in
    // two designs. The command's own options are shared by all files and stay as given.
    const PictureOptions picture = design.inDesignUnits(command.picture);
    FileConversion& conversion = design.conversion();
    if (const auto failure = conversion.examine(picture, false))
        return failedFile(file, *failure, command.json);
    // The picture that render would make: one rule for both.
    const FileInfo& info = conversion.info();
    // Can be tested only after examine, which settles the width and height.
    if (!pictureFits(info.width, info.height))
        return failedFile(file, *kernelFailure(IK_ERR_TOO_LARGE), command.json);

    FileReport report;
    report.file = file;
    report.info = info;
    report.header = design.header();
    report.frame = design.frame();
    report.warnings = conversion.warnings();
    report.damage = conversion.damage();
    // Fills the counts and extents in place and returns only a failure; levelsOf below works the
    // same way.
    if (const auto failure = summarise(conversion.drawing(), report.counts, report.extents))
        return failedFile(file, *failure, command.json);
    if (const auto failure = levelsOf(conversion.drawing(), report.levels))
        return failedFile(file, *failure, command.json);
    // The window's warning goes beside the text, not into it, and is judged on the window already
    // in design units.
    FileOutcome outcome = succeeded(command.json ? jsonLine(infoJson(report)) : infoText(report),
                                    design.windowWarning(picture));
    outcome.code = FLT_SUCCESS;
    outcome.objects = design.objects();
    // Counts the report's text, not the size of the design.
    outcome.bytesWritten = static_cast<int64_t>(outcome.out.size());
    tellLeftOut(outcome, file, conversion);
    return outcome;
}

// Size and window are kept as typed until finish() parses them into the picture options, which
// run() then hands to infoOf for each file; finish() therefore has to come before run().
class Info : public CommandRun {
public:
    explicit Info(CLI::App& app)
    {
        addInputOptions(app, options_.files, options_.batch, shard_);
        app.add_flag("--json", options_.json, "one JSON object per file, one a line");
        addUnitsOption(app, options_.units);
        addPictureOptions(app, size_, window_, options_.picture);
        addBatchOptions(app, options_.batch, "no progress bar and no summary");
        app.footer("A file that fails gets one line on standard error naming it and the cause;\n"
                   "the other files go on. With --json a failed file is {\"file\", \"result\", \"error\"}.");
    }

    void finish() override
    {
        finishInputs(options_.batch, shard_);
        finishPicture(options_.picture, size_, window_);
    }

    int run(const dgnhost::Module& module) override
    {
        // The full list is built first and the shard taken from it, so separate runs over the same
        // files divide the same list.
        const std::vector<FileJob> jobs =
            shareOfJobs(jobsOf(options_.files, options_.batch), options_.batch.shard);
        // infoOf prints nothing itself: its text travels in the outcome, so files can be read side
        // by side without their lines mixing.
        return runFileBatch(jobs, options_.batch, options_.json, "read", true,
                            [&](const FileJob& job) { return infoOf(module, job.input, options_); });
    }

private:
    InfoOptions options_;
    std::string shard_;
    // Stands when no size is given, and goes through the same parsing as a typed one.
    std::string size_ = "1024x1024";
    std::string window_;
};

}  // namespace

// The caller has to keep the returned object alive while `app` parses, because the options write
// into its members.
std::unique_ptr<CommandRun> declareInfo(CLI::App& app)
{
    return std::make_unique<Info>(app);
}

}  // namespace dgnconv
