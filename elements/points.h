// Stored points: the integer points of lines, vertex lists and texts (two 32-bit integers, three
// in 3D, each high word first), converted in place and read back; and the point buffer that the
// translators of vertex lists hand to the kernel.
#pragma once

#include <cstdint>

#include "dgn/bytes.h"
#include "dgn/numbers.h"
#include "kernels/vector_kernel.h"

struct ConversionState;

// Converts the stored point at `at` in place into host integers. Each point is converted once.
// Inline, as the next one, so that a translator's loop over its vertices makes no call.
inline void dgnConvertPoint(uint8_t* at, bool is3d)
{
    if (is3d)
        dgnSwapWords3(at);
    else
        dgnSwapWords2(at);
}

// The point at `at` once converted, as doubles; z is 0.0 in 2D.
inline void dgnGetPoint(const uint8_t* at, bool is3d, VectorPoint* point)
{
    point->x = dgnGetI32(at);
    point->y = dgnGetI32(at + 4);
    point->z = is3d ? dgnGetI32(at + 8) : 0.0;
}

// The whole number nearest to `value` (halves to even), for |value| below 2^51: adding and
// taking away 1.5 x 2^52 in double arithmetic (every build does it in SSE registers, never
// in the x87 extended form) leaves no bits below the units. Far cheaper on i386 than the C
// library's rounding, which saves and restores the floating-point environment each call.
// Points that translators compute (curves, elliptical arcs) are taken to the nearest design
// unit, the file's own resolution, so that the drawing keeps them in its compact forms
// instead of as doubles, three to six times smaller.
inline double dgnNearestWhole(double value)
{
    const double shift = 6755399441055744.0;
    return (value + shift) - shift;
}

// Makes the point buffer hold at least `count` points. A buffer too small is replaced by one of
// exactly `count` points; its contents are dropped. FLT_SUCCESS or FLT_ERR_NO_MEMORY.
int32_t dgnEnsurePoints(ConversionState* state, int32_t count);
