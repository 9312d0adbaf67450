// The commands of dgnconv, each given its parsed options and returning the exit status.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "toolkit/host/module.h"
#include "tools/dgnconv/conversion.h"
#include "tools/dgnconv/output_plan.h"

namespace dgnconv {

inline constexpr int kExitOk = 0;      // every file converted
inline constexpr int kExitFailed = 1;  // some file could not be converted, or no module
inline constexpr int kExitUsage = 2;   // the command line asks for something wrong

// What many files share: how many run at once and whether progress is shown.
struct BatchOptions {
    unsigned jobs = 0;  // 0: one per core
    bool quiet = false;
};

struct InfoCommand {
    std::vector<std::filesystem::path> files;
    bool json = false;
    PictureOptions picture;
    BatchOptions batch;
};

struct DumpCommand {
    std::filesystem::path file;
    bool json = false;
};

struct RenderCommand {
    std::vector<std::filesystem::path> files;
    std::filesystem::path out;
    std::optional<OutputFormat> format;
    PictureOptions picture;
    BatchOptions batch;
};

// Per file: the picture information of fltInfo, the object counts and the extents.
int runInfo(const dgnhost::Module& module, const InfoCommand& command);
// The drawing's objects in order, one a line.
int runDump(const dgnhost::Module& module, const DumpCommand& command);
// Per file: a PNG streamed from a raster load, or an SVG or PDF page of the drawing.
int runRender(const dgnhost::Module& module, const RenderCommand& command);

}  // namespace dgnconv
