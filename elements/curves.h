// Curve elements (type 11): a smooth curve through the stored vertices but the first two and
// the last two, which only give the slopes at its ends.
#pragma once

#include <cstdint>

struct ConversionState;

// The fewest vertices of a curve that passes through two of them.
#define DGN_CURVE_VERTICES_LEAST 6

// Fills the state's point buffer with the curve through the `count` vertices (already
// converted to host integers) at `vertices`, `stride` bytes apart, and gives the number of
// points in `pointCount`. FLT_SUCCESS or FLT_ERR_NO_MEMORY.
int32_t dgnCurvePoints(ConversionState* state, const uint8_t* vertices, int32_t count,
                       int32_t stride, bool is3d, int32_t* pointCount);
