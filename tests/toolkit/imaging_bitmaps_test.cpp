// The imaging kernel's bitmaps and device contexts: the record's fields, refused sizes and
// records, filling, rows bottom-up as blue-green-red bytes, and drawing through a context.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernels/imaging_kernel.h"
#include "toolkit/imaging/cairo/device_context.h"

namespace {

// Takes bitmap records through their life in the kernel: prepare, allocate storage, fill or draw,
// read rows, free. Most tests start from a record of garbage bytes and compare both the return
// codes and the bytes written. Rows come back in buffers filled beforehand with a marker byte and
// are compared whole with a row built here, so a wrong colour, non-zero padding or a write past
// the end fails the same check. The context tests draw through cairo and read the result from
// those rows, and also cover the order in which a context and its bitmap are released.
constexpr uint8_t kUntouched = 0xEE;

// A record as its user allocates it: whatever bytes the memory held, here a pattern.
BitmapHandle garbageRecord()
{
    BitmapHandle record;
    // Fills the storage pointer too with non-zero bytes, so a field that ikInitBitmap leaves unset
    // shows up instead of passing as a lucky zero.
    std::memset(&record, 0xA5, sizeof record);
    return record;
}

// A prepared bitmap with storage, freed at the end of the scope.
class Bitmap {
public:
    // The checks are EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow; after a failure the test goes on with the record as it is.
    Bitmap(int32_t width, int32_t height) : record_(garbageRecord())
    {
        EXPECT_EQ(ikInitBitmap(&record_, width, height, 24), IK_SUCCESS);
        EXPECT_EQ(ikAllocBitmap(&record_, 1), IK_SUCCESS);
    }
    ~Bitmap() { ikFreeBitmap(&record_); }
    // A copy would carry the same storage pointer, and both destructors would hand it to
    // ikFreeBitmap.
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    BitmapHandle* get() { return &record_; }

    // Row `row` as ikGetBitmapRow gives it, in a buffer of `bytesPerLine` + 8 bytes.
    std::vector<uint8_t> row(int32_t row)
    {
        // The 8 spare bytes are returned with the row, so comparing it with uniformRow also shows
        // that nothing was written past bytesPerLine.
        std::vector<uint8_t> out(static_cast<size_t>(record_.bytesPerLine) + 8, kUntouched);
        EXPECT_EQ(ikGetBitmapRow(&record_, out.data(), row, record_.bytesPerLine),
                  record_.bytesPerLine);
        return out;
    }

private:
    BitmapHandle record_;
};

// A row of `width` pixels of one blue-green-red colour, its padding 0, then the untouched tail.
std::vector<uint8_t> uniformRow(int32_t width, int32_t bytesPerLine, uint8_t blue, uint8_t green,
                                uint8_t red)
{
    std::vector<uint8_t> out(static_cast<size_t>(bytesPerLine) + 8, kUntouched);
    // Zeroing the whole line first leaves the padding at 0 once the pixels are written: 3 pixels
    // in a line of 12 bytes set bytes 0 to 8, and bytes 9 to 11 stay 0.
    for (int32_t i = 0; i < bytesPerLine; ++i)
        out[static_cast<size_t>(i)] = 0;
    for (int32_t x = 0; x < width; ++x) {
        out[3 * static_cast<size_t>(x)] = blue;
        out[3 * static_cast<size_t>(x) + 1] = green;
        out[3 * static_cast<size_t>(x) + 2] = red;
    }
    return out;
}

TEST(Bitmaps, InitPreparesTheRecordAndAllocLeavesTheUsersFieldsAlone)
{
    struct Case {
        int32_t width;
        // Three bytes a pixel, rounded up to a multiple of 4: width 1 gives 3, so 4; width 3 gives
        // 9, so 12; width 4 gives exactly 12; width 101 gives 303, so 304.
        int32_t bytesPerLine;
    };
    for (const Case c : {Case{1, 4}, Case{3, 12}, Case{4, 12}, Case{101, 304}}) {
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        BitmapHandle record = garbageRecord();
        // These three fields belong to the user. They are set before ikInitBitmap and checked
        // after ikFreeBitmap, so no call in between may change them.
        record.complete = 7;
        record.xResolution = 300;
        record.yResolution = 150;
        ASSERT_EQ(ikInitBitmap(&record, c.width, 5, 24), IK_SUCCESS);
        EXPECT_EQ(record.width, c.width);
        EXPECT_EQ(record.height, 5);
        EXPECT_EQ(record.bitsPerPixel, 24);
        EXPECT_EQ(record.bytesPerLine, c.bytesPerLine);
        EXPECT_EQ(record.storage, nullptr);

        ASSERT_EQ(ikAllocBitmap(&record, 1), IK_SUCCESS);
        EXPECT_NE(record.storage, nullptr);
        // The storage is wider than the rows handed out: at least 4 bytes a pixel, so 404 for
        // width 101, where bytesPerLine is 304.
        EXPECT_GE(record.storageStride, 4 * c.width);
        EXPECT_EQ(ikAllocBitmap(&record, 1), IK_ERR_BAD_BITMAP) << "storage allocated twice";
        // Filling still works after the refused second allocation, so the refusal must leave the
        // first storage in place.
        EXPECT_EQ(ikFillBitmap(&record, 0x123456), IK_SUCCESS);
        EXPECT_EQ(ikFreeBitmap(&record), IK_SUCCESS);
        EXPECT_EQ(record.storage, nullptr);
        EXPECT_EQ(record.complete, 7);
        EXPECT_EQ(record.xResolution, 300);
        EXPECT_EQ(record.yResolution, 150);
        EXPECT_EQ(ikFreeBitmap(&record), IK_ERR_BAD_BITMAP) << "freed twice";
    }
}

TEST(Bitmaps, UnusableSizesAreRefusedWithTheirOwnCodes)
{
    struct Case {
        int32_t width;
        int32_t height;
        int32_t bitsPerPixel;
        int32_t code;
    };
    // The limit on total storage is separate from the one on each side: 32767 x 16385 at 4 bytes a
    // pixel is 2,147,549,180 bytes, 65,532 over 2 GiB, while one row fewer would fit.
    const Case cases[] = {
        {0, 1, 24, IK_ERR_BAD_SIZE},
        {1, 0, 24, IK_ERR_BAD_SIZE},
        {-5, 3, 24, IK_ERR_BAD_SIZE},
        {3, -1, 24, IK_ERR_BAD_SIZE},
        {INT32_MIN, INT32_MIN, 24, IK_ERR_BAD_SIZE},
        {4, 4, 8, IK_ERR_BAD_SIZE},
        {4, 4, 32, IK_ERR_BAD_SIZE},
        {32768, 1, 24, IK_ERR_TOO_LARGE},
        {1, 32768, 24, IK_ERR_TOO_LARGE},
        {32767, 16385, 24, IK_ERR_TOO_LARGE},  // just over 2 GiB of storage
        {30000, 30000, 24, IK_ERR_TOO_LARGE},
        {INT32_MAX, INT32_MAX, 24, IK_ERR_TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bitsPerPixel);
        BitmapHandle record = garbageRecord();
        EXPECT_EQ(ikInitBitmap(&record, c.width, c.height, c.bitsPerPixel), c.code);
        // Holds even for a width of -5 or INT32_MAX, so a caller who sizes a buffer from a refused
        // record never gets a negative length.
        EXPECT_GE(record.bytesPerLine, 0);
        // Allocation repeats the code that preparation gave, so a caller who ignored the first
        // result still learns the reason.
        EXPECT_EQ(ikAllocBitmap(&record, 1), c.code);
        EXPECT_EQ(record.storage, nullptr);
        EXPECT_EQ(ikCreateDC(&record), nullptr);
        uint8_t byte = kUntouched;
        EXPECT_EQ(ikGetBitmapRow(&record, &byte, 0, 1), IK_ERR_BAD_BITMAP);
        EXPECT_EQ(byte, kUntouched);
    }
}

// However a record is damaged, every operation refuses it, writes nothing and crashes nothing.
TEST(Bitmaps, BadRecordsAreRefusedByEveryOperation)
{
    BitmapHandle neverPrepared = garbageRecord();
    BitmapHandle withoutStorage = garbageRecord();
    ikInitBitmap(&withoutStorage, 4, 4, 24);
    // The pointer is valid memory but not the kernel's, so a test for null alone would not catch
    // this record.
    BitmapHandle strayStorage = withoutStorage;
    strayStorage.storage = &neverPrepared;
    BitmapHandle freed = garbageRecord();
    ikInitBitmap(&freed, 4, 4, 24);
    ikAllocBitmap(&freed, 1);
    // The copy has to be taken before the free: ikFreeBitmap clears the pointer in the record it
    // is given, while the copy keeps the old one.
    BitmapHandle copyOfFreed = freed;
    ikFreeBitmap(&freed);
    Bitmap live(4, 4);
    // Both copies share the live bitmap's storage, and only their size disagrees with it. The
    // wider one even has a matching bytesPerLine (3 * 400 = 1200), so its own fields give nothing
    // away.
    BitmapHandle taller = *live.get();
    taller.height = 400;
    BitmapHandle wider = *live.get();
    wider.width = 400;
    wider.bytesPerLine = 1200;

    struct Case {
        const char* name;
        BitmapHandle* record;
        // True for records that are prepared but hold no storage. The loop does not allocate for
        // them; the freed one is allocated again at the end.
        bool canAllocate;
    };
    const Case cases[] = {
        {"null", nullptr, false},
        {"never prepared", &neverPrepared, false},
        {"prepared, no storage", &withoutStorage, true},
        {"storage the kernel never gave", &strayStorage, false},
        {"freed", &freed, true},
        {"copy of a freed record", &copyOfFreed, false},
        {"height changed", &taller, false},
        {"width changed", &wider, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than the widest claimed row of 1200 bytes, so a row copied by mistake would land
        // in the buffer and be counted below.
        std::vector<uint8_t> buffer(2048, kUntouched);
        EXPECT_EQ(ikFillBitmap(c.record, 0xFFFFFF), IK_ERR_BAD_BITMAP);
        EXPECT_EQ(ikAccessBitmap(c.record), IK_ERR_BAD_BITMAP);
        EXPECT_EQ(ikGetBitmapRow(c.record, buffer.data(), 0, 2048), IK_ERR_BAD_BITMAP);
        // Row 399 is inside the height of 400 that the altered copy claims but far outside the 4
        // rows its storage holds.
        EXPECT_EQ(ikGetBitmapRow(c.record, buffer.data(), 399, 2048), IK_ERR_BAD_BITMAP);
        EXPECT_EQ(ikReleaseBitmap(c.record), IK_ERR_BAD_BITMAP);
        EXPECT_EQ(ikCreateDC(c.record), nullptr);
        EXPECT_EQ(ikFreeBitmap(c.record), IK_ERR_BAD_BITMAP);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), kUntouched), 2048);
        if (!c.canAllocate) {
            EXPECT_EQ(ikAllocBitmap(c.record, 1), IK_ERR_BAD_BITMAP);
        }
    }
    EXPECT_EQ(ikInitBitmap(nullptr, 4, 4, 24), IK_ERR_BAD_BITMAP);
    // The live bitmap the copies came from is unharmed.
    EXPECT_EQ(live.row(0), uniformRow(4, 12, 0, 0, 0));
    // A freed record can be given storage again.
    ASSERT_EQ(ikAllocBitmap(&freed, 1), IK_SUCCESS);
    EXPECT_EQ(ikFreeBitmap(&freed), IK_SUCCESS);
}

TEST(Bitmaps, RowsAreBlackFirstThenTheFillColourAsBlueGreenRed)
{
    Bitmap bitmap(3, 2);
    for (int32_t row = 0; row < 2; ++row)
        EXPECT_EQ(bitmap.row(row), uniformRow(3, 12, 0, 0, 0)) << "row " << row;
    ASSERT_EQ(ikFillBitmap(bitmap.get(), 0x00332211), IK_SUCCESS);  // red 11, green 22, blue 33
    // The rows above were read without this call and these are read between access and release;
    // both ways must work.
    ASSERT_EQ(ikAccessBitmap(bitmap.get()), IK_SUCCESS);
    for (int32_t row = 0; row < 2; ++row)
        EXPECT_EQ(bitmap.row(row), uniformRow(3, 12, 0x33, 0x22, 0x11)) << "row " << row;
    EXPECT_EQ(ikReleaseBitmap(bitmap.get()), IK_SUCCESS);
}

TEST(Bitmaps, GetRowCopiesAtMostTheCountAndRefusesRowsOutside)
{
    Bitmap bitmap(3, 2);
    ikFillBitmap(bitmap.get(), 0x00030201);
    // Three different channel values, so swapped channels would show: red 1, green 2 and blue 3
    // are stored as 3, 2, 1. The vector has 20 bytes, as many as each output buffer below.
    const std::vector<uint8_t> full = uniformRow(3, 12, 3, 2, 1);
    struct Case {
        int32_t count;
        int32_t copied;
    };
    // The counts need not end on a pixel: 4 stops inside the second pixel and 10 inside the
    // padding. From 13 up the copy stops at the row's 12 bytes, which INT32_MAX relies on, as the
    // buffer has only 20.
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{4, 4}, Case{10, 10}, Case{12, 12},
                         Case{13, 12}, Case{INT32_MAX, 12}}) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        std::vector<uint8_t> out(20, kUntouched);
        EXPECT_EQ(ikGetBitmapRow(bitmap.get(), out.data(), 1, c.count), c.copied);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], i < static_cast<size_t>(c.copied) ? full[i] : kUntouched) << i;
    }
    std::vector<uint8_t> out(20, kUntouched);
    // With a height of 2 the valid rows are 0 and 1, so -1 and 2 are the nearest ones outside.
    for (const int32_t row : {-1, 2, INT32_MAX, INT32_MIN})
        EXPECT_EQ(ikGetBitmapRow(bitmap.get(), out.data(), row, 12), IK_ERR_BAD_ROW) << row;
    EXPECT_EQ(ikGetBitmapRow(bitmap.get(), out.data(), 0, -1), IK_ERR_BAD_ROW);
    EXPECT_EQ(ikGetBitmapRow(bitmap.get(), nullptr, 0, 12), IK_ERR_BAD_ROW);
    EXPECT_EQ(std::count(out.begin(), out.end(), kUntouched), 20);
}

// What a context draws lands in the rows, and rows count from the bottom of the picture.
TEST(DeviceContexts, DrawIntoTheRowsWhichCountFromTheBottom)
{
    Bitmap bitmap(5, 3);
    ikFillBitmap(bitmap.get(), 0x00FFFFFF);
    DeviceContext dc = ikCreateDC(bitmap.get());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->bitmap, bitmap.get());
    cairo_t* cr = dc->cairo;
    // Without antialiasing a pixel is either painted or not, so the rows can be compared with
    // exact colours.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 5, 1);  // the picture's top line
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 1, 2, 2, 1);  // two pixels of the bottom line
    cairo_fill(cr);
    EXPECT_EQ(ikDeleteDC(dc), IK_SUCCESS);
    ASSERT_EQ(ikAccessBitmap(bitmap.get()), IK_SUCCESS);

    // Cairo counts lines from the top, so line y is row height - 1 - y: the red line at y = 0 is
    // row 2, and the blue pixels at y = 2 are in row 0.
    EXPECT_EQ(bitmap.row(2), uniformRow(5, 16, 0, 0, 0xFF));
    EXPECT_EQ(bitmap.row(1), uniformRow(5, 16, 0xFF, 0xFF, 0xFF));
    std::vector<uint8_t> bottom = uniformRow(5, 16, 0xFF, 0xFF, 0xFF);
    // The rectangle starts at x = 1 and is 2 wide, so bytes 3 to 8 turn from white to blue, which
    // is FF 00 00 in row order.
    for (const size_t x : {1u, 2u}) {
        bottom[3 * x] = 0xFF;
        bottom[3 * x + 1] = 0;
        bottom[3 * x + 2] = 0;
    }
    EXPECT_EQ(bitmap.row(0), bottom);
    ikReleaseBitmap(bitmap.get());
}

TEST(DeviceContexts, AreRefusedWithoutStorageAndDeletedOnce)
{
    BitmapHandle record = garbageRecord();
    ikInitBitmap(&record, 4, 4, 24);
    EXPECT_EQ(ikCreateDC(&record), nullptr);
    EXPECT_EQ(ikCreateDC(nullptr), nullptr);
    EXPECT_EQ(ikDeleteDC(nullptr), IK_ERR_BAD_CONTEXT);

    ASSERT_EQ(ikAllocBitmap(&record, 1), IK_SUCCESS);
    DeviceContext dc = ikCreateDC(&record);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ikDeleteDC(dc), IK_SUCCESS);
    // The pointer is stale by now, and the second call must still answer with a code.
    EXPECT_EQ(ikDeleteDC(dc), IK_ERR_BAD_CONTEXT);
    EXPECT_EQ(ikFreeBitmap(&record), IK_SUCCESS);
}

// Freeing a bitmap before its context leaves the context's storage alive until it is deleted.
TEST(DeviceContexts, OutliveTheirBitmapSafely)
{
    BitmapHandle record = garbageRecord();
    ikInitBitmap(&record, 64, 64, 24);
    ASSERT_EQ(ikAllocBitmap(&record, 1), IK_SUCCESS);
    DeviceContext dc = ikCreateDC(&record);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(ikFreeBitmap(&record), IK_SUCCESS);
    cairo_set_source_rgb(dc->cairo, 0, 1, 0);
    // Paints all 64 x 64 pixels, so the whole storage has to be still there although the record
    // has let go of it.
    cairo_paint(dc->cairo);
    EXPECT_EQ(cairo_status(dc->cairo), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(ikDeleteDC(dc), IK_SUCCESS);
}

}  // namespace
