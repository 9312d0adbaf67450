// The design file's real numbers: VAX D-floats, eight bytes as four little-endian 16-bit
// words. One decoder for the module's elements and dgnconv's reading of the header, so that
// both read a number alike.
#pragma once

#include <cmath>
#include <cstdint>

// The value of the D-float in the eight bytes at `at`: its sign, its exponent and all 55 bits
// of its fraction, rounded to the nearest double (exact for up to 53 significant bits). An
// exponent of 0 gives 0.0 only with a zero fraction; with any other it is the value its bits
// spell, (1 + fraction) x 2^-129 (a "dirty zero", below any design unit). No input gives an
// infinity or a NaN.
inline double dgnVaxToDouble(const uint8_t* at)
{
    const auto word = [at](int i) { return static_cast<uint32_t>(at[2 * i] | at[2 * i + 1] << 8); };
    // Sign, 8 exponent bits and the top 7 fraction bits first, then the fraction's other 48
    // bits from the most significant down.
    const uint32_t word0 = word(0);
    const bool negative = (word0 & 0x8000) != 0;
    const int exponent = static_cast<int>((word0 >> 7) & 0xff);
    const uint64_t fraction = (static_cast<uint64_t>(word0 & 0x7f) << 48) |
                              (static_cast<uint64_t>(word(1)) << 32) |
                              (static_cast<uint64_t>(word(2)) << 16) | word(3);
    if (exponent == 0 && fraction == 0)
        return 0.0;
    // (1 + fraction / 2^55) x 2^(exponent - 129): the 56-bit significand with its hidden bit,
    // rounded once to a double, then scaled exactly by a power of two.
    const double significand = static_cast<double>(fraction | (uint64_t{1} << 55));
    const double magnitude = std::ldexp(significand, exponent - 129 - 55);
    return negative ? -magnitude : magnitude;
}
