/*
 * Writes each input design as a GeoJSON collection of its own, to standard output or to a file.
 * Outputs and collection names are worked out from the whole input list before the shard is taken,
 * so the shards of one command agree on them. A job carries only paths: its output path is the key
 * by which the worker callback finds the target and the name again. Each design is opened,
 * examined and written in that order, and the first of these steps to fail ends that file.
 */
#include "tools/dgnconv/commands/geojson_dump.h"

#include <unistd.h>

#include <map>
#include <string>
#include <system_error>

#include "interface/results.h"
#include "tools/dgnconv/batch/file_batch.h"
#include "tools/dgnconv/design/opened_design.h"
#include "tools/dgnconv/files/inputs.h"
#include "tools/dgnconv/files/output_plan.h"

namespace dgnconv {

namespace fs = std::filesystem;

namespace {

// One design's collection, named `name`.
FileOutcome collectionOf(const dgnhost::Module& module, const RenderTarget& target,
                         const std::string& name, const GeoJsonDumpOptions& options)
{
    OpenedDesign design(module, target.input, options.units, announceTemporary);
    if (const auto& failure = design.failure())
        return failedFile(target.input, *failure, false);
    FileConversion& conversion = design.conversion();
    conversion.listenToElements();
    // Unlike the plain listing, a failure here ends the file before the writer is called, so no
    // output is begun.
    if (const auto failure = conversion.examine({}, false))
        return failedFile(target.input, *failure, false);
    int64_t features = 0;
    // A design without a header is written as 2D.
    const bool threeD = design.header() && design.header()->threeD;
    if (const auto failure =
            conversion.writeGeoJson(target.output, name, design.frame(), threeD, options.crs, features))
        return failedFile(target.input, *failure, false);

    std::string said;
    // With "-" the collection itself is on standard output, so no message is made that could mix
    // with it.
    if (!options.batch.quiet && target.output != "-")
        said = target.input.string() + " -> " + target.output.string() + " (" +
               std::to_string(features) + (features == 1 ? " feature)\n" : " features)\n");
    FileOutcome outcome = succeeded(said);
    outcome.code = FLT_SUCCESS;
    outcome.objects = design.objects();
    // Given an error code, file_size does not throw; if it fails, the count becomes -1.
    std::error_code error;
    if (target.output != "-")
        outcome.bytesWritten = static_cast<int64_t>(fs::file_size(target.output, error));
    tellLeftOut(outcome, target.input, conversion);
    return outcome;
}

// The name of each target's collection (GDAL's layer name): its path below the output folder
// without the extension, so that a batch's collections keep names of their own in one
// GeoPackage; a single file's, its input's name without the extension.
std::map<fs::path, std::string> collectionNames(const std::vector<RenderTarget>& targets,
                                                const fs::path& out)
{
    std::map<fs::path, std::string> names;
    for (const RenderTarget& target : targets) {
        fs::path name = target.input == kStandardInput ? fs::path("stdin") : target.input.filename();
        // An output equal to `out` is a single file or "-", and keeps the input's name. Otherwise
        // `out` is a folder: for "maps" and "maps/north/a.geojson" the name is "north/a", with
        // forward slashes on every platform.
        if (target.output != out)
            name = target.output.lexically_relative(out);
        names[target.output] = name.replace_extension().generic_string();
    }
    return names;
}

}  // namespace

int runGeoJsonDump(const dgnhost::Module& module, const GeoJsonDumpOptions& options)
{
    // Every output is planned from the whole list, as render's are.
    const std::vector<RenderTarget> planned =
        planOutputs(designsGiven(options.files, options.batch.inputs), options.out, std::nullopt, true);
    std::vector<FileJob> all;
    for (const RenderTarget& target : planned)
        all.push_back({target.input, target.output, false});
    std::vector<FileJob> jobs = shareOfJobs(std::move(all), options.batch.shard);
    std::map<fs::path, RenderTarget> targets;
    // Holds the targets of all shards, so the lookups by a job's output path below find their
    // entry.
    for (const RenderTarget& target : planned)
        targets.emplace(target.output, target);
    const std::map<fs::path, std::string> names = collectionNames(planned, options.out);
    if (options.skipExisting)
        for (FileJob& job : jobs)
            job.skip = outputUpToDate(targets.at(*job.output));
    // A bar unless the collection itself goes to the terminal.
    const bool bar = options.out != "-" || isatty(STDOUT_FILENO) != 1;
    return runFileBatch(jobs, options.batch, false, "converted", bar, [&](const FileJob& job) {
        return collectionOf(module, targets.at(*job.output), names.at(*job.output), options);
    });
}

}  // namespace dgnconv
