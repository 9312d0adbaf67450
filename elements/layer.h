// The single layer "0" that every object of a conversion goes to, and the point buffer that
// the translators of vertex lists share.
#pragma once

#include <cstdint>

struct ConversionState;

// Makes sure the layer exists and is active: the first call of a run adds it and makes it
// active, later calls do nothing. Returns FLT_SUCCESS or the failing kernel call's code.
int32_t dgnEnsureLayer(ConversionState* state);

// Makes the point buffer hold at least `count` points. A buffer too small is replaced by one of
// exactly `count` points; its contents are dropped. FLT_SUCCESS or FLT_ERR_NO_MEMORY.
int32_t dgnEnsurePoints(ConversionState* state, int32_t count);
