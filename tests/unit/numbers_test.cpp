// Decoding the design file's integers (high word first) and VAX D-floats.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dgn/bytes.h"
#include "dgn/numbers.h"
#include "tests/builder/dgn_builder.h"

namespace {

struct IntegerCase {
    uint8_t bytes[4];
    int32_t value;
};

const IntegerCase kIntegers[] = {
    {{0x01, 0x00, 0x02, 0x00}, 65538},
    {{0xFF, 0xFF, 0xFE, 0xFF}, -2},
    {{0x00, 0x00, 0x10, 0x27}, 10000},
    {{0xEE, 0x01, 0x80, 0x62}, 32400000},  // 90 degrees
    {{0x01, 0x00, 0x70, 0x11}, 70000},
    {{0x00, 0x80, 0x00, 0x00}, INT32_MIN},  // the sign comes from the high word only
    {{0x00, 0x00, 0x00, 0x80}, 0x8000},     // a low word's top bit is not a sign
};

// Every value of the table, in turn at each position of a two- and a three-value group; the
// byte after the group must stay as it was.
TEST(Numbers, SwapWordsTurnsEachValueIntoAHostInteger)
{
    const size_t n = std::size(kIntegers);
    for (int width : {2, 3}) {
        for (size_t first = 0; first < n; ++first) {
            std::vector<uint8_t> bytes(4 * width + 1, 0x5A);
            for (int i = 0; i < width; ++i)
                std::memcpy(&bytes[4 * i], kIntegers[(first + i) % n].bytes, 4);
            if (width == 2)
                dgnSwapWords2(bytes.data());
            else
                dgnSwapWords3(bytes.data());
            for (int i = 0; i < width; ++i)
                EXPECT_EQ(dgnGetI32(&bytes[4 * i]), kIntegers[(first + i) % n].value)
                    << "width " << width << ", value " << (first + i) % n;
            EXPECT_EQ(bytes.back(), 0x5A) << "width " << width;
        }
    }
}

TEST(Numbers, SwappedReadLeavesTheBytesAlone)
{
    for (const IntegerCase& c : kIntegers) {
        uint8_t bytes[4];
        std::memcpy(bytes, c.bytes, 4);
        EXPECT_EQ(dgnGetSwapped32(bytes), c.value);
        EXPECT_EQ(std::memcmp(bytes, c.bytes, 4), 0);
    }
}

struct FloatCase {
    uint8_t bytes[8];
    double value;
};

const FloatCase kFloats[] = {
    {{0x80, 0x40}, 1.0},
    {{0x00, 0x40}, 0.5},
    {{0x40, 0x41}, 3.0},
    {{0xC8, 0x43}, 100.0},
    {{0x00, 0xC1}, -2.0},
    {{0x00, 0x00}, 0.0},
    {{0x00, 0x80}, 0.0},  // a "negative zero" is +0.0
    // The smallest exponent with a non-zero fraction is not zero.
    {{0x01, 0x00}, std::ldexp(1.0 + std::ldexp(1.0, -7), -129)},
    // The lowest fraction bit that a double holds: 2^-52 (the bit 3 of the last word).
    {{0x80, 0x40, 0, 0, 0, 0, 0x08, 0x00}, 1.0 + std::ldexp(1.0, -52)},
    // The three lowest fraction bits lie below a double's: half way rounds to even, more rounds up.
    {{0x80, 0x40, 0, 0, 0, 0, 0x04, 0x00}, 1.0},
    {{0x80, 0x40, 0, 0, 0, 0, 0x0C, 0x00}, 1.0 + std::ldexp(1.0, -51)},
    {{0x80, 0x40, 0, 0, 0, 0, 0x05, 0x00}, 1.0 + std::ldexp(1.0, -52)},
    // Near a global origin of 2^31: 2^32 - 1 needs 32 significant bits, 2^31 - 0.5 as many.
    {{0x7F, 0x50, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00}, 4294967295.0},
    {{0xFF, 0x4F, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00}, 2147483647.5},
    // The largest value: all 55 fraction bits, rounded up to the next power of two.
    {{0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::ldexp(1.0, 127)},
    // All 24 significant bits of the first half: 1 + (2^23 - 1) / 2^23, times 2^0.
    {{0xFF, 0x40, 0xFF, 0xFF}, 2.0 - std::ldexp(1.0, -23)},
};

TEST(Numbers, DFloatDecodesAllItsBitsExactly)
{
    for (const FloatCase& c : kFloats) {
        const double value = dgnVaxToDouble(c.bytes);
        EXPECT_EQ(value, c.value) << std::hexfloat << c.value;
        if (c.value == 0) {
            EXPECT_FALSE(std::signbit(value)) << "a zero D-float is +0.0";
        }
    }
}

// The pair conversion writes two little-endian doubles over the two D-floats, and nothing
// beyond them.
TEST(Numbers, PairConversionReplacesBothInPlace)
{
    const size_t n = std::size(kFloats);
    for (size_t first = 0; first < n; ++first) {
        const FloatCase& a = kFloats[first];
        const FloatCase& b = kFloats[(first + 3) % n];
        uint8_t bytes[17];
        std::memcpy(bytes, a.bytes, 8);
        std::memcpy(bytes + 8, b.bytes, 8);
        bytes[16] = 0x5A;
        dgnVaxPairToDouble(bytes);
        EXPECT_EQ(dgnGetDouble(bytes), a.value) << first;
        EXPECT_EQ(dgnGetDouble(bytes + 8), b.value) << first;
        EXPECT_EQ(bytes[16], 0x5A);
    }
}

// Against the builder's encoder, an independent implementation: doubles of every significand
// over the whole exponent range come back unchanged.
TEST(Numbers, DFloatRoundTripsThroughTheEncoder)
{
    const double significands[] = {1.0, 1.5, 1.0 + std::ldexp(1.0, -23), 1.0 + std::ldexp(1.0, -52),
                                   1.75, 2.0 - std::ldexp(1.0, -52), 1.2345678901234567};
    for (int exponent = -128; exponent <= 126; exponent += 7) {
        for (double significand : significands) {
            for (double sign : {1.0, -1.0}) {
                const double value = sign * std::ldexp(significand, exponent);
                const auto bytes = dgnbuild::dfloatBytes(value);
                EXPECT_EQ(dgnVaxToDouble(bytes.data()), value) << std::hexfloat << value;
            }
        }
    }
}

// Every sign, exponent and top fraction word, with the lowest and the highest second word.
TEST(Numbers, NoDFloatIsInfiniteOrNaN)
{
    int bad = 0;
    for (uint32_t word0 = 0; word0 <= 0xFFFF; ++word0)
        for (uint8_t rest : {0x00, 0xFF}) {
            uint8_t bytes[8] = {static_cast<uint8_t>(word0), static_cast<uint8_t>(word0 >> 8),
                                rest, rest, rest, rest, rest, rest};
            bad += !std::isfinite(dgnVaxToDouble(bytes));
        }
    EXPECT_EQ(bad, 0);
}

}  // namespace
