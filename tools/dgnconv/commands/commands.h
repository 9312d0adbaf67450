// The commands of dgnconv, each given its parsed options and returning the exit status.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "toolkit/host/module.h"
#include "tools/dgnconv/workers/batch.h"
#include "tools/dgnconv/design/conversion.h"
#include "tools/dgnconv/files/inputs.h"
#include "tools/dgnconv/design/master_units.h"
#include "tools/dgnconv/files/output_plan.h"

namespace dgnconv {

inline constexpr int kExitOk = 0;      // every file converted
inline constexpr int kExitFailed = 1;  // some file could not be converted, or no module
inline constexpr int kExitUsage = 2;   // the command line asks for something wrong

// A file's time bound when none is given, in seconds.
inline constexpr double kDefaultTimeoutSeconds = 300;

// What many files share: where they come from, which share of them this run takes, how many
// run at once, how long each may take, whether progress is shown and where the report goes.
struct BatchOptions {
    unsigned jobs = 0;  // 0: one per core
    bool quiet = false;
    double timeoutSeconds = kDefaultTimeoutSeconds;  // 0: no bound
    InputOptions inputs;
    std::optional<Shard> shard;
    std::optional<std::filesystem::path> report;
};

// A command's picture options hold --window in the command's `units`; each file's own frame
// turns it into its design units.
struct InfoCommand {
    std::vector<std::filesystem::path> files;
    bool json = false;
    Units units = Units::master;
    PictureOptions picture;
    BatchOptions batch;
};

// One file at a time, whatever `batch.jobs` says: each file's lines go out as they are made.
struct DumpCommand {
    std::vector<std::filesystem::path> files;
    bool json = false;
    Units units = Units::master;
    BatchOptions batch;
};

struct RenderCommand {
    std::vector<std::filesystem::path> files;
    std::filesystem::path out;
    std::optional<OutputFormat> format;
    Units units = Units::master;
    PictureOptions picture;
    BatchOptions batch;
    bool skipExisting = false;  // an output no older than its input is kept and not made again
};

// Per file: the picture information of fltInfo, the object counts and the extents.
int runInfo(const dgnhost::Module& module, const InfoCommand& command);
// The drawing's objects in order, one a line; with several files each file's lines are marked
// with its name (text) or follow a {"file"} line (JSON).
int runDump(const dgnhost::Module& module, const DumpCommand& command);
// Per file: a PNG streamed from a raster load, or an SVG or PDF page of the drawing.
int runRender(const dgnhost::Module& module, const RenderCommand& command);

// Why a worker ended without finishing its file (a time bound, a crash, an early exit), as the
// file's failure; every command that runs a batch says it alike.
Failure lossFailure(const WorkerLoss& loss, double timeoutSeconds);

}  // namespace dgnconv
