// What the kernel accepts as a number in a record: finite and within a range that leaves room
// for the arithmetic of bounds, rotation and painting. Every value a design can hold lies far
// inside it: 32-bit coordinates, text sizes of 6 times a 32-bit multiplier, and D-floats up
// to about 1.7e38, so that no element of a real file is refused for its size.
#pragma once

#include <cmath>

#include "kernels/vector_kernel.h"

namespace vk {

inline constexpr double kLargestValue = 1.0e100;

inline bool usable(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kLargestValue;
}

inline bool usable(const VectorPoint& point)
{
    return usable(point.x) && usable(point.y) && usable(point.z);
}

inline bool usable(const VectorRotation& rotation)
{
    return usable(rotation.angles[0]) && usable(rotation.angles[1]) && usable(rotation.angles[2]);
}

}  // namespace vk
