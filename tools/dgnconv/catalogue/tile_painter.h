// The tiles of a design's pyramid, painted by the toolkit from one reading of the design: each
// tile framed to exactly its window and written as a PNG. A tile that comes out the same as an
// empty one (background only) is not kept: the page shows tiles/blank.png in its place, so
// that the empty parts of a sparse design take neither files nor painting on the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/dgnconv/catalogue/pyramid.h"
#include "tools/dgnconv/design/conversion.h"
#include "tools/dgnconv/base/failure.h"

namespace dgnconv::catalogue {

// The file of tile `column`, `row` of `level` in a design's folder:
// "tiles/LEVEL/COLUMN_ROW.png".
std::string tilePath(int32_t level, int32_t column, int32_t row);

// The window that makes the toolkit paint exactly the tile: it fits a window's edges onto the
// centres of the outer pixels, where the tile's window reaches to their outer edges, so the
// window goes in half a pixel each side.
std::array<double, 4> paintedWindow(const Tile& tile);

// Which tiles of each level were left out as empty, as runs over the tiles in row order:
// [first, count, first, count, ...] a level.
using BlankRuns = std::vector<std::vector<int64_t>>;

struct PaintedTiles {
    int64_t kept = 0;
    int64_t blank = 0;
    BlankRuns blankRuns;
};

// Paints every tile of `plan` into `folder` (tiles/, with tiles/blank.png) through
// `conversion`, which must have examined the design. Level 0, the thumbnail, is always kept.
// The painted tiles, or the failure.
std::optional<Failure> paintTiles(FileConversion& conversion, const PyramidPlan& plan,
                                  const std::filesystem::path& folder, PictureOptions picture,
                                  PaintedTiles& painted);

}  // namespace dgnconv::catalogue
