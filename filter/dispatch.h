// The element dispatch: the element in the reader's buffer to the translator its type names.
#pragma once

#include <cstdint>

#include "dgn/state.h"

// A graphic element (lines, vertex lists, ellipses, arcs, texts, shared-cell placements) to its
// translator; any other type is skipped. `depth` counts the placements being drawn around it.
int32_t dgnDispatchGraphic(ConversionState* state, uint16_t firstWord, int32_t depth);

// Draws the placement in the reader's buffer: the elements of the definition it names, moved,
// scaled and turned by it. A placement whose definition is missing or not usable, one nested
// deeper than a few levels, and one of a definition it is already drawing draw nothing.
int32_t dgnPlaceSharedCell(ConversionState* state, int32_t depth);
