// How a design file is framed into elements: each begins with two 16-bit little-endian words,
// its type and level, then the words that follow the second word. The module's reader frames
// a file by these rules, and dgnconv tells where a damaged file breaks off by the same.
#pragma once

#include <cstdint>

// Bytes of an element's two header words.
#define DGN_FRAME_HEADER_SIZE 4

// The first word of the end-of-design marker: all seven type bits set (type 127), whatever its
// level and deleted bits. The marker is that one word; no words to follow come after it.
inline bool dgnIsEndMarker(uint16_t firstWord)
{
    return (firstWord & 0x7f00) == 0x7f00;
}

// The bytes an element takes, from its second word (the words to follow): 4 to 131074.
inline int32_t dgnElementLength(uint16_t wordsToFollow)
{
    return static_cast<int32_t>(wordsToFollow) * 2 + DGN_FRAME_HEADER_SIZE;
}

// Whether the design ends with the element whose header words these are: at the end-of-design
// marker, or after an element with no words to follow (which is read, and dispatched, first).
// `wordsToFollow` is not looked at for the marker.
inline bool dgnEndsDesign(uint16_t firstWord, uint16_t wordsToFollow)
{
    return dgnIsEndMarker(firstWord) || wordsToFollow == 0;
}
