/*
 * Works out a design's zoom pyramid by arithmetic alone. planPyramid() fixes the deepest level's
 * size, scale and origin, and the other functions derive levels, tiles and windows from that plan.
 * Level 0 is sized first and then doubled up, so shifting the deepest size back down never loses a
 * remainder.
 */
#include "tools/dgnconv/catalogue/pyramid.h"

#include <algorithm>
#include <cmath>

namespace dgnconv::catalogue {

PyramidPlan planPyramid(const std::array<double, 4>& extents, double detailScale,
                        const PyramidLimits& limits)
{
    PyramidPlan plan;
    // Integer division makes an odd size even: 257 becomes 256, and anything below 4 becomes 2.
    plan.tileSize = std::max(limits.tileSize / 2 * 2, 2);
    const double centreX = (extents[0] + extents[2]) / 2;
    const double centreY = (extents[1] + extents[3]) / 2;
    const double larger = std::max(extents[2] - extents[0], extents[3] - extents[1]);
    // The margin also keeps both spans above zero for a single point, so the division by the
    // longer side is defined.
    const double margin = larger > 0 ? larger / 64 : 1;
    const double spanX = extents[2] - extents[0] + 2 * margin;
    const double spanY = extents[3] - extents[1] + 2 * margin;
    const double longer = std::max(spanX, spanY);

    // The deepest level's longer side: the detail's, between one tile and the limit.
    const double limit = std::max(limits.largestSide, plan.tileSize);
    double side = detailScale > 0 && std::isfinite(detailScale) ? longer * detailScale : 0;
    side = std::clamp(side, static_cast<double>(plan.tileSize), limit);

    // Halvings from the deepest level down to one that fits a tile.
    int32_t halvings = 0;
    // With a longer side of 1000 units, a detail scale of 2 and tiles of 256, side is 2000. Three
    // halvings give 250, which fits, so there are 4 levels; firstScale is 2000 / 8000 = 0.25, and
    // 250 pixels doubled three times make 2000 again.
    while (side / std::ldexp(1.0, halvings) > plan.tileSize && halvings < 24)
        ++halvings;
    plan.levels = halvings + 1;
    const double firstScale = side / std::ldexp(longer, halvings);
    const auto firstSide = [&](double span) {
        // The 1e-9 stops a rounding error just above a whole number from adding a pixel.
        return std::clamp(static_cast<int32_t>(std::ceil(span * firstScale - 1e-9)), 2, plan.tileSize);
    };
    plan.width = firstSide(spanX) << halvings;
    plan.height = firstSide(spanY) << halvings;
    plan.scale = firstScale * std::ldexp(1.0, halvings);
    plan.originX = centreX - plan.width / plan.scale / 2;
    plan.originY = centreY + plan.height / plan.scale / 2;
    return plan;
}

int32_t levelWidth(const PyramidPlan& plan, int32_t level)
{
    return plan.width >> (plan.levels - 1 - level);
}

int32_t levelHeight(const PyramidPlan& plan, int32_t level)
{
    return plan.height >> (plan.levels - 1 - level);
}

int32_t columns(const PyramidPlan& plan, int32_t level)
{
    // Rounds up, so a partly filled last column counts: 600 pixels in tiles of 256 make 3.
    return (levelWidth(plan, level) + plan.tileSize - 1) / plan.tileSize;
}

int32_t rows(const PyramidPlan& plan, int32_t level)
{
    return (levelHeight(plan, level) + plan.tileSize - 1) / plan.tileSize;
}

Tile tileAt(const PyramidPlan& plan, int32_t level, int32_t column, int32_t row)
{
    const double scale = std::ldexp(plan.scale, level - (plan.levels - 1));
    const int32_t left = column * plan.tileSize;
    const int32_t top = row * plan.tileSize;
    const int32_t right = std::min(left + plan.tileSize, levelWidth(plan, level));
    const int32_t bottom = std::min(top + plan.tileSize, levelHeight(plan, level));
    Tile tile;
    tile.width = right - left;
    tile.height = bottom - top;
    // Pixel rows count downwards and design units upwards, so the tile's bottom edge gives minY.
    tile.window = {plan.originX + left / scale, plan.originY - bottom / scale,
                   plan.originX + right / scale, plan.originY - top / scale};
    return tile;
}

int64_t tileCount(const PyramidPlan& plan)
{
    int64_t count = 0;
    for (int32_t level = 0; level < plan.levels; ++level)
        count += int64_t{columns(plan, level)} * rows(plan, level);
    return count;
}

}  // namespace dgnconv::catalogue
