// The signature of a DGN version 7 design: the first word of the file, the type and level word
// of its first element (type 9, level 8), with the 3D bit set for a three-dimensional design.
// The module's reader and dgnconv's own look at a file both take it from here.
#pragma once

#include <cstdint>

#define DGN_SIGNATURE_2D 0x0908
#define DGN_SIGNATURE_3D 0x09C8

// The dimension of a design whose first element begins with `firstWord`: 2 or 3 for the two
// signatures, 0 for any other word.
inline int32_t dgnDimensionsOf(uint16_t firstWord)
{
    return firstWord == DGN_SIGNATURE_2D ? 2 : firstWord == DGN_SIGNATURE_3D ? 3 : 0;
}
