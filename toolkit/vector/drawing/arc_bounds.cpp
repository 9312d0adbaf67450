// The bounds of the drawn part of a circular arc, shared by the drawing's extents and by
// painting's culling, so that a sliver of a vast circle counts only where it is drawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "toolkit/vector/drawing/drawing.h"

namespace vk {

namespace {

// True when `angle` lies on the arc from `start` through `sweep` degrees (either way round).
bool within(double angle, double start, double sweep)
{
    if (std::fabs(sweep) >= 360.0)
        return true;
    double from = std::fmod(sweep >= 0 ? angle - start : start - angle, 360.0);
    if (from < 0)
        from += 360.0;
    return from <= std::fabs(sweep);
}

}  // namespace

Bounds arcBounds(const VectorPoint& centre, double radius, double startAngle, double sweepAngle)
{
    double r = std::fabs(radius);
    if (!std::isfinite(startAngle) || !std::isfinite(sweepAngle))
        return Bounds{centre.x - r, centre.y - r, centre.x + r, centre.y + r};
    auto pointAt = [&](double degrees) {
        double a = degrees * std::numbers::pi / 180.0;
        return std::array{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
    };
    // Bounds::include lives with the drawing; this file stands alone for painting's tests.
    auto [x0, y0] = pointAt(startAngle);
    Bounds bounds{x0, y0, x0, y0};
    auto include = [&bounds](double x, double y) {
        bounds = Bounds{std::min(bounds.minX, x), std::min(bounds.minY, y),
                        std::max(bounds.maxX, x), std::max(bounds.maxY, y)};
    };
    if (sweepAngle == 0)
        return bounds;
    auto [x1, y1] = pointAt(startAngle + std::clamp(sweepAngle, -360.0, 360.0));
    include(x1, y1);
    // The circle's extreme points that the drawn part passes.
    const double extremes[4][3] = {{0, r, 0}, {90, 0, r}, {180, -r, 0}, {270, 0, -r}};
    for (const auto& [angle, dx, dy] : extremes) {
        if (within(angle, startAngle, sweepAngle))
            include(centre.x + dx, centre.y + dy);
    }
    return bounds;
}

}  // namespace vk
