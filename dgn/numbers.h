// The design file's number encodings: 32-bit integers stored high word first, and VAX
// D-floats. The element translators convert their fields in place in the element buffer.
#pragma once

#include <cstdint>

// Exchanges the 16-bit halves of two (a 2D point) or three (a 3D point) consecutive 32-bit
// values in place, turning them into host integers.
void dgnSwapWords2(uint8_t* values);
void dgnSwapWords3(uint8_t* values);

// Reads one 32-bit integer stored high word first, without writing it back.
int32_t dgnGetSwapped32(const uint8_t* at);

// The value of a D-float from its first four bytes, taken as one little-endian 32-bit number.
// The result is exact; no input gives an infinity or a NaN.
double dgnVaxToDouble(uint32_t firstBytes);

// Converts two consecutive D-floats (16 bytes) in place into two little-endian doubles.
void dgnVaxPairToDouble(uint8_t* values);
