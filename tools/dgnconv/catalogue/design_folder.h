// One design of a catalogue made into its folder: the tiles of its deep-zoom pyramid painted by
// the toolkit, one window a tile, from a single reading of the design; its page; its data for
// the page (data.js); and its card and texts for the index (card.json, texts.json).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "toolkit/host/module.h"
#include "tools/dgnconv/catalogue/pyramid.h"
#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/design/report.h"
#include "tools/dgnconv/files/temporary_output.h"

namespace dgnconv::catalogue {

// What shapes every design's pictures; a change to any of it remakes every design.
struct DesignSettings {
    PyramidLimits limits;
    std::optional<uint32_t> background;  // 0x00BBGGRR; none for the module's black
    bool storedColours = false;           // as stored even on a light background
    int pngLevel = 6;
};

// A design's place in the catalogue.
struct DesignEntry {
    std::string id;              // its folder's name under designs/
    std::filesystem::path path;  // as given
};

// The card that the index shows for a design: {"id", "path", "name", "folder", then either
// "ok": true, "design", "dimensions" (2 or 3), "units" (when the header holds them), "frame"
// {"units": "master" or "design", "label", "designPerUnit", "origin"}, "extents" in the
// frame's units and "designExtents" (both null when empty), "objects" {kind: count},
// "designLevels" [[level, objects], ...] (the design's levels in use, in order), "texts",
// "levels" (the pyramid's zoom levels), "tiles" (kept), "blankTiles" (left out as empty) and "thumbnail" [width, height]
// (null when empty), or "ok": false, "error" in words and the "code".
Json cardOf(const DesignEntry& entry);  // the common part
Json failedCard(const DesignEntry& entry, const Failure& failure);

// Makes `folder` (which must not exist) into the design's folder, each temporary file told to
// `announce`, and its card into `card`; nothing on success, else the failure. Runs in a
// worker.
std::optional<Failure> makeDesignFolder(const dgnhost::Module& module, const DesignEntry& entry,
                                        const std::filesystem::path& folder,
                                        const DesignSettings& settings,
                                        const TemporaryHook& announce, Json& card);

}  // namespace dgnconv::catalogue
