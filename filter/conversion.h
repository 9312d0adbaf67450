// The conversion run: the elements of a design file, in file order, through the element
// reader to their translators, into the state's drawing. It sits above the translators, which
// know only the state and the element in the reader's buffer.
#pragma once

#include <cstdint>

#include "dgn/state.h"

// Runs one conversion of the design in `file` into the state's drawing.
int32_t dgnConvert(ConversionState* state, int32_t file);
