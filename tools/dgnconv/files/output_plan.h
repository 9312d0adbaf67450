// Where `render` writes each picture, and in which format.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/dgnconv/base/failure.h"

namespace dgnconv {

// The pictures of render, and dump's GeoJSON.
enum class OutputFormat { png, svg, pdf, geojson };

// ".png", ".svg", ".pdf" or ".geojson".
const char* extensionOf(OutputFormat format);
// The format a name names ("png", "svg", "pdf" or "geojson", in any case), or nothing.
std::optional<OutputFormat> formatNamed(std::string name);
// The format a path's extension names (in any case), or nothing.
std::optional<OutputFormat> formatOfPath(const std::filesystem::path& path);

struct RenderTarget {
    std::filesystem::path input;
    std::filesystem::path output;
    OutputFormat format;
};

struct Input;

// One input named itself and an `out` that is neither a folder nor ends in "/": `out`
// itself, in the format its extension names. Otherwise `out` is a folder (made if need be)
// and each input keeps its path below its root there (a file named itself: its name; a file
// found in a folder by -r: its path below that folder) with the extension of `format` (PNG
// when not given). When two inputs would so write the same output, every input keeps its
// path below the folder that holds all the roots instead (x/plan.dgn and y/plan.dgn give
// out/x/plan.png and out/y/plan.png). Throws UsageError for an unknown extension, a format
// that contradicts the extension, an `out` that should be a folder but is a file or looks
// like a picture's name, two inputs that still write the same output, standard input into a
// folder, and an output that is an input itself. `out` "-" is standard output, for one input
// only, in `format` (PNG when not given). With `geojson` the one format is GeoJSON: a named
// output must end in .geojson, and `format` is not looked at.
std::vector<RenderTarget> planOutputs(const std::vector<Input>& inputs,
                                      const std::filesystem::path& out,
                                      std::optional<OutputFormat> format, bool geojson = false);
// The same for files each named itself.
std::vector<RenderTarget> planOutputs(const std::vector<std::filesystem::path>& inputs,
                                      const std::filesystem::path& out,
                                      std::optional<OutputFormat> format, bool geojson = false);

// --skip-existing: the output exists and was written no earlier than its input changed.
bool outputUpToDate(const RenderTarget& target);

}  // namespace dgnconv
