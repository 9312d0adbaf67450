// What `info` and `dump` print for a file: as lines for a person, or as JSON.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "interface/host_records.h"
#include "tools/dgnconv/design/design_header.h"
#include "tools/dgnconv/design/drawing_model.h"
#include "tools/dgnconv/design/master_units.h"
#include "toolkit/vkx/text_codes.h"
#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/base/warning.h"

namespace dgnconv {

// JSON objects keep their keys in the order written: "file" or "kind" comes first.
using Json = nlohmann::ordered_json;

// What fltInfo reported for a file, and what its drawing holds.
struct FileReport {
    std::filesystem::path file;
    FileInfo info{};
    KindCounts counts{};
    Extents extents;                     // design units
    std::optional<LevelCounts> levels;   // none when the drawing's layers are no levels
    std::optional<DesignHeader> header;  // what the design's header says, when it has one
    CoordinateFrame frame;               // the units the extents are given in
    std::vector<Warning> warnings;       // what the conversion left out
    std::optional<Damage> damage;        // a damaged design: where, and what came before
};

// {"file", "result": 1, "format", "width", "height", "bitsPerPixel", "imageSize",
//  "objects": {kind: count for all six kinds}, "levels": [{"level", "objects"}, ...] in the
//  order of the levels, those with objects only (left out when the layers are no levels), "extents": [[xmin, ymin], [xmax, ymax]] or null
//  in the frame's units, "extentsIn": "master" or "design", "designExtents" (design units
//  as stored, null alike), then from the header "design": "DGN version 7, 2D" and, when it
//  holds them, "units": {"master", "sub", "subPerMaster", "designPerSub", "origin": [x, y, z]
//  when it holds one}, "warnings": [{"kind", "count", "offset" (null when none), "words"}]
//  ([] for none); a damaged design: "result" the module's code (-7), "partial": {"damagedAt",
//  "objectsBefore"} and "error" in words, else "partial": null}
Json infoJson(const FileReport& report);
// The warnings as JSON: [{"kind", "count", "offset", "words"}].
Json warningsJson(const std::vector<Warning>& warnings);
// {"file", "result": code, "error": cause}
Json failureJson(const std::filesystem::path& file, const Failure& failure);
// The file's name, then indented lines for the picture, the objects, the levels and the
// extents.
std::string infoText(const FileReport& report);

// The levels in use as info --json gives them: [{"level": 2, "objects": 58}, ...]; null for
// none known.
Json levelsJson(const std::optional<LevelCounts>& levels);
// "7: 2 (58), 3 (248), ...": how many levels, then each with its objects; "none (no objects)".
std::string levelCountsText(const LevelCounts& levels);

// {"kind", "level" (the design's level; "layer", its name, for a layer that is no level's),
//  "pen": {"style", "width", "colour": "#rrggbb"}, then by kind "points"
//  [[x, y, z], ...], "brush" {"style", "colour"}, "centre" [x, y, z], "radii" [primary,
//  secondary], "radius", "start", "sweep", "origin", "text", "height", "width", "alignment"
//  (only when set) and "angle"}
Json objectJson(const DrawingObject& object);
// One line, e.g. "line level=7 pen=#ff0000,solid,0 points=(0,0,0) (10,5,0)" ("layer=NAME"
// for a layer that is no level's).
std::string objectLine(const DrawingObject& object);

// A number as the shortest text that reads back the same, without an exponent unless that
// would be long: 2, 0.5, 8000000, -9800000000, 1e+300.
std::string numberText(double value);

// A design file's 8-bit characters (ISO 8859-1) as UTF-8.
using vk::latin1ToUtf8;

// One JSON value on one line, ended by a newline. A string's bytes that are not UTF-8 (a file's
// name on a system that allows any bytes) are kept, each as the escape \udcXX of its value XX
// (0x80 to 0xFF), the lone surrogates of the convention that Python calls "surrogateescape":
// `os.fsencode(json.loads(line)["input"])` gives back the name's bytes.
std::string jsonLine(const Json& value);

// A string as a JSON string, quotes and all, its bytes that are not UTF-8 escaped as above.
std::string jsonString(std::string_view text);

}  // namespace dgnconv
