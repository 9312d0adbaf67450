// Which designs a catalogue run makes and which it keeps: the inputs found, each given its
// folder's name, and held against what the site was made from before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/dgnconv/design/report.h"
#include "tools/dgnconv/files/inputs.h"

namespace dgnconv::catalogue {

// The designs of a site from those given (gatherInputs): by their paths made plain (no "."
// or ".." parts), sorted by path, each once; a design found by walking a folder that lies
// inside the site itself is left out.
std::vector<std::filesystem::path> siteDesigns(const std::vector<Input>& inputs,
                                               const std::filesystem::path& site);

// The name of a design's folder: 16 hexadecimal digits from its path, the same every run.
std::string designId(const std::filesystem::path& path);

// Whether `name` could be a design's folder (so that a run may remove it).
bool looksLikeDesignId(const std::string& name);

// A design file as a run sees it: what tells that it changed.
struct FileStamp {
    uintmax_t size = 0;
    int64_t modified = 0;  // nanoseconds
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stampOf(const std::filesystem::path& path);

// A design that an earlier run made (or failed to make).
struct KeptDesign {
    std::string path;
    std::string id;
    FileStamp stamp;
    Json card;
};

// What the site was made from: the settings and every design with its card.
struct SiteState {
    Json settings;
    std::vector<KeptDesign> designs;
};

// The state kept in the site; empty when there is none or it cannot be read.
SiteState readState(const std::filesystem::path& file);
std::string stateText(const SiteState& state);

// Whether a kept design may stand as it is for a file of this stamp under these settings: its
// file unchanged, and either made (its folder present) or refused for what the file holds (a
// failure of the run itself, such as a time bound or a crash, is tried again).
bool stillGood(const KeptDesign& kept, const std::optional<FileStamp>& stamp,
               const std::filesystem::path& designFolder);

}  // namespace dgnconv::catalogue
