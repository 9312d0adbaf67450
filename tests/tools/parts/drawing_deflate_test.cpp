// The deflate writer for drawings: every stream it makes inflates, through zlib, to exactly the
// bytes given, whole or in strips joined as several threads join them; drawings come out small,
// and bytes that are no drawing no larger than stored.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tools/dgnconv/png/drawing_deflate.h"

using namespace dgnconv;

namespace {

// zlib's reading of a whole zlib stream, checksum included; nothing when it is not one.
std::optional<std::vector<uint8_t>> inflateAll(const std::vector<uint8_t>& stream, size_t expected)
{
    std::vector<uint8_t> out(expected + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = const_cast<uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    if (!whole)
        return std::nullopt;
    return out;
}

// Filtered rows (filter byte 0, then the pixels) of a picture `width` x `height` of `pixelBytes`.
using Painting = std::function<uint8_t(int x, int y, int channel)>;

std::vector<uint8_t> rows(int width, int height, size_t pixelBytes, const Painting& paint)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        bytes.push_back(0);
        for (int x = 0; x < width; ++x)
            for (size_t c = 0; c < pixelBytes; ++c)
                bytes.push_back(paint(x, y, static_cast<int>(c)));
    }
    return bytes;
}

struct Picture {
    const char* name;
    Painting paint;
    bool drawing;  // flat ground and thin lines: must compress well
};

uint8_t noise(int x, int y, int c)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return static_cast<uint8_t>(h >> 24);
}

const Picture kPictures[] = {
    {"flat", [](int, int, int c) { return uint8_t(c == 3 ? 255 : 40 + c); }, true},
    {"drawing",
     [](int x, int y, int c) {
         // Upright and level lines, and a slanted one every 211 pixels.
         const bool line = x % 97 == 0 || (x * 3 + y * 7) % 211 < 2 || y % 150 == 0 || x == 5;
         // Lines in two pens, their edges shaded as anti-aliasing leaves them.
         const bool edge = x % 97 == 1;
         return uint8_t(line ? (c == 0 ? 255 : 60 * c + (y % 300 < 150 ? 0 : 100))
                             : edge ? 130 : 30 + 10 * c);
     },
     true},
    {"hatching", [](int x, int y, int c) { return uint8_t(15 * ((x + 2 * y + c) / 2 % 13)); }, false},
    {"gradient", [](int x, int y, int c) { return uint8_t(x * (c + 1) + y); }, false},
    {"noise", noise, false},
    {"noisy-drawing",
     [](int x, int y, int c) { return uint8_t(x % 50 == 0 ? noise(x, y, c) : (c == 2 ? 200 : 0)); },
     false},
};

struct Layout {
    size_t pixelBytes;
    int width;
    int height;
};

// Palette indices, red-green-blue and with alpha; a single column, narrow, wide, and rows too
// long for the window to reach the row above.
const Layout kLayouts[] = {{1, 1, 40},  {3, 1, 300}, {3, 2, 7},    {3, 17, 33},  {4, 64, 64},
                           {3, 640, 90}, {1, 900, 80}, {4, 333, 41}, {3, 11000, 4}, {4, 9000, 3}};

}  // namespace

// Every picture in every layout, whole: zlib reads back exactly the bytes given.
TEST(DrawingDeflate, EveryPictureInflatesToItsBytes)
{
    for (const Picture& picture : kPictures) {
        for (const Layout& layout : kLayouts) {
            const auto bytes = rows(layout.width, layout.height, layout.pixelBytes, picture.paint);
            const DrawingLayout drawing{layout.pixelBytes, 1 + layout.pixelBytes * size_t(layout.width)};
            const auto stream = zlibDrawing(bytes, drawing);
            const std::string what = std::string(picture.name) + " " +
                                     std::to_string(layout.pixelBytes) + "x" +
                                     std::to_string(layout.width) + "x" +
                                     std::to_string(layout.height);
            EXPECT_EQ(inflateAll(stream, bytes.size()), bytes) << what;
            // The plan knows the size before a byte is written (the encoder keeps the smaller
            // of two compressors' streams by it).
            EXPECT_EQ(DrawingPlan({}, bytes, drawing, true).size() + DrawingPlan::kZlibFraming,
                      stream.size())
                << what;
            // Never much beyond stored: a stored block's 5 bytes for each block of symbols, the
            // zlib frame.
            EXPECT_LE(stream.size(), bytes.size() + 5 * (bytes.size() / 32768 + 1) + 6) << what;
            // A drawing no larger than zlib's default level makes it, give or take a tenth, where
            // the row above is in the window's reach.
            if (picture.drawing && bytes.size() > 20000 && drawing.rowBytes <= 32768) {
                uLongf zlibSize = compressBound(static_cast<uLong>(bytes.size()));
                std::vector<uint8_t> zlibStream(zlibSize);
                ASSERT_EQ(compress2(zlibStream.data(), &zlibSize, bytes.data(),
                                    static_cast<uLong>(bytes.size()), 4),
                          Z_OK);
                EXPECT_LE(double(stream.size()), 1.1 * double(zlibSize)) << what;
            }
        }
    }
}

// A picture cut into strips, each written on its own with the strip before it as history and
// ended by a sync flush, then an empty final block and the checksum of the whole: one stream.
TEST(DrawingDeflate, StripsJoinIntoOneStream)
{
    for (const Picture& picture : kPictures) {
        for (const Layout& layout : {Layout{3, 500, 120}, Layout{1, 37, 900}, Layout{4, 1, 2000}}) {
            const auto bytes = rows(layout.width, layout.height, layout.pixelBytes, picture.paint);
            const size_t rowBytes = 1 + layout.pixelBytes * size_t(layout.width);
            const DrawingLayout drawing{layout.pixelBytes, rowBytes};
            for (const size_t stripRows : {size_t(1), size_t(7), size_t(50)}) {
                std::vector<uint8_t> stream = {0x78, 0x01};
                const size_t strip = stripRows * rowBytes;
                for (size_t at = 0; at < bytes.size(); at += strip) {
                    const size_t size = std::min(strip, bytes.size() - at);
                    const DrawingPlan plan({bytes.data(), at}, {bytes.data() + at, size}, drawing, false);
                    const size_t before = stream.size();
                    plan.write(stream);
                    EXPECT_EQ(stream.size() - before, plan.size()) << picture.name << " at " << at;
                }
                const auto adler = static_cast<uint32_t>(adler32_z(1, bytes.data(), bytes.size()));
                stream.insert(stream.end(), {0x03, 0x00, uint8_t(adler >> 24), uint8_t(adler >> 16),
                                             uint8_t(adler >> 8), uint8_t(adler)});
                EXPECT_EQ(inflateAll(stream, bytes.size()), bytes)
                    << picture.name << " in strips of " << stripRows << " rows of " << rowBytes;
            }
        }
    }
}

// The edges of the format: nothing at all, a byte, runs longer than a match, a block of
// symbols so unevenly frequent that plain Huffman codes would run past 15 bits, and more
// symbols than one block holds.
TEST(DrawingDeflate, EdgesOfTheFormatInflate)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"one byte", {42}});
    cases.push_back({"a long run", std::vector<uint8_t>(100000, 7)});
    std::vector<uint8_t> skewed;
    {
        // Byte k appears fib(k) times, in a shuffled order.
        uint32_t a = 1, b = 1;
        for (uint8_t k = 0; k < 24; ++k) {
            skewed.insert(skewed.end(), a, k);
            const uint32_t next = a + b;
            a = b;
            b = next;
        }
        std::mt19937 random(7);
        std::shuffle(skewed.begin(), skewed.end(), random);
    }
    cases.push_back({"skewed", skewed});
    std::vector<uint8_t> literals(200000);
    std::mt19937 random(3);
    for (uint8_t& byte : literals)
        byte = static_cast<uint8_t>(random() % 5);  // small alphabet: coded, not stored
    cases.push_back({"many literals", literals});
    for (const auto& [name, bytes] : cases) {
        for (const DrawingLayout layout : {DrawingLayout{1, 2}, DrawingLayout{3, 301}, DrawingLayout{4, 40000}}) {
            const auto stream = zlibDrawing(bytes, layout);
            EXPECT_EQ(inflateAll(stream, bytes.size()), bytes) << name << " " << layout.pixelBytes;
            EXPECT_EQ(DrawingPlan({}, bytes, layout, true).size() + DrawingPlan::kZlibFraming, stream.size())
                << name << " " << layout.pixelBytes;
        }
    }
    // A small alphabet is coded in fewer bits than 8 a byte.
    EXPECT_LT(zlibDrawing(literals, {3, 301}).size(), literals.size() / 2);
}
