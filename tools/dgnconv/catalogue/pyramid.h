// The deep-zoom pyramid of one design: square tiles at a row of zoom levels, each level twice
// the size of the one before it. Level 0 fits one tile (it is the design's thumbnail); the
// deepest level is where the design's finest detail shows, or the size limit. Every level's
// size is a whole number of pixels, so a tile covers exactly the part of the design that the
// viewer places it over, and its window in design units follows from its pixels alone. Tiles
// are at least 2 pixels each way (the tile size is even, level 0 at least 2 x 2).
#pragma once

#include <array>
#include <cstdint>

namespace dgnconv::catalogue {

struct PyramidPlan {
    int32_t tileSize = 256;
    int32_t levels = 1;        // levels 0 to levels - 1
    int32_t width = 1;         // the deepest level's size in pixels
    int32_t height = 1;
    double originX = 0;        // the design point at the top-left corner of every level
    double originY = 0;
    double scale = 1;          // pixels per design unit at the deepest level
};

struct PyramidLimits {
    int32_t tileSize = 256;       // even (an odd size is taken one smaller)
    int32_t largestSide = 8192;   // the deepest level's longer side at most (at least a tile)
};

// The pyramid that shows the extents (minX, minY, maxX, maxY in design units, with a margin
// of 1/64 of the larger side around them; a single point gets one design unit) at
// `detailScale` pixels per design unit at its deepest level, within the limits.
PyramidPlan planPyramid(const std::array<double, 4>& extents, double detailScale,
                        const PyramidLimits& limits);

// A level's size in pixels.
int32_t levelWidth(const PyramidPlan& plan, int32_t level);
int32_t levelHeight(const PyramidPlan& plan, int32_t level);
// Tiles across and down a level.
int32_t columns(const PyramidPlan& plan, int32_t level);
int32_t rows(const PyramidPlan& plan, int32_t level);

struct Tile {
    int32_t width = 0;   // pixels: the tile size, less at the right and bottom edges
    int32_t height = 0;
    // minX, minY, maxX, maxY in design units: the outer edges of the tile's outer pixels.
    std::array<double, 4> window{};
};

// Tile `column`, `row` of `level` (0, 0 the top-left).
Tile tileAt(const PyramidPlan& plan, int32_t level, int32_t column, int32_t row);

// Every tile of the pyramid.
int64_t tileCount(const PyramidPlan& plan);

}  // namespace dgnconv::catalogue
