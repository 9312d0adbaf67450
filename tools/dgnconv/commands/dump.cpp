// `dgnconv dump`: the drawing's objects in order, one a line; with several files each file's
// lines are marked with its name (text) or follow a {"file"} line (JSON). With --geojson, a
// FeatureCollection per file (geojson_dump.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interface/results.h"
#include "tools/dgnconv/batch/file_batch.h"
#include "tools/dgnconv/commands/command.h"
#include "tools/dgnconv/commands/geojson_dump.h"
#include "tools/dgnconv/commands/options.h"
#include "tools/dgnconv/design/drawing_reader.h"
#include "tools/dgnconv/design/opened_design.h"
#include "tools/dgnconv/design/report.h"

namespace dgnconv {

namespace fs = std::filesystem;

namespace {

// One file at a time, whatever `batch.jobs` says: each file's lines go out as they are made.
struct DumpOptions {
    std::vector<fs::path> files;
    bool json = false;
    Units units = Units::master;
    BatchOptions batch;
};

// Lists one file's objects straight to standard output, each line marked by `mark`.
FileOutcome dumpOf(const dgnhost::Module& module, const fs::path& file, const DumpOptions& command,
                   bool several)
{
    OpenedDesign design(module, file, command.units, announceTemporary);
    if (const auto& failure = design.failure())
        return failedFile(file, *failure, command.json);
    // A drawing keeps what was converted before a failure: that much is listed, then the
    // failure is told.
    const std::optional<Failure> examined = design.conversion().examine({}, false);
    // The frame turns objects from the drawing's own units into those asked for with --units; the
    // walk below puts each object through it before formatting.
    const CoordinateFrame& frame = design.frame();

    // Lines gather here and go out in chunks, so a long drawing neither costs a write per object
    // nor has to be held whole as text.
    std::string lines;
    int64_t written = 0;
    int64_t objects = 0;
    // In JSON the name is a line of its own and the first in the buffer, so the final flush sends
    // it even for a drawing without objects.
    if (several && command.json)
        lines = jsonLine(Json{{"file", file.string()}});
    // For text, a.dgn among several files gives the mark "a.dgn: "; with a single file, or in
    // JSON, the mark is empty and changes nothing.
    const std::string mark = several && !command.json ? file.string() + ": " : "";
    // Every write checked: a listing cut short (a full disk) is no listing.
    std::optional<std::string> unwritten;
    // After the first failed write later calls only empty the buffer: the first cause is the one
    // kept, and the text still to come does not pile up in memory. An empty buffer is no failure,
    // since fwrite then returns 0, which equals its size.
    const auto flush = [&] {
        if (!unwritten && std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size())
            unwritten = std::strerror(errno);
        // A buffer counts only when the whole of it was taken; a short write adds nothing.
        if (!unwritten)
            written += static_cast<int64_t>(lines.size());
        lines.clear();
    };
    // The walk runs even when `examined` holds a failure, which is how the part converted before
    // it gets listed.
    const std::optional<Failure> read = forEachObject(design.conversion().drawing(), [&](const DrawingObject& object) {
        const DrawingObject shown = frame.object(object);
        ++objects;
        lines += command.json ? jsonLine(objectJson(shown)) : mark + objectLine(shown) + "\n";
        // The shift binds tighter than the comparison, so the bound is 65536 bytes. It is tested
        // after a whole object has been added: the buffer may pass the bound by that object's
        // text, and a chunk does not end in the middle of an object.
        if (lines.size() > 1 << 16)
            flush();
    });
    // Sends what stayed under the bound, which for a small drawing is the entire listing.
    flush();
    // fwrite may only have filled the stream's own buffer, so a full disk can first show here. An
    // earlier cause is not replaced.
    if (std::fflush(stdout) != 0 && !unwritten)
        unwritten = std::strerror(errno);

    // One failure is told, in this order: a write error first, since the listing is then
    // incomplete whatever the drawing held; next the conversion's failure, which explains why the
    // drawing stops early; last the walk's own.
    const std::optional<Failure> failure =
        unwritten ? std::optional<Failure>(Failure{kErrWriteOutput, "cannot write standard output: " + *unwritten})
        : examined ? examined : read;
    // Success carries no text, because the lines have already gone to standard output.
    FileOutcome outcome = failure ? failedFile(file, *failure, command.json) : succeeded("");
    if (!failure) {
        outcome.code = FLT_SUCCESS;
        tellLeftOut(outcome, file, design.conversion());
    }
    // A failed file counts the objects listed before the failure, when there were any.
    outcome.objects = !failure || objects > 0 ? objects : -1;
    // Added rather than assigned, so a count the outcome already holds is kept.
    outcome.bytesWritten += written;
    return outcome;
}

// The constructor ties the options to the members, parsing fills them, finish() turns the raw
// strings into values and run() uses those. The parser keeps references to the members, so the
// object must stay where it is until parsing is over.
class Dump : public CommandRun {
public:
    explicit Dump(CLI::App& app)
    {
        addInputOptions(app, options_.files, options_.batch, shard_);
        CLI::Option* json = app.add_flag("--json", options_.json, "one JSON object per object");
        CLI::Option* geojson = app.add_flag(
            "--geojson", geojson_,
            "each file as one GeoJSON FeatureCollection, a Feature per object (for GDAL, QGIS)");
        // Giving both flags is a parse error, so run() need not choose between the two JSON forms.
        geojson->excludes(json);
        // Without --geojson this option is refused while parsing. When it is absent, the "-" set
        // in GeoJsonDumpOptions stands.
        app.add_option("-o,--output", collections_.out,
                       "--geojson: the collection (.geojson); with several files, a folder; - for "
                       "standard output (the default, one file)")
            ->type_name("OUT")
            ->needs(geojson);
        app.add_option("--crs", crs_,
                       "--geojson: the coordinate reference system the collection names: EPSG:n, "
                       "or a name or WKT that GDAL reads; none for no crs member (default: "
                       "design, the design's plane as a local system)")
            ->type_name("CRS")
            ->needs(geojson)
            ->check(CLI::Validator(
                [](std::string& text) {
                    // An empty string means the value is accepted; other text becomes the parser's
                    // error. The check runs during parsing, so a bad value stops the command
                    // before a design is opened.
                    return parseCrs(text) ? std::string()
                                          : "expected EPSG:n, a CRS name or WKT, design or none, not " + text;
                },
                ""));
        app.add_flag("--skip-existing", collections_.skipExisting,
                     "--geojson into files: keep an output that is newer than its input")
            ->needs(geojson);
        addUnitsOption(app, options_.units);
        addBatchOptions(app, options_.batch, "no progress bar and no summary");
        app.footer("Positions and lengths are master units (design units with --units design),\n"
                   "angles degrees, pen widths pixels; colours #rrggbb. A file cut off lists\n"
                   "the objects read before the cut, then tells the failure. With several files\n"
                   "each line begins with its file's name, or with --json each file's objects\n"
                   "follow a line {\"file\": NAME}. The lines go one file at a time (-j is for\n"
                   "--geojson).\n"
                   "\n"
                   "--geojson: one FeatureCollection per file, named after it (GDAL's layer name;\n"
                   "in a folder, its path there without .geojson), written as render writes\n"
                   "pictures: -o FILE.geojson, -o FOLDER (keeping the tree below a folder walked\n"
                   "with -r), -o -; a file that fails writes nothing (a damaged one, what was\n"
                   "read before the damage, told as partial). Geometry: lines and line\n"
                   "strings LineString, shapes Polygon, ellipses Polygon and arcs LineString\n"
                   "flattened within 1/16384 of their diameter, texts Point; [x, y], or [x, y, z]\n"
                   "for a 3D design. Properties: Layer (\"level N\") and level, kind, type (the\n"
                   "element type), colour (its index), weight, style (its line style), rgb\n"
                   "(#rrggbb), fill (#rrggbb, or null when hollow), cell (a placed shared cell's\n"
                   "name), text, height, width, angle (texts), OGR_STYLE (PEN, BRUSH and LABEL in\n"
                   "GDAL's style syntax, label sizes in ground units). A design names no\n"
                   "coordinate system: the collection names its plane as a local one unless --crs\n"
                   "gives one. Texts are the design's 8-bit characters (ISO 8859-1) as UTF-8, each\n"
                   "byte the character of its code: always valid UTF-8, and the stored bytes come\n"
                   "back when it is encoded as ISO 8859-1.\n"
                   "  dgnconv dump --geojson plan.dgn | ogr2ogr -f GPKG plan.gpkg /vsistdin/");
    }

    void finish() override
    {
        finishInputs(options_.batch, shard_);
        // The validator has already accepted the text, which is why the result is dereferenced
        // without a test. Without --crs the string is empty and the default of GeoJsonCrs stays.
        if (!crs_.empty())
            collections_.crs = *parseCrs(crs_);
    }

    int run(const dgnhost::Module& module) override
    {
        // The options shared by both forms were parsed into `options_`; they are copied here,
        // after finish() has set the shard, so that the collections see the final values.
        if (geojson_) {
            collections_.files = options_.files;
            collections_.units = options_.units;
            collections_.batch = options_.batch;
            return runGeoJsonDump(module, collections_);
        }
        // One file at a time, its lines going out as they are made: a bar only when they go
        // elsewhere than the terminal.
        BatchOptions batch = options_.batch;
        // Set on the copy, overriding -j: files listed side by side would mix their lines on
        // standard output.
        batch.jobs = 1;
        const std::vector<FileJob> all = jobsOf(options_.files, batch);
        // Judged from the whole list, before the shard is taken. If four files are split over four
        // runs, each run lists one file but still marks its lines, so the four outputs can be
        // joined and told apart.
        const bool several = all.size() > 1;
        const std::vector<FileJob> jobs = shareOfJobs(all, batch.shard);
        return runFileBatch(jobs, batch, options_.json, "listed", isatty(STDOUT_FILENO) != 1,
                            [&](const FileJob& job) { return dumpOf(module, job.input, options_, several); });
    }

private:
    DumpOptions options_;
    // The shard as typed; finish() parses it into the batch options.
    std::string shard_;
    bool geojson_ = false;
    // Filled in three steps: parsing sets the output and the skip flag, finish() the coordinate
    // system, run() the files, units and batch.
    GeoJsonDumpOptions collections_;
    std::string crs_;
};

}  // namespace

std::unique_ptr<CommandRun> declareDump(CLI::App& app)
{
    return std::make_unique<Dump>(app);
}

}  // namespace dgnconv
