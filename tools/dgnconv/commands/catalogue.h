// `dgnconv catalogue`: a static web site of many designs, with a card for each on its index,
// a deep-zoom view of each, and a search of their texts (catalogue/).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/host/module.h"
#include "tools/dgnconv/commands/commands.h"

namespace dgnconv {

struct CatalogueCommand {
    std::vector<std::filesystem::path> inputs;  // design files, and folders searched for *.dgn
    std::filesystem::path site;
    int32_t tileSize = 256;
    int32_t largestSide = 8192;   // the deepest zoom level's longer side at most, in pixels
    std::optional<uint32_t> background;
    BatchOptions batch;
    std::string version;          // dgnconv's: a new version remakes every design
};

// Makes or brings up to date the site; returns the exit status (kExitFailed when any design
// failed, the site being whole even so).
int runCatalogue(const dgnhost::Module& module, const CatalogueCommand& command);

}  // namespace dgnconv
