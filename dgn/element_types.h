// The element types the module reads, and the parts of an element's first word: bits 0-5 the
// level, bits 8-14 the type, bit 15 the deleted flag.
#pragma once

#include <cstdint>

#define DGN_TYPE_LINE 3
#define DGN_TYPE_LINE_STRING 4
#define DGN_TYPE_COLOUR_TABLE 5
#define DGN_TYPE_SHAPE 6
#define DGN_TYPE_CURVE 11
#define DGN_TYPE_COMPLEX_CHAIN 12
#define DGN_TYPE_COMPLEX_SHAPE 14
#define DGN_TYPE_ELLIPSE 15
#define DGN_TYPE_ARC 16
#define DGN_TYPE_TEXT 17
#define DGN_TYPE_BSPLINE_POLES 21
#define DGN_TYPE_SHARED_CELL_DEFINITION 34
#define DGN_TYPE_SHARED_CELL 35

// The colour table is the type 5 element on this level; on any other it is something else.
#define DGN_LEVEL_COLOUR_TABLE 1
// Levels are the six low bits of an element's first word: 0 to 63.
#define DGN_LEVEL_COUNT 64

inline int32_t dgnTypeOf(uint16_t firstWord)
{
    return (firstWord >> 8) & 0x7f;
}

inline int32_t dgnLevelOf(uint16_t firstWord)
{
    return firstWord & 0x3f;
}

inline bool dgnIsDeleted(uint16_t firstWord)
{
    return (firstWord & 0x8000) != 0;
}
