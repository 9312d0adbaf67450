// The one PNG encoder: rows of blue-green-red (as the module's row callback hands them over)
// or of red-green-blue-alpha, streamed into a PNG file.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <variant>
#include <vector>

#include "interface/results.h"
#include "tests/tools/png_reader.h"
#include "tests/tools/temp_folder.h"
#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/png/png_encoder.h"
#include "tools/dgnconv/png/whole_deflate.h"

using namespace dgnconv;

namespace {

// A row of `width` pixels in the module's blue-green-red order, padded to 4 bytes as the
// module's rows are; pixel x of row y is (red 10y + x, green 100 + y, blue 200 + x).
std::vector<uint8_t> row(int width, int y)
{
    std::vector<uint8_t> bytes((width * 3 + 3) & ~3, 0xEE);
    for (int x = 0; x < width; ++x) {
        bytes[x * 3 + 0] = static_cast<uint8_t>(200 + x);
        bytes[x * 3 + 1] = static_cast<uint8_t>(100 + y);
        bytes[x * 3 + 2] = static_cast<uint8_t>(10 * y + x);
    }
    return bytes;
}

// The words of a failure, "" for none: a test's expectation shows what went wrong.
std::string causeOf(const std::optional<Failure>& failure)
{
    return failure ? failure->cause : "";
}

int32_t deliver(PngEncoder& writer, int width, int y, int32_t index)
{
    auto bytes = row(width, y);
    return PngEncoder::receiveRow(writer.callbackContext(), nullptr, bytes.data(), 3, index, 1, 0);
}

}  // namespace

TEST(PngEncoder, RowsArriveTopFirstAndComeOutAsRedGreenBlue)
{
    TempFolder folder;
    const auto path = folder / "picture.png";
    {
        PngEncoder writer(path, 5, 3, 96);
        for (int y = 0; y < 3; ++y) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "the picture is not there before its end";
            EXPECT_EQ(deliver(writer, 5, y, y), FLT_SUCCESS);
        }
        ASSERT_EQ(causeOf(writer.finish()), "");
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.png"});
    const auto image = readPng(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 5u);
    EXPECT_EQ(image->height, 3u);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(image->at(x, y), (Rgb{static_cast<uint8_t>(10 * y + x),
                                            static_cast<uint8_t>(100 + y),
                                            static_cast<uint8_t>(200 + x)}))
                << x << "," << y;
}

TEST(PngEncoder, AnUnfinishedPictureLeavesNoFileBehind)
{
    TempFolder folder;
    const auto path = folder / "picture.png";
    {
        PngEncoder writer(path, 4, 3, 96);
        EXPECT_EQ(deliver(writer, 4, 0, 0), FLT_SUCCESS);
        EXPECT_EQ(causeOf(writer.finish()), "cannot write " + path.string() +
                                                ": the picture ended after 1 of 3 rows")
            << "two rows are missing";
    }
    EXPECT_TRUE(folder.names().empty());
}

TEST(PngEncoder, ARowOutOfOrderStopsTheDelivery)
{
    TempFolder folder;
    const auto path = folder / "picture.png";
    {
        PngEncoder writer(path, 4, 3, 0);
        EXPECT_EQ(deliver(writer, 4, 0, 0), FLT_SUCCESS);
        EXPECT_EQ(deliver(writer, 4, 2, 2), kErrRowOrder);
        ASSERT_TRUE(writer.failure());
        EXPECT_EQ(writer.failure()->code, kErrRowOrder);
        EXPECT_EQ(writer.failure()->cause,
                  "cannot write " + path.string() + ": row 2 came when row 1 was due");
        EXPECT_EQ(deliver(writer, 4, 1, 1), kErrWriteOutput) << "a failed picture takes no more rows";
        EXPECT_EQ(writer.finish(), writer.failure()) << "the first failure is kept";
    }
    EXPECT_TRUE(folder.names().empty());
}

TEST(PngEncoder, RowsBeyondTheHeightAreRefused)
{
    TempFolder folder;
    PngEncoder writer(folder / "picture.png", 2, 1, 96);
    EXPECT_EQ(deliver(writer, 2, 0, 0), FLT_SUCCESS);
    EXPECT_EQ(deliver(writer, 2, 1, 1), kErrWriteOutput);
    EXPECT_EQ(causeOf(writer.failure()), "cannot write " + (folder / "picture.png").string() +
                                             ": more rows than the picture's height");
}

TEST(PngEncoder, AFileThatCannotBeCreatedIsToldWithTheSystemsReason)
{
    TempFolder folder;
    const auto missing = folder / "no-such-folder" / "picture.png";
    const PngEncoder writer(missing, 2, 2, 96);
    ASSERT_TRUE(writer.failure()) << "the writer started without a file";
    EXPECT_EQ(writer.failure()->code, kErrWriteOutput);
    EXPECT_EQ(writer.failure()->cause, "cannot write " + missing.string() + ": No such file or directory");
    const PngEncoder empty(folder / "empty.png", 0, 2, 96);
    EXPECT_EQ(causeOf(empty.failure()),
              "cannot write " + (folder / "empty.png").string() + ": a picture needs at least one pixel");
    EXPECT_TRUE(folder.names().empty());
}

namespace {

// A drawing-like row: flat ground crossed by a few lines whose places move row by row.
std::vector<uint8_t> drawingRow(int width, int y)
{
    std::vector<uint8_t> bytes((width * 3 + 3) & ~3, 0);
    for (int x = 0; x < width; ++x) {
        const bool line = (x + y) % 97 == 0 || (x * 3 + y * 7) % 211 < 2 || y % 150 == 0;
        bytes[x * 3 + 0] = line ? static_cast<uint8_t>(x) : 30;
        bytes[x * 3 + 1] = line ? static_cast<uint8_t>(y) : 40;
        bytes[x * 3 + 2] = line ? 255 : 50;
    }
    return bytes;
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t bigEndian(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Checks every chunk's CRC and inflates the image data to its end, checksum included, as a
// strict reader would; the number of bytes it holds, or a reason.
std::variant<size_t, std::string> inflatedSize(const std::vector<uint8_t>& png)
{
    std::vector<uint8_t> data;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = bigEndian(&png[at]);
        if (at + 12 + length > png.size())
            return "a chunk runs past the end";
        const uint8_t* type = &png[at + 4];
        if (crc32(0, type, 4 + length) != bigEndian(type + 4 + length))
            return "a chunk's CRC is wrong";
        if (std::memcmp(type, "IDAT", 4) == 0)
            data.insert(data.end(), type + 4, type + 4 + length);
        at += 12 + length;
    }
    z_stream stream{};
    inflateInit(&stream);
    std::vector<uint8_t> out(1 << 16);
    stream.next_in = data.data();
    stream.avail_in = static_cast<uInt>(data.size());
    size_t total = 0;
    int result;
    do {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        total += out.size() - stream.avail_out;
    } while (result == Z_OK);
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole)
        return "the image data is not one whole zlib stream";
    return total;
}

}  // namespace

// Several strips (a strip is half a megabyte of rows), compressed on one thread or on many,
// at any level, or the picture held whole and compressed at once: the same pixels come back,
// and the threads change no byte of the file.
TEST(PngEncoder, StripsCompressedOnManyThreadsReadBackAsOnePicture)
{
    constexpr int kWidth = 900, kHeight = 700;
    constexpr int64_t kStrips = 0, kWhole = int64_t{kWidth} * kHeight + 1;
    struct Run {
        PngOptions options;
        const char* name;
    };
    const Run runs[] = {{{4, 1, kStrips}, "one.png"},       {{4, 4, kStrips}, "four.png"},
                        {{0, 3, kStrips}, "stored.png"},    {{9, 3, kStrips}, "smallest.png"},
                        {{1, 2, kStrips}, "fastest.png"},   {{4, 1, kWhole}, "whole.png"},
                        {{4, 4, kWhole}, "whole-four.png"}, {{0, 1, kWhole}, "whole-stored.png"},
                        {{9, 1, kWhole}, "whole-smallest.png"}};
    TempFolder folder;
    for (const Run& run : runs) {
        PngEncoder writer(folder / run.name, kWidth, kHeight, 96, run.options);
        for (int y = 0; y < kHeight; ++y) {
            auto bytes = drawingRow(kWidth, y);
            ASSERT_EQ(PngEncoder::receiveRow(writer.callbackContext(), nullptr, bytes.data(), 3,
                                               y, 1, 0),
                      FLT_SUCCESS);
        }
        ASSERT_EQ(causeOf(writer.finish()), "");
        EXPECT_EQ(inflatedSize(fileBytes(folder / run.name)),
                  (std::variant<size_t, std::string>(size_t(kHeight) * (1 + 3 * kWidth))))
            << run.name;
        const auto image = readPng(folder / run.name);
        ASSERT_TRUE(image) << run.name;
        ASSERT_EQ(image->width, uint32_t(kWidth));
        ASSERT_EQ(image->height, uint32_t(kHeight));
        for (int y = 0; y < kHeight; ++y) {
            const auto bgr = drawingRow(kWidth, y);
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(image->at(x, y), (Rgb{bgr[x * 3 + 2], bgr[x * 3 + 1], bgr[x * 3]}))
                    << run.name << " at " << x << "," << y;
        }
    }
    EXPECT_EQ(fileBytes(folder / "one.png"), fileBytes(folder / "four.png"));
    EXPECT_EQ(fileBytes(folder / "whole.png"), fileBytes(folder / "whole-four.png"));
    EXPECT_LT(std::filesystem::file_size(folder / "smallest.png"),
              std::filesystem::file_size(folder / "stored.png") / 10);
    EXPECT_LT(std::filesystem::file_size(folder / "whole-smallest.png"),
              std::filesystem::file_size(folder / "whole-stored.png") / 10);
    // The smallest file is asked for at 9: no larger than the default level's, held whole or
    // in strips.
    EXPECT_LE(std::filesystem::file_size(folder / "smallest.png"),
              std::filesystem::file_size(folder / "one.png"));
    EXPECT_LE(std::filesystem::file_size(folder / "whole-smallest.png"),
              std::filesystem::file_size(folder / "whole.png"));
}

// A picture held whole, from empty to busy, at the default level (the drawing writer's), at
// the library's fastest and at the smallest: its pixels come back, and at the library's levels
// its file is at most a few percent larger than zlib's stream of the same bytes at the same
// level (a sparse picture is where the fastest compression falls behind). The drawing writer
// looks only at the pixel on the left and the one above: where every pixel of a line has a
// colour of its own, as here, it stays within a third of zlib's fastest level (on rendered
// drawings within a few percent of the library at the same level: bench/png_bench).
TEST(PngEncoder, APictureHeldWholeIsNoLargerThanZlibWouldMakeIt)
{
    constexpr int kWidth = 640, kHeight = 480;
    // More colours than a palette holds, so that the pixels go as red, green and blue: lines
    // of many colours on black ground, one in `every` rows and columns, 0 none at all; 1 is
    // busy, three fine patterns crossed (hatching) in a thousand colours.
    auto picture = [](int every, int y) {
        std::vector<uint8_t> bytes((kWidth * 3 + 3) & ~3, 0);
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* bgr = &bytes[x * 3];
            if (every == 1) {
                bgr[0] = static_cast<uint8_t>(15 * ((x + 2 * y) / 2 % 13));
                bgr[1] = static_cast<uint8_t>(20 * ((5 * x + y) / 3 % 11));
                bgr[2] = static_cast<uint8_t>(30 * ((7 * x + 3 * y) / 4 % 7));
            } else if (every != 0 && (y % every == 0 || x % every == 0)) {
                bgr[0] = static_cast<uint8_t>(x);
                bgr[1] = static_cast<uint8_t>(y);
                bgr[2] = 255;
            }
        }
        return bytes;
    };
    TempFolder folder;
    for (const int every : {1, 40, 400, 0}) {
        for (const int level : {4, 5, 9}) {
            const auto path = folder / ("lines-" + std::to_string(every) + "-" +
                                        std::to_string(level) + ".png");
            std::vector<uint8_t> stream;  // what the writer compresses: filter byte 0, then RGB
            {
                PngEncoder writer(path, kWidth, kHeight, 96, {level, 1});
                for (int y = 0; y < kHeight; ++y) {
                    auto bytes = picture(every, y);
                    ASSERT_EQ(PngEncoder::receiveRow(writer.callbackContext(), nullptr,
                                                       bytes.data(), 3, y, 1, 0),
                              FLT_SUCCESS);
                    stream.push_back(0);
                    for (int x = 0; x < kWidth; ++x)
                        stream.insert(stream.end(), {bytes[x * 3 + 2], bytes[x * 3 + 1], bytes[x * 3]});
                }
                ASSERT_EQ(causeOf(writer.finish()), "");
            }
            const auto image = readPng(path);
            ASSERT_TRUE(image) << path;
            for (int y = 0; y < kHeight; ++y) {
                const auto bgr = picture(every, y);
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(image->at(x, y), (Rgb{bgr[x * 3 + 2], bgr[x * 3 + 1], bgr[x * 3]}))
                        << path << " at " << x << "," << y;
            }
            uLongf zlibSize = compressBound(static_cast<uLong>(stream.size()));
            std::vector<uint8_t> zlibStream(zlibSize);
            ASSERT_EQ(compress2(zlibStream.data(), &zlibSize, stream.data(),
                                static_cast<uLong>(stream.size()), drawingLevel(level) ? 1 : level),
                      Z_OK);
            const auto pngSize = std::filesystem::file_size(path);
            // The file holds the stream in one IDAT chunk, and the signature, IHDR, pHYs and
            // IEND: 78 bytes.
            EXPECT_LE(double(pngSize), (drawingLevel(level) ? 1.35 : 1.05) * double(zlibSize) + 78)
                << path;
        }
    }
}

// A picture held whole whose colours fit a palette is written with one, a byte a pixel; colour
// 257, even in the last pixel, makes it red-green-blue. Either reads back as the same pixels,
// whether every pixel changes colour (a page of texts) or a few marks lie on a ground (a
// drawing), which the encoder indexes in different ways.
TEST(PngEncoder, APictureOfAtMost256ColoursIsWrittenWithAPalette)
{
    constexpr int kWidth = 50;
    struct Case {
        int colours;
        bool calm;
        uint8_t colourType;  // 3 a palette, 2 red-green-blue
    };
    // Colour k of the picture's `colours`: every one distinct, and only the very last pixel (of
    // a calm picture: the last mark) takes the last colour. A busy picture gives pixel (x, y)
    // colour (y * width + x) % (colours - 1); a calm one is ground (colour 0) but for three
    // marks a row, which take the colours 1 to colours - 2 in turn.
    auto colourAt = [](const Case& test, int height, int x, int y) {
        int k = 0;
        if (!test.calm) {
            k = y == height - 1 && x == kWidth - 1 ? test.colours - 1
                                                   : (y * kWidth + x) % (test.colours - 1);
        } else if (x % 20 == 5) {
            k = y == height - 1 && x == 45 ? test.colours - 1 : 1 + (y * 3 + x / 20) % (test.colours - 2);
        }
        return Rgb{static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(7 * k)};
    };
    TempFolder folder;
    for (const Case& test : {Case{2, false, 3}, Case{256, false, 3}, Case{257, false, 2},
                             Case{256, true, 3}, Case{257, true, 2}}) {
        const int height = test.calm ? 100 : 40;
        const auto path = folder / ("colours-" + std::to_string(test.colours) +
                                    (test.calm ? "-calm" : "") + ".png");
        {
            PngEncoder writer(path, kWidth, height, 96);
            for (int y = 0; y < height; ++y) {
                std::vector<uint8_t> bgr((kWidth * 3 + 3) & ~3, 0);
                for (int x = 0; x < kWidth; ++x) {
                    const Rgb colour = colourAt(test, height, x, y);
                    bgr[x * 3] = colour.blue;
                    bgr[x * 3 + 1] = colour.green;
                    bgr[x * 3 + 2] = colour.red;
                }
                ASSERT_EQ(PngEncoder::receiveRow(writer.callbackContext(), nullptr, bgr.data(), 3,
                                                   y, 1, 0),
                          FLT_SUCCESS);
            }
            ASSERT_EQ(causeOf(writer.finish()), "");
        }
        const std::vector<uint8_t> bytes = fileBytes(path);
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12]), 4), "IHDR");
        EXPECT_EQ(bytes[16 + 9], test.colourType) << path;
        const auto image = readPng(path);
        ASSERT_TRUE(image) << path;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(image->at(x, y), colourAt(test, height, x, y))
                    << path << " at " << x << "," << y;
    }
}

namespace {

// The chunks of a PNG file in order, with the colour type of its IHDR and the pixels a metre
// of its pHYs (0 without one).
struct Layout {
    std::vector<std::string> chunks;
    int colourType = -1;
    uint32_t perMetre = 0;
};

Layout layoutOf(const std::vector<uint8_t>& png)
{
    Layout layout;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = bigEndian(&png[at]);
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        if (layout.chunks.empty() || layout.chunks.back() != type)  // runs of IDAT as one
            layout.chunks.push_back(type);
        if (type == "IHDR")
            layout.colourType = png[at + 8 + 9];
        if (type == "pHYs")
            layout.perMetre = bigEndian(&png[at + 8]);
        at += 12 + length;
    }
    return layout;
}

}  // namespace

// Rows of red, green, blue and alpha, held whole or in strips on several threads: the same
// pixels come back, alpha and all, in a file laid out as every other (colour type 6, the
// density, no palette), whose bytes the threads do not change.
TEST(PngEncoder, RowsWithAlphaComeBackAsGivenHeldWholeOrInStrips)
{
    constexpr int kWidth = 300, kHeight = 200;
    auto rgba = [](int y) {
        std::vector<uint8_t> bytes(4 * kWidth);
        for (int x = 0; x < kWidth; ++x) {
            const bool line = (x + y) % 37 == 0;
            bytes[4 * x + 0] = line ? static_cast<uint8_t>(x) : 0;
            bytes[4 * x + 1] = static_cast<uint8_t>(y);
            bytes[4 * x + 2] = 200;
            bytes[4 * x + 3] = line ? 255 : static_cast<uint8_t>(x % 3 * 60);  // 0, 60 or 120
        }
        return bytes;
    };
    struct Run {
        PngOptions options;
        int32_t dotsPerInch;
        const char* name;
    };
    constexpr int64_t kStrips = 0, kWhole = int64_t{kWidth} * kHeight + 1;
    const Run runs[] = {{{4, 1, kWhole}, 96, "whole.png"},
                        {{4, 1, kStrips}, 96, "strips.png"},
                        {{4, 3, kStrips}, 96, "strips-three.png"},
                        {{0, 1, kWhole}, 0, "stored-no-density.png"}};
    TempFolder folder;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        {
            PngEncoder encoder(folder / run.name, kWidth, kHeight, run.dotsPerInch, run.options,
                               PngPixels::rgba);
            for (int y = 0; y < kHeight; ++y)
                ASSERT_EQ(causeOf(encoder.writeRow(rgba(y).data())), "");
            EXPECT_NE(causeOf(encoder.writeRow(rgba(0).data())), "");
            EXPECT_TRUE(causeOf(encoder.failure()).ends_with(": more rows than the picture's height"));
        }
        EXPECT_FALSE(std::filesystem::exists(folder / run.name)) << "a failed picture is removed";

        PngEncoder encoder(folder / run.name, kWidth, kHeight, run.dotsPerInch, run.options,
                           PngPixels::rgba);
        for (int y = 0; y < kHeight; ++y)
            ASSERT_EQ(causeOf(encoder.writeRow(rgba(y).data())), "");
        ASSERT_EQ(causeOf(encoder.finish()), "");

        const Layout layout = layoutOf(fileBytes(folder / run.name));
        const std::vector<std::string> chunks =
            run.dotsPerInch ? std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}
                            : std::vector<std::string>{"IHDR", "IDAT", "IEND"};
        EXPECT_EQ(layout.chunks, chunks);
        EXPECT_EQ(layout.colourType, 6);
        EXPECT_EQ(layout.perMetre, run.dotsPerInch ? 3780u : 0u);
        const auto image = readPngRgba(folder / run.name);
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->hasAlpha);
        ASSERT_EQ(image->width, uint32_t(kWidth));
        ASSERT_EQ(image->height, uint32_t(kHeight));
        for (int y = 0; y < kHeight; ++y)
            ASSERT_EQ(std::vector<uint8_t>(image->bytes.begin() + 4 * kWidth * y,
                                           image->bytes.begin() + 4 * kWidth * (y + 1)),
                      rgba(y))
                << "row " << y;
    }
    EXPECT_EQ(fileBytes(folder / "strips.png"), fileBytes(folder / "strips-three.png"));
}

// At the drawing writer's levels a strip that is no drawing (noise here) is compressed by zlib
// as well and the smaller kept, so one stream joins strips of either compressor: it reads back
// as the picture, whichever comes first, on one thread or several; and the noise is not left
// as the writer's (nearly stored) bytes: the file is no larger than the library's.
TEST(PngEncoder, StripsOfDrawingAndNoiseJoinIntoOnePicture)
{
    constexpr int kWidth = 700, kHeight = 900;  // some 1.9 MB: four strips
    auto pixel = [](int x, int y, bool noiseFirst) {
        const bool noise = (y < kHeight / 2) == noiseFirst;
        uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 12;
        // Noise of a few values (zlib's codes make it smaller than stored), or a drawing.
        return noise ? Rgb{uint8_t(h % 4 * 60), uint8_t(h >> 8 & 0x3), uint8_t(h >> 16 & 0x1)}
                     : (x % 50 == 0 || y % 70 == 0) ? Rgb{255, 255, uint8_t(x / 50)}
                                                    : Rgb{0, 0, 0};
    };
    TempFolder folder;
    for (const bool noiseFirst : {true, false}) {
        for (const int threads : {1, 3}) {
            for (const char* library : {"", "1"}) {
                setenv("DGNCONV_PNG_LIBRARY", library, 1);
                const std::string name = std::string(noiseFirst ? "noise-first" : "drawing-first") +
                                         "-" + std::to_string(threads) + (*library ? "-library" : "") +
                                         ".png";
                SCOPED_TRACE(name);
                PngEncoder encoder(folder / name, kWidth, kHeight, 96, {4, threads, 0});
                std::vector<uint8_t> bgr(3 * kWidth);
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        const Rgb rgb = pixel(x, y, noiseFirst);
                        bgr[3 * x] = rgb.blue;
                        bgr[3 * x + 1] = rgb.green;
                        bgr[3 * x + 2] = rgb.red;
                    }
                    ASSERT_EQ(causeOf(encoder.writeRow(bgr.data())), "");
                }
                ASSERT_EQ(causeOf(encoder.finish()), "");
                unsetenv("DGNCONV_PNG_LIBRARY");
                const auto image = readPng(folder / name);
                ASSERT_TRUE(image);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        ASSERT_EQ(image->at(x, y), pixel(x, y, noiseFirst)) << x << "," << y;
            }
        }
        const std::string first = noiseFirst ? "noise-first" : "drawing-first";
        EXPECT_EQ(fileBytes(folder / (first + "-1.png")), fileBytes(folder / (first + "-3.png")));
        EXPECT_LE(double(std::filesystem::file_size(folder / (first + "-1.png"))),
                  1.02 * double(std::filesystem::file_size(folder / (first + "-1-library.png"))));
    }
}
