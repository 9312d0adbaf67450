// `dgnconv dump --geojson`: each design as one GeoJSON FeatureCollection (design/geojson_writer.h),
// to standard output, a .geojson file or a folder of them, batched as render's pictures are.
#pragma once

#include <filesystem>
#include <vector>

#include "toolkit/host/module.h"
#include "tools/dgnconv/batch/batch_options.h"
#include "tools/dgnconv/design/geojson_writer.h"
#include "tools/dgnconv/design/master_units.h"

namespace dgnconv {

struct GeoJsonDumpOptions {
    std::vector<std::filesystem::path> files;
    std::filesystem::path out = "-";
    Units units = Units::master;
    GeoJsonCrs crs;
    BatchOptions batch;
    bool skipExisting = false;  // an output no older than its input is kept and not made again
};

// Returns the exit status; throws UsageError for outputs that cannot be planned.
int runGeoJsonDump(const dgnhost::Module& module, const GeoJsonDumpOptions& options);

}  // namespace dgnconv
