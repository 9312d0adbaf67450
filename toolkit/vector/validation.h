// What the kernel accepts as a number in a record: finite and within a range that leaves room
// for the arithmetic of bounds, rotation and painting. Design coordinates of 32-bit files and
// every angle a design can hold lie far inside it.
#pragma once

#include <cmath>

#include "kernels/vector_kernel.h"

namespace vk {

inline constexpr double kLargestValue = 1.0e15;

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
