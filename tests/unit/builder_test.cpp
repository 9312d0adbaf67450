// The builder's encodings, checked against byte examples of the format, and its element framing.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "dgn/bytes.h"
#include "tests/builder/dgn_builder.h"

using namespace dgnbuild;

namespace {

using Four = std::array<uint8_t, 4>;

TEST(BuilderEncodings, Int32IsTwoWordsHighWordFirst)
{
    // Within each word the low byte comes first. 65538 is 1 * 65536 + 2, so the words are 1 and 2
    // and the bytes 01 00 02 00.
    const struct {
        int32_t value;
        Four bytes;
    } cases[] = {
        {65538, {0x01, 0x00, 0x02, 0x00}},
        {-2, {0xFF, 0xFF, 0xFE, 0xFF}},
        {10000, {0x00, 0x00, 0x10, 0x27}},
        {32400000, {0xEE, 0x01, 0x80, 0x62}},  // 90 degrees
        {70000, {0x01, 0x00, 0x70, 0x11}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int32Bytes(c.value), c.bytes) << c.value;
    // A degree is 360000 units: 90 * 360000 = 32400000.
    EXPECT_EQ(angleUnits(90), 32400000);
}

TEST(BuilderEncodings, DfloatMatchesTheFormatsExamples)
{
    // Only the first four bytes are compared. For 100.0 they form the word 0x43C8: its exponent
    // field is 135, so the power is 135 - 129 = 6, and its fraction is 0.5625, giving 1.5625 * 64
    // = 100.
    const struct {
        double value;
        Four first;
    } cases[] = {
        {1.0, {0x80, 0x40, 0x00, 0x00}}, {0.5, {0x00, 0x40, 0x00, 0x00}},
        {3.0, {0x40, 0x41, 0x00, 0x00}}, {100.0, {0xC8, 0x43, 0x00, 0x00}},
        {-2.0, {0x00, 0xC1, 0x00, 0x00}}, {0.0, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        const auto bytes = dfloatBytes(c.value);
        EXPECT_EQ((Four{bytes[0], bytes[1], bytes[2], bytes[3]}), c.first) << c.value;
    }
}

// The reading rule: s, e (bias 129) and 23 fraction bits from the first four bytes.
double decodeFirstFourBytes(const std::array<uint8_t, 8>& bytes)
{
    const uint16_t word0 = dgnGetU16(bytes.data());
    const uint16_t word1 = dgnGetU16(bytes.data() + 2);
    const int e = (word0 >> 7) & 0xFF;
    // The top 7 fraction bits share a word with the sign and exponent; the other 16 fill the
    // second word.
    const uint32_t m = (static_cast<uint32_t>(word0 & 0x7F) << 16) | word1;
    // Zero has no leading 1 to restore, so it needs its own case; without it, all-zero bytes would
    // decode as 2 to the power -129.
    if (e == 0 && m == 0)
        return 0.0;
    // The leading 1 is not stored, and 8388608 is 2 to the power 23, the span of the fraction. For
    // 3.0, e is 130 and m is 4194304: 1.5 * 2 = 3.
    const double value = std::ldexp(1.0 + m / 8388608.0, e - 129);
    return (word0 & 0x8000) ? -value : value;
}

TEST(BuilderEncodings, DfloatRoundTripsValuesOfTwentyFourBits)
{
    // The last two values sit at the ends of the exponent field: 2 to the power -128 has e = 1,
    // and 16777215 * 2 to the power 103 has e = 255 with every fraction bit set.
    const double values[] = {1.0, -1.0, 0.75, 123456.0, -16777215.0, 4400.5, 0.001953125,
                             std::ldexp(1.0, -128), std::ldexp(16777215.0, 103)};
    for (double value : values)
        EXPECT_EQ(decodeFirstFourBytes(dfloatBytes(value)), value) << value;
    // Bits past the 24th go to the last four bytes, which a four-byte reader ignores.
    const auto fine = dfloatBytes(1.0 + std::ldexp(1.0, -30));
    EXPECT_EQ(decodeFirstFourBytes(fine), 1.0);
    EXPECT_NE((Four{fine[4], fine[5], fine[6], fine[7]}), (Four{0, 0, 0, 0}));
    // The exponent field ends just below 2 to the power 127, about 1.7e38, so 1e39 must be refused
    // rather than wrapped; NaN has no encoding at all.
    EXPECT_THROW(dfloatBytes(1e39), std::invalid_argument);
    EXPECT_THROW(dfloatBytes(std::nan("")), std::invalid_argument);
}

TEST(BuilderElements, HeaderWordsCarryTypeLevelLengthAndSymbology)
{
    Builder file;
    Header header;
    header.level = 5;
    header.graphicGroup = 0x1234;
    header.properties = 0x8000;
    header.symbology = {.style = 1, .weight = 7, .colour = 3};
    header.range = {1, 2, 3, 4, 5, -6};
    file.line({70000, -5}, {1, 2}, header);
    const Bytes& b = file.bytes();
    ASSERT_EQ(b.size(), 52u);
    // Type 3 in the high byte, level 5 in the low one.
    EXPECT_EQ(dgnGetU16(&b[0]), 0x0305);
    // The length counts the 16-bit words after the first two: (52 - 4) / 2 = 24.
    EXPECT_EQ(dgnGetU16(&b[2]), 24);  // 52 bytes
    // The last of the six range values, which start at byte 4: 4 + 5 * 4 = 24.
    EXPECT_EQ((Four{b[24], b[25], b[26], b[27]}), int32Bytes(-6));
    EXPECT_EQ(dgnGetU16(&b[28]), 0x1234);
    // Without linkage the attribute index stays 0.
    EXPECT_EQ(dgnGetU16(&b[30]), 0);
    EXPECT_EQ(dgnGetU16(&b[32]), 0x8000);
    // Colour 3 fills the high byte; the low byte is weight 7 shifted left by 3, plus style 1: 0x38
    // + 1 = 0x39.
    EXPECT_EQ(dgnGetU16(&b[34]), 0x0339);
    EXPECT_EQ((Four{b[36], b[37], b[38], b[39]}), (Four{0x01, 0x00, 0x70, 0x11}));
    EXPECT_EQ((Four{b[40], b[41], b[42], b[43]}), (Four{0xFF, 0xFF, 0xFB, 0xFF}));

    Builder deleted;
    deleted.line({}, {}, {.deleted = true});
    // Deletion sets the top bit of the type word; the type, 3, and the default level, 1, stay
    // readable.
    EXPECT_EQ(dgnGetU16(&deleted.bytes()[0]), 0x8301);
}

TEST(BuilderElements, LayoutSizesIn2DAnd3D)
{
    // Coordinates account for the growth of lines: after 36 bytes of header, two points take 16
    // bytes in 2D and 24 in 3D. A line string adds a 2-byte count before its points. Text of 3
    // characters is padded to the size of 4, as elements are whole words.
    const struct {
        const char* what;
        void (*add)(Builder&);
        size_t bytes2d;
        size_t bytes3d;
    } cases[] = {
        {"line", [](Builder& b) { b.line({}, {}); }, 52, 60},
        {"line string of 3", [](Builder& b) { b.lineString({{}, {}, {}}); }, 62, 74},
        {"ellipse", [](Builder& b) { b.ellipse({}); }, 72, 92},
        {"arc", [](Builder& b) { b.arc({}); }, 80, 100},
        {"text of 4", [](Builder& b) { b.text({.characters = "abcd"}); }, 64, 80},
        {"text of 3 (pad byte)", [](Builder& b) { b.text({.characters = "abc"}); }, 64, 80},
        {"colour table", [](Builder& b) { b.colourTable({}); }, 806, 806},
    };
    for (const auto& c : cases) {
        Builder two(Dimension::Two), three(Dimension::Three);
        c.add(two);
        c.add(three);
        EXPECT_EQ(two.size(), c.bytes2d) << c.what;
        EXPECT_EQ(three.size(), c.bytes3d) << c.what;
        // The stored length must agree with the bytes really written: 24 * 2 + 4 = 52 for the 2D
        // line.
        EXPECT_EQ(dgnGetU16(&two.bytes()[2]) * 2u + 4, c.bytes2d) << c.what;
    }
}

TEST(BuilderElements, FieldOffsetsOfEveryLayout)
{
    Builder arc3d(Dimension::Three);
    arc3d.arc({.start = 16380000, .sweep = -1, .primary = 10, .secondary = 4,
               .centre = {1, 2, 3}});
    const Bytes& a = arc3d.bytes();
    EXPECT_EQ((Four{a[36], a[37], a[38], a[39]}), int32Bytes(16380000));
    // The sweep as sign and magnitude: -1 is the top bit and a magnitude of 1.
    EXPECT_EQ((Four{a[40], a[41], a[42], a[43]}), (Four{0x00, 0x80, 0x01, 0x00}));
    // The sign and the top exponent bits lie in the second byte of a floating-point field, as each
    // word is stored low byte first; hence the odd offsets here and below.
    EXPECT_EQ(a[45], 0x42);  // 10.0 = 0x4220
    EXPECT_EQ(a[77], 0x40);  // centre x 1.0 at 76
    EXPECT_EQ(a[93], 0x41);  // centre z 3.0 at 92 (0x4140)

    Builder ellipse2d;
    ellipse2d.ellipse({.primary = 1, .secondary = 0.5, .rotation = 7, .centre = {100, -2}});
    const Bytes& e = ellipse2d.bytes();
    // The two axes take 8 bytes each from byte 36, so the rotation falls at 52 and the centre at
    // 56 and 64.
    EXPECT_EQ((Four{e[52], e[53], e[54], e[55]}), int32Bytes(7));
    EXPECT_EQ((Four{e[56], e[57], e[58], e[59]}), (Four{0xC8, 0x43, 0, 0}));
    EXPECT_EQ((Four{e[64], e[65], e[66], e[67]}), (Four{0x00, 0xC1, 0, 0}));

    Builder text2d, text3d(Dimension::Three);
    const Text t{.font = 9, .justification = 14, .lengthMultiplier = 149,
                 .heightMultiplier = -149, .rotation = 180000, .origin = {5, 6, 7},
                 .characters = std::string("A\0B", 3)};
    text2d.text(t);
    text3d.text(t);
    const Bytes& t2 = text2d.bytes();
    EXPECT_EQ(t2[36], 9);
    EXPECT_EQ(t2[37], 14);
    EXPECT_EQ((Four{t2[46], t2[47], t2[48], t2[49]}), int32Bytes(180000));
    EXPECT_EQ((Four{t2[50], t2[51], t2[52], t2[53]}), int32Bytes(5));
    // The count is of characters without the padding: 3, though four bytes follow at 60. The zero
    // byte inside the text counts as a character.
    EXPECT_EQ(t2[58], 3);
    EXPECT_EQ((Bytes{t2[60], t2[61], t2[62], t2[63]}), (Bytes{'A', 0, 'B', 0}));
    const Bytes& t3 = text3d.bytes();
    // The third origin coordinate pushes the count to byte 74 and the characters to 76.
    EXPECT_EQ((Four{t3[70], t3[71], t3[72], t3[73]}), int32Bytes(7));
    EXPECT_EQ(t3[74], 3);
    EXPECT_EQ(t3[76], 'A');
}

TEST(BuilderElements, LinkageMakesTheAttributeIndexGiveTheCore)
{
    Builder file;
    file.line({}, {}, {.linkage = Bytes(8, 0xEE)});
    const Bytes& b = file.bytes();
    // The 52 bytes of the line and 8 of linkage.
    ASSERT_EQ(b.size(), 60u);
    EXPECT_EQ(dgnGetU16(&b[32]) & 0x0800, 0x0800);
    // The index counts words from byte 32, so it is 10 here: 10 * 2 + 32 = 52, where the linkage
    // begins.
    EXPECT_EQ(dgnGetI16(&b[30]) * 2 + 32, 52);
    EXPECT_EQ(b[59], 0xEE);

    Builder forced;
    // Values set in the header replace the computed ones, 0 and 24 for a plain line, so a test can
    // build an element whose header disagrees with its size.
    forced.line({}, {}, {.attributeIndex = 14, .wordsToFollow = 100});
    EXPECT_EQ(dgnGetI16(&forced.bytes()[30]), 14);
    EXPECT_EQ(dgnGetU16(&forced.bytes()[2]), 100);
}

TEST(BuilderElements, SignatureMarkersAndColourTable)
{
    Builder two(Dimension::Two), three(Dimension::Three);
    two.signature().zeroWords(kLine, 2).endOfDesign(0x7F00);
    three.signature();
    EXPECT_EQ((Bytes{two.bytes()[0], two.bytes()[1]}), (Bytes{0x08, 0x09}));
    EXPECT_EQ((Bytes{three.bytes()[0], three.bytes()[1]}), (Bytes{0xC8, 0x09}));
    // A signature of 36 bytes, an element header of two words and a single end word.
    ASSERT_EQ(two.size(), 36u + 4 + 2);
    // Type 3 at level 2, followed by a length of 0 words.
    EXPECT_EQ(dgnGetU16(&two.bytes()[36]), 0x0302);
    EXPECT_EQ(dgnGetU16(&two.bytes()[38]), 0);
    EXPECT_EQ(dgnGetU16(&two.bytes()[40]), 0x7F00);

    ColourTriplets colours{};
    colours[0] = {1, 2, 3};
    colours[5] = {10, 20, 30};
    colours[254] = {4, 5, 6};
    colours[kBackgroundColour] = {7, 8, 9};
    Builder table;
    table.colourTable(colours);
    const Bytes& t = table.bytes();
    EXPECT_EQ(dgnGetU16(&t[0]), 0x0501);
    // Colour 255 (the background) first, then colours 0 to 254.
    EXPECT_EQ((Bytes{t[38], t[39], t[40]}), (Bytes{7, 8, 9}));
    EXPECT_EQ((Bytes{t[41], t[42], t[43]}), (Bytes{1, 2, 3}));
    // Colour n starts at 41 + 3 * n, so colour 5 is 15 bytes past colour 0.
    EXPECT_EQ((Bytes{t[41 + 15], t[42 + 15], t[43 + 15]}), (Bytes{10, 20, 30}));
    // Colour 254 starts at 41 + 762 = 803 and fills the last three of the 806 bytes.
    EXPECT_EQ((Bytes{t[803], t[804], t[805]}), (Bytes{4, 5, 6}));
}

}  // namespace
