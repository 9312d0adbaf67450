// What a conversion leaves out of the drawing, told to the drawing for a host that asks: the
// kernel's optional warning operation (kernels/warnings.h), found once for each conversion.
#pragma once

#include <cstdint>

#include "kernels/warnings.h"

struct ConversionState;

// The kernel's warning operation, or null when the kernel has none.
VkAddWarning dgnFindAddWarning();

// Tells the drawing: `count` of what `words` name were left out, the first at byte `offset` of
// the file (-1: no place). Nothing happens when the kernel has no warning operation, and a
// warning the kernel does not take is no failure of the conversion.
void dgnWarn(ConversionState* state, const char* kind, int32_t count, int32_t offset,
             const char* words);
