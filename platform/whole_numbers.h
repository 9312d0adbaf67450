// Whole numbers from doubles without the C library: on a 32-bit x86 build floor() and ceil()
// are calls that switch the x87 control word back and forth, which costs more than the work
// around them. These round with SSE2 conversions instead, for values within the range of an
// int (coordinates of pixels and rows); larger or non-finite values go to the C library.
#pragma once

#include <climits>
#include <cmath>

namespace whole {

inline double floor(double v)
{
    if (!(v > INT_MIN && v < INT_MAX))
        return std::floor(v);
    const double whole = static_cast<double>(static_cast<int>(v));  // towards zero
    return whole > v ? whole - 1 : whole;
}

inline double ceil(double v)
{
    if (!(v > INT_MIN && v < INT_MAX))
        return std::ceil(v);
    const double whole = static_cast<double>(static_cast<int>(v));
    return whole < v ? whole + 1 : whole;
}

// floor() as an int; `v` must lie within the range of an int.
inline int floorToInt(double v)
{
    const int whole = static_cast<int>(v);
    return whole > v ? whole - 1 : whole;
}

inline int ceilToInt(double v)
{
    const int whole = static_cast<int>(v);
    return whole < v ? whole + 1 : whole;
}

// The nearest whole number, halves upwards, as an int; `v` + 0.5 must lie within an int.
inline int roundHalfUp(double v) { return floorToInt(v + 0.5); }

}  // namespace whole
