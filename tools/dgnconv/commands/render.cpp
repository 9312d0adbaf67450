// `dgnconv render`: per file, a PNG streamed from a raster load, or an SVG or PDF page of the
// drawing.
#include <unistd.h>

#include <map>
#include <system_error>

#include "interface/results.h"
#include "tools/dgnconv/base/values.h"
#include "tools/dgnconv/batch/file_batch.h"
#include "tools/dgnconv/commands/command.h"
#include "tools/dgnconv/commands/options.h"
#include "tools/dgnconv/design/opened_design.h"
#include "tools/dgnconv/files/output_plan.h"

namespace dgnconv {

namespace fs = std::filesystem;

namespace {

// What the command line asks for, the same for every file of the run. What depends on a single
// design, such as its window in design units, is worked out in renderOf.
struct RenderOptions {
    std::vector<fs::path> files;
    fs::path out;
    // Stays empty unless --format is given.
    std::optional<OutputFormat> format;
    Units units = Units::master;
    PictureOptions picture;
    BatchOptions batch;
    bool skipExisting = false;  // an output no older than its input is kept and not made again
};

// Converts one file and returns at the first failure. The order matters: examine() frames and
// converts the drawing and fixes the picture's size, and render() then paints with that size.
FileOutcome renderOf(const dgnhost::Module& module, const RenderTarget& target,
                     const RenderOptions& command)
{
    OpenedDesign design(module, target.input, command.units, announceTemporary);
    if (const auto& failure = design.failure())
        return failedFile(target.input, *failure, false);
    // The window is typed in --units, whose relation to design units belongs to each design, so
    // every file gets its own picture options and the shared ones stay unchanged.
    const PictureOptions picture = design.inDesignUnits(command.picture);
    FileConversion& conversion = design.conversion();
    // The true keeps the converted drawing in the file's cache, where the load made by render()
    // finds it.
    if (const auto failure = conversion.examine(picture, true))
        return failedFile(target.input, *failure, false);
    // These warnings go out with a success; when the render fails, the failure is returned without
    // them.
    const std::string warning = design.windowWarning(picture) + design.levelsWarning(picture);
    if (const auto failure = conversion.render(target.output, target.format, picture))
        return failedFile(target.input, *failure, false);

    // The size that examine() settled on. Unless --exact is given it is fitted to the drawing, so
    // it can differ from --size.
    const FileInfo& info = conversion.info();
    std::string said;
    if (!command.batch.quiet && target.output != "-")
        said = target.input.string() + " -> " + target.output.string() + " (" +
               std::to_string(info.width) + " x " + std::to_string(info.height) + ")\n";
    FileOutcome outcome = succeeded(said, warning);
    outcome.code = FLT_SUCCESS;
    outcome.objects = design.objects();
    tellLeftOut(outcome, target.input, design.conversion());
    std::error_code error;
    // Standard output leaves no file to measure. The overload with an error code does not throw:
    // if the size cannot be read it returns the largest uintmax_t, which the cast turns into -1.
    if (target.output != "-")
        outcome.bytesWritten = static_cast<int64_t>(fs::file_size(target.output, error));
    return outcome;
}

// Lives through three steps: the constructor binds the options to its members, the parse fills
// them, then finish() must come before run(). CLI11 holds references to the members, so the object
// must neither move nor die before the parse is over.
class Render : public CommandRun {
public:
    explicit Render(CLI::App& app)
    {
        addInputOptions(app, options_.files, options_.batch, shard_);
        app.add_flag("--skip-existing", options_.skipExisting,
                     "keep an output that is newer than its input (counted as skipped), so "
                     "that a stopped batch resumes where it was");
        app.add_option("-o,--output", options_.out,
                       "the picture (.png, .svg or .pdf); with several files, a folder; "
                       "- for standard output (one file)")
            ->required()
            ->type_name("OUT");
        addPictureOptions(app, size_, window_, options_.picture);
        addUnitsOption(app, options_.units);
        app.add_option("--background", background_,
                       "paint the drawing on this colour instead of black: #rrggbb, #rgb or a "
                       "name (" + colourNames() + "); none for no background at all (a PNG "
                       "with transparency, SVG and PDF pages without one)")
            ->check(kBackgroundText)
            ->type_name("COLOUR");
        app.add_flag("--stored-colours", options_.picture.storedColours,
                     "paint every colour as the design stores it; otherwise, on a light "
                     "--background, colours too close to it to be seen (white on white) are "
                     "painted black, as on paper");
        app.add_option("--levels", levels_,
                       "paint only the objects on these levels, as 3,10-14 (info lists a "
                       "design's levels); the picture keeps the whole drawing's frame")
            ->check(kLevelsText)
            ->type_name("LIST");
        app.add_option("--hide-levels", hiddenLevels_,
                       "leave out the objects on these levels, as 3,10-14 (with --levels: of "
                       "those)")
            ->check(kLevelsText)
            ->type_name("LIST");
        app.add_flag("--no-antialias", noAntialias_, "paint without anti-aliasing");
        app.add_option("--png-level", options_.picture.pngLevel,
                       "PNG compression, 0 (stored) to 9 (smallest file); 1-4 (default 4) a "
                       "fast writer for drawings, 5-9 zlib's levels")
            ->check(CLI::Range(0, 9).description(""))
            ->type_name("N");
        // IsMember compares case exactly, so PNG is refused and formatNamed in finish() gets one
        // of these three words.
        app.add_option("--format", format_,
                       "the format of pictures written into a folder or to standard output "
                       "(default: png)")
            ->check(CLI::IsMember({"png", "svg", "pdf"}).description(""))
            ->type_name("png|svg|pdf");
        addBatchOptions(app, options_.batch, "no progress bar and no line per picture written");
        app.footer("Files keep their names in a folder: plans/a.dgn -o out gives out/a.png; a folder\n"
                   "walked with -r keeps its tree below it (-r plans -o out: plans/x/a.dgn gives\n"
                   "out/x/a.png), and inputs of the same name keep their folders. -o DIR/ with one\n"
                   "file writes into DIR. PNG rows go from the module straight into the file; a\n"
                   "failed or stopped file leaves no picture.");
    }

    // Turns the texts into options_ once the parse has succeeded. The parsers' results are
    // dereferenced unchecked, relying on the validators set in the constructor. A margin too wide
    // for the size ends it with a UsageError.
    void finish() override
    {
        finishInputs(options_.batch, shard_);
        finishPicture(options_.picture, size_, window_);
        options_.picture.antialias = !noAntialias_;
        // Starts from the levels asked for, or from all when --levels is absent, and takes the
        // hidden ones away: --levels 3,10-14 with --hide-levels 12 leaves 3, 10, 11, 13 and 14,
        // and --hide-levels 5 alone leaves all but 5. With neither option shownLevels stays unset,
        // and the conversion then sets no level filter.
        if (!levels_.empty() || !hiddenLevels_.empty())
            options_.picture.shownLevels =
                (levels_.empty() ? ~LevelSet{0} : *parseLevels(levels_)) &
                ~(hiddenLevels_.empty() ? LevelSet{0} : *parseLevels(hiddenLevels_));
        // Tested before parseColour, as none is no colour. Without --background neither field is
        // set, and the drawing is painted on the module's black.
        if (background_ == "none")
            options_.picture.transparent = true;
        else if (!background_.empty())
            options_.picture.background = parseColour(background_);
        if (!format_.empty())
            options_.format = formatNamed(format_);
    }

    int run(const dgnhost::Module& module) override
    {
        const RenderOptions& command = options_;
        // Refused before the inputs are listed, so that picture bytes do not land on a screen.
        if (command.out == "-" && isatty(STDOUT_FILENO) == 1)
            throw UsageError("-o -: standard output is a terminal; send it to a file or a program");
        // Every output is planned from the whole list, so that each machine of a shared batch
        // names its outputs as the others do.
        const std::vector<RenderTarget> planned =
            planOutputs(designsGiven(command.files, command.batch.inputs), command.out, command.format);
        std::vector<FileJob> all;
        for (const RenderTarget& target : planned)
            all.push_back({target.input, target.output, false});
        // The share is taken after planning, so a file's output name does not depend on K or N.
        std::vector<FileJob> jobs = shareOfJobs(std::move(all), command.batch.shard);
        // Finds a job's target again by its output path. It holds the whole plan, so jobs of any
        // share are found. Outputs have to be distinct, because emplace keeps the first of two
        // equal keys and drops the other.
        std::map<fs::path, RenderTarget> targets;
        for (const RenderTarget& target : planned)
            targets.emplace(target.output, target);
        // Just this run's share is looked at. A job that is up to date stays in the list with its
        // mark, so that it can be counted as skipped.
        if (command.skipExisting)
            for (FileJob& job : jobs)
                job.skip = outputUpToDate(targets.at(*job.output));
        // A copy, because the thread count depends on the number of jobs, which is known only now.
        // Zero stands for no choice made, and another value is kept; loadRows still gives a small
        // picture one thread.
        RenderOptions shared = command;
        if (shared.picture.threads == 0)
            shared.picture.threads = threadsPerConversion(jobs.size(), command.batch.jobs);
        // The lambda borrows `targets` and `shared` from this frame, so it must not be kept beyond
        // the call.
        return runFileBatch(jobs, command.batch, false, "converted", true, [&](const FileJob& job) {
            return renderOf(module, targets.at(*job.output), shared);
        });
    }

private:
    RenderOptions options_;
    std::string shard_;
    // finish() parses this even when --size is absent, so the default must be a valid size; the
    // constructor also shows it in the help.
    std::string size_ = "1024x1024";
    // Here and in the strings below, empty means that the option was not given.
    std::string window_;
    std::string background_;
    std::string format_;
    std::string levels_;
    std::string hiddenLevels_;
    bool noAntialias_ = false;
};

}  // namespace

// The object is made on the heap, so handing over the pointer does not change the addresses that
// `app` refers to. The caller keeps it at least until the parse is done.
std::unique_ptr<CommandRun> declareRender(CLI::App& app)
{
    return std::make_unique<Render>(app);
}

}  // namespace dgnconv
