#include "dgn/numbers.h"

#include <cmath>

#include "dgn/bytes.h"

double dgnVaxToDouble(const uint8_t* at)
{
    // Four 16-bit words, each little-endian: sign, 8 exponent bits and the top 7 fraction
    // bits first, then the fraction's other 48 bits from the most significant down.
    const uint32_t word0 = dgnGetU16(at);
    const bool negative = (word0 & 0x8000) != 0;
    const int exponent = static_cast<int>((word0 >> 7) & 0xff);
    const uint64_t fraction = (static_cast<uint64_t>(word0 & 0x7f) << 48) |
                              (static_cast<uint64_t>(dgnGetU16(at + 2)) << 32) |
                              (static_cast<uint64_t>(dgnGetU16(at + 4)) << 16) | dgnGetU16(at + 6);
    if (exponent == 0 && fraction == 0)
        return 0.0;
    // (1 + fraction / 2^55) x 2^(exponent - 129): the 56-bit significand with its hidden bit,
    // rounded once to a double, then scaled exactly by a power of two.
    const double significand = static_cast<double>(fraction | (uint64_t{1} << 55));
    const double magnitude = std::ldexp(significand, exponent - 129 - 55);
    return negative ? -magnitude : magnitude;
}

void dgnVaxPairToDouble(uint8_t* values)
{
    const double first = dgnVaxToDouble(values);
    const double second = dgnVaxToDouble(values + 8);
    dgnPutDouble(values, first);
    dgnPutDouble(values + 8, second);
}
