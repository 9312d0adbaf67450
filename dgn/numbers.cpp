#include "dgn/numbers.h"

#include <cmath>

#include "dgn/bytes.h"

double dgnVaxToDouble(uint32_t firstBytes)
{
    const uint32_t word0 = firstBytes & 0xffff;
    const uint32_t word1 = firstBytes >> 16;
    const bool negative = (word0 & 0x8000) != 0;
    const int exponent = static_cast<int>((word0 >> 7) & 0xff);
    const uint32_t fraction = ((word0 & 0x7f) << 16) | word1;
    if (exponent == 0 && fraction == 0)
        return 0.0;
    // (1 + fraction / 2^23) x 2^(exponent - 129): the 24-bit significand with its hidden bit,
    // scaled by a power of two. Both steps are exact in double precision.
    const double significand = static_cast<double>(fraction | 0x800000u);
    const double magnitude = std::ldexp(significand, exponent - 129 - 23);
    return negative ? -magnitude : magnitude;
}

void dgnVaxPairToDouble(uint8_t* values)
{
    const double first = dgnVaxToDouble(dgnGetU32(values));
    const double second = dgnVaxToDouble(dgnGetU32(values + 8));
    dgnPutDouble(values, first);
    dgnPutDouble(values + 8, second);
}
