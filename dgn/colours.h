// The design's colour table, and the pens and brushes made from an element's symbology.
#pragma once

#include <cstdint>

#include "kernels/vector_kernel.h"

struct ConversionState;

// 256 entries of blue, green, red and a zero byte, one for each colour index. Entry 255 is
// also the design's background.
struct ColourTable {
    uint8_t entries[256][4];
};
static_assert(sizeof(ColourTable) == 1024);

extern const ColourTable dgnDefaultColours;

// Replaces the run's table with the colour-table element in the reader's buffer.
int32_t dgnLoadColourTable(ConversionState* state);

// The 0x00BBGGRR colour of a colour index 0 to 255; any other index reads as 1.
uint32_t dgnColourOf(const ConversionState* state, int32_t index);

void dgnMakePen(const ConversionState* state, uint16_t symbology, VectorPen* pen);

// The brush of the element in the state's reader: solid in the colour of its shape-fill
// linkage when it carries one, hollow otherwise (the hole bit of an area plays no part).
void dgnMakeBrush(const ConversionState* state, VectorBrush* brush);
