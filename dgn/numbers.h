// The design file's number encodings: 32-bit integers stored high word first, and VAX
// D-floats. The element translators convert their fields in place in the element buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "dgn/bytes.h"
#include "format/d_float.h"

// A 32-bit value with its 16-bit halves exchanged.
inline uint32_t dgnSwapHalves(uint32_t value)
{
    return (value << 16) | (value >> 16);
}

// Exchanges the two 16-bit halves of the four bytes at `at`: bytes 0 1 2 3 become 2 3 0 1.
// Turning the four bytes taken as one host number by 16 bits does exactly that in either byte
// order, in one load and one store.
inline void dgnSwapHalvesAt(uint8_t* at)
{
    uint32_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    bytes = dgnSwapHalves(bytes);
    std::memcpy(at, &bytes, sizeof bytes);
}

// Exchanges the 16-bit halves of two (a 2D point) or three (a 3D point) consecutive 32-bit
// values in place, turning them into host integers. Inline: every stored point goes through
// one of them.
inline void dgnSwapWords2(uint8_t* values)
{
    dgnSwapHalvesAt(values);
    dgnSwapHalvesAt(values + 4);
}

inline void dgnSwapWords3(uint8_t* values)
{
    dgnSwapWords2(values);
    dgnSwapHalvesAt(values + 8);
}

// Reads one 32-bit integer stored high word first, without writing it back.
inline int32_t dgnGetSwapped32(const uint8_t* at)
{
    return static_cast<int32_t>(dgnSwapHalves(dgnGetU32(at)));
}

// Converts two consecutive D-floats (16 bytes) in place into two little-endian doubles.
void dgnVaxPairToDouble(uint8_t* values);
