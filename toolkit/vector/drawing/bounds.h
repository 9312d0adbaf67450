// An axis-aligned box in design units: what one object covers, or a whole drawing.
#pragma once

#include <algorithm>

namespace vk {

struct Bounds {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;

    void include(double x, double y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    void include(const Bounds& other)
    {
        include(other.minX, other.minY);
        include(other.maxX, other.maxY);
    }
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};
}  // namespace vk
