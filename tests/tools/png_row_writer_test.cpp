// Rows streamed into a PNG, as the module's row callback hands them over.
#include <gtest/gtest.h>

#include <vector>

#include "interface/results.h"
#include "tests/tools/png_reader.h"
#include "tests/tools/temp_folder.h"
#include "tools/dgnconv/failure.h"
#include "tools/dgnconv/png_row_writer.h"

using namespace dgnconv;

namespace {

// A row of `width` pixels in the module's blue-green-red order, padded to 4 bytes as the
// module's rows are; pixel x of row y is (red 10y + x, green 100 + y, blue 200 + x).
std::vector<uint8_t> row(int width, int y)
{
    // A width of 5 takes 15 bytes, rounded up to 16, while a width of 4 fills its 12 exactly. The
    // 0xEE filler would show up as a wrong colour if padding were read as pixels.
    std::vector<uint8_t> bytes((width * 3 + 3) & ~3, 0xEE);
    for (int x = 0; x < width; ++x) {
        bytes[x * 3 + 0] = static_cast<uint8_t>(200 + x);
        bytes[x * 3 + 1] = static_cast<uint8_t>(100 + y);
        bytes[x * 3 + 2] = static_cast<uint8_t>(10 * y + x);
    }
    return bytes;
}

// Calls the static callback with the writer's context, as the module would. `y` picks the colours
// and `index` the row number told to the writer. The buffer is gone once this returns, so the
// writer must be done with the bytes within the call.
int32_t deliver(PngRowWriter& writer, int width, int y, int32_t index)
{
    auto bytes = row(width, y);
    return PngRowWriter::receiveRow(writer.callbackContext(), nullptr, bytes.data(), 3, index, 1, 0);
}

}  // namespace

TEST(PngRowWriter, RowsArriveTopFirstAndComeOutAsRedGreenBlue)
{
    TempFolder folder;
    const auto path = folder / "picture.png";
    {
        // Five pixels a row, so that each row carries a padding byte.
        PngRowWriter writer(path, 5, 3, 96);
        for (int y = 0; y < 3; ++y) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "the picture is not there before its end";
            EXPECT_EQ(deliver(writer, 5, y, y), FLT_SUCCESS);
        }
        ASSERT_TRUE(writer.finish()) << writer.error();
    }
    // The exact list of names also shows that no temporary file stays beside the picture.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.png"});
    const auto image = readPng(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 5u);
    EXPECT_EQ(image->height, 3u);
    // Pixel x = 2 of row y = 1, for example, must be (12, 101, 202). Swapped channels or reversed
    // rows would both fail.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(image->at(x, y), (Rgb{static_cast<uint8_t>(10 * y + x),
                                            static_cast<uint8_t>(100 + y),
                                            static_cast<uint8_t>(200 + x)}))
                << x << "," << y;
}

TEST(PngRowWriter, AnUnfinishedPictureLeavesNoFileBehind)
{
    TempFolder folder;
    const auto path = folder / "picture.png";
    {
        PngRowWriter writer(path, 4, 3, 96);
        EXPECT_EQ(deliver(writer, 4, 0, 0), FLT_SUCCESS);
        EXPECT_FALSE(writer.finish()) << "two rows are missing";
        EXPECT_EQ(writer.error(), "the picture ended after 1 of 3 rows");
    }
    // Looked at after the block, once the writer has been destroyed.
    EXPECT_TRUE(folder.names().empty());
}

TEST(PngRowWriter, ARowOutOfOrderStopsTheDelivery)
{
    TempFolder folder;
    const auto path = folder / "picture.png";
    {
        PngRowWriter writer(path, 4, 3, 0);
        EXPECT_EQ(deliver(writer, 4, 0, 0), FLT_SUCCESS);
        EXPECT_EQ(deliver(writer, 4, 2, 2), kErrRowOrder);
        EXPECT_EQ(writer.error(), "row 2 came when row 1 was due");
        // Row 1 is the one that was due, yet it is refused: the first failure lasts, and finish()
        // fails as well.
        EXPECT_EQ(deliver(writer, 4, 1, 1), kErrWriteOutput) << "a failed picture takes no more rows";
        EXPECT_FALSE(writer.finish());
    }
    EXPECT_TRUE(folder.names().empty());
}

TEST(PngRowWriter, RowsBeyondTheHeightAreRefused)
{
    TempFolder folder;
    // Declared after the folder, so the writer is destroyed first, while its folder still exists.
    PngRowWriter writer(folder / "picture.png", 2, 1, 96);
    EXPECT_EQ(deliver(writer, 2, 0, 0), FLT_SUCCESS);
    // The index is the next in order, so this is refused for the height alone and not with
    // kErrRowOrder.
    EXPECT_EQ(deliver(writer, 2, 1, 1), kErrWriteOutput);
    EXPECT_EQ(writer.error(), "more rows than the picture's height");
}

TEST(PngRowWriter, AFileThatCannotBeCreatedIsToldWithTheSystemsReason)
{
    TempFolder folder;
    try {
        PngRowWriter writer(folder / "no-such-folder" / "picture.png", 2, 2, 96);
        FAIL() << "the writer started without a file";
    } catch (const std::runtime_error& error) {
        // The constructor itself opens the file and throws; the text is the system's message for a
        // missing folder.
        EXPECT_STREQ(error.what(), "No such file or directory");
    }
    // A width of zero is also refused in the constructor, before any row arrives.
    EXPECT_THROW(PngRowWriter(folder / "empty.png", 0, 2, 96), std::runtime_error);
}
