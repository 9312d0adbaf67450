// Stored points: the integer points of lines, vertex lists and texts (two 32-bit integers, three
// in 3D, each high word first), converted in place and read back; and the point buffer that the
// translators of vertex lists hand to the kernel.
#pragma once

#include <cstdint>

#include "kernels/vector_kernel.h"

struct ConversionState;

// Converts the stored point at `at` in place into host integers. Each point is converted once.
void dgnConvertPoint(uint8_t* at, bool is3d);

// The point at `at` once converted, as doubles; z is 0.0 in 2D.
void dgnGetPoint(const uint8_t* at, bool is3d, VectorPoint* point);

// Makes the point buffer hold at least `count` points. A buffer too small is replaced by one of
// exactly `count` points; its contents are dropped. FLT_SUCCESS or FLT_ERR_NO_MEMORY.
int32_t dgnEnsurePoints(ConversionState* state, int32_t count);
