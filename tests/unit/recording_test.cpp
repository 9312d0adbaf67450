// The recording kernels themselves: the ledger catches what it promises to catch, failures
// are injected where asked, and the records are copied as they were passed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/c_runtime.h"
#include "tests/recording/recording.h"

using namespace recording;

namespace {

// Adds nothing of its own; it gives each test the set-up and tear-down of the recording kernels.
class RecordingKernels : public RecordingTest {};

// This helper and the four after it each commit one fault, have the ledger checked, and reset, so
// that the fault does not reach the next helper or the fixture's tear-down.
void leakABlock()
{
    ikAlloc(12);
    expectClean();
    reset();
}

void freeTwice()
{
    void* block = ikAlloc(4);
    ikFree(block);
    ikFree(block);
    expectClean();
    reset();
}

// Tags tie a block to its allocator: `crtFree` may not release what `ikAlloc` gave.
void freeWithTheWrongAllocator()
{
    void* block = ikAlloc(4);
    crtFree(block);
    ikFree(block);  // the block stays live after the refused free
    expectClean();
    reset();
}

// A drawing is two things to release: what `vkInitHandle` set up in it, and the block it lies in.
// Freeing the block first must be reported, although the block itself is not leaked.
void freeADrawingBeforeItsKernelPart()
{
    auto* drawing = static_cast<VectorHandle*>(ikAlloc(sizeof(VectorHandle)));
    vkInitHandle(drawing);
    ikFree(drawing);
    expectClean();
    reset();
}

// The handle is dropped on purpose; open files count in the ledger as blocks do.
void leaveAFileOpen()
{
    addFile("a.dgn", {1, 2});
    ikOpen("a.dgn", IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    expectClean();
    reset();
}

// EXPECT_NONFATAL_FAILURE wants exactly one failure holding the given text, so a helper that set
// off two reports would fail here as well.
TEST_F(RecordingKernels, LedgerReportsLeaksDoubleFreesAndMismatches)
{
    EXPECT_NONFATAL_FAILURE(leakABlock(), "leaked block of 12 bytes from ikAlloc");
    EXPECT_NONFATAL_FAILURE(freeTwice(), "double free");
    EXPECT_NONFATAL_FAILURE(freeWithTheWrongAllocator(), "crtFree of a block from ikAlloc");
    EXPECT_NONFATAL_FAILURE(freeADrawingBeforeItsKernelPart(), "vkFreeHandle has not released");
    EXPECT_NONFATAL_FAILURE(leaveAFileOpen(), "not closed");
}

// One block of each of the four tags is live at once, so a block filed under the wrong tag shifts
// two counts.
TEST_F(RecordingKernels, AllocationsAreTrackedByTag)
{
    void* kernel = ikAlloc(10);
    void* crt = crtMalloc(20);
    BitmapHandle bitmap{};
    ikInitBitmap(&bitmap, 5, 3, 24);
    // 5 pixels of 24 bits take 15 bytes, and a row is padded to a multiple of 4.
    EXPECT_EQ(bitmap.bytesPerLine, 16);  // 15 rounded up to 4
    EXPECT_EQ(bitmap.storage, nullptr);
    // Only this call gives the bitmap its storage; `ikInitBitmap` just fills in the layout.
    EXPECT_EQ(ikAllocBitmap(&bitmap, 1), IK_SUCCESS);
    DeviceContext context = ikCreateDC(&bitmap);
    EXPECT_EQ(liveCount(Tag::Kernel), 1u);
    EXPECT_EQ(liveCount(Tag::CRuntime), 1u);
    EXPECT_EQ(liveCount(Tag::BitmapStorage), 1u);
    EXPECT_EQ(liveCount(Tag::DeviceContext), 1u);
    ikDeleteDC(context);
    ikFreeBitmap(&bitmap);
    crtFree(crt);
    ikFree(kernel);
    EXPECT_TRUE(liveBlocks().empty());
}

// The two allocators count separately: the second `ikAlloc` fails while the first `crtMalloc`
// does. The third `ikAlloc` works again, so a failure strikes once.
TEST_F(RecordingKernels, NthAllocationFails)
{
    failAlloc(2);
    failCrtMalloc(1);
    void* first = ikAlloc(1);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(ikAlloc(1), nullptr);
    void* third = ikAlloc(1);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(crtMalloc(1), nullptr);
    ikFree(first);
    ikFree(third);
}

// With a position given, only that call returns the code: adds 1 and 3 succeed and add 2 gives -7.
// The failure of `ikCreateDC` is set without a position.
TEST_F(RecordingKernels, InjectedCodesOnEveryOrOneCall)
{
    failCall("vkAddObject", -7, 2);
    failCall("ikCreateDC", 0);
    LineDescriptor line{};
    line.header.size = sizeof line;
    VectorObjectRef ref{};
    EXPECT_EQ(vkAddObject(nullptr, nullptr, VK_OBJECT_LINE, &line, &ref), VK_SUCCESS);
    EXPECT_NE(ref.id, 0u);
    VectorObjectRef second{};
    EXPECT_EQ(vkAddObject(nullptr, nullptr, VK_OBJECT_LINE, &line, &second), -7);
    // A refused add leaves the caller's reference untouched at 0.
    EXPECT_EQ(second.id, 0u);
    // The reference is optional: null is accepted.
    EXPECT_EQ(vkAddObject(nullptr, nullptr, VK_OBJECT_LINE, &line, nullptr), VK_SUCCESS);
    BitmapHandle bitmap{};
    // For a call that returns a handle, the injected 0 comes back as null.
    EXPECT_EQ(ikCreateDC(&bitmap), nullptr);
}

TEST_F(RecordingKernels, MemoryFilesReadSeekAndRefuseUnknownNames)
{
    addFile("plan.dgn", {1, 2, 3, 4, 5});
    EXPECT_LT(ikOpen("other.dgn", IK_OPEN_READ_BINARY, IK_PERMISSION_READ), 0);
    const int32_t file = ikOpen("plan.dgn", IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    ASSERT_GE(file, 0);
    uint8_t buffer[8] = {};
    EXPECT_EQ(ikRead(file, buffer, 2), 2);
    EXPECT_EQ(ikSeek(file, 0, IK_SEEK_CUR), 2);
    // Asking for 8 bytes at position 2 of 5 gives the 3 that are left, not an error. They land at
    // the start of the buffer, so `buffer[2]` is the file's last byte, 5.
    EXPECT_EQ(ikRead(file, buffer, 8), 3);
    EXPECT_EQ(buffer[2], 5);
    EXPECT_EQ(ikSeek(file, 1, IK_SEEK_SET), 1);
    EXPECT_EQ(filePosition(file), 1);
    EXPECT_EQ(openedFileCount(), 1u);
    ikClose(file);
    EXPECT_EQ(openedFileCount(), 0u);

    // `openBytes` returns a handle that can be read at once, with no name and no `ikOpen`.
    const int32_t host = openBytes({9});
    EXPECT_EQ(ikRead(host, buffer, 4), 1);
    EXPECT_EQ(buffer[0], 9);
}

// Records and the points they refer to are copied during the call, so later changes by the caller
// do not show in the log.
TEST_F(RecordingKernels, RecordsAreCopiedAsPassed)
{
    // Left without an initialiser, so the pattern found at byte 8 must come from `vkInitObject`.
    // Size and type are set after it, or the pattern could overwrite them.
    PolygonDescriptor polygon;
    vkInitObject(&polygon);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&polygon)[8], initPattern(8));
    polygon.header.size = sizeof polygon;
    polygon.header.type = VK_OBJECT_POLYGON;
    VectorPoint points[2] = {{1, 2, 0, 0}, {3, 4, 0, 0}};
    polygon.points = points;
    polygon.pointCount = 2;
    vkAddObject(nullptr, nullptr, VK_OBJECT_POLYGON, &polygon, nullptr);
    points[0].x = 99;  // the copy was taken during the call

    const Call& add = *callsNamed("vkAddObject").at(0);
    EXPECT_EQ(add.records.at(0).size(), sizeof polygon);
    EXPECT_TRUE(initHeaderIntact(add.records[0]));
    ASSERT_EQ(add.points.size(), 2u);
    EXPECT_EQ(add.points[0].x, 1.0);
    EXPECT_EQ(add.arg(2), VK_OBJECT_POLYGON);

    // `vkFitSize` takes its sizes in and out through the same two variables: the log has to hold
    // 400 by 300, as passed, while the caller gets 640 by 480.
    int32_t width = 400, height = 300;
    setFitSize(640, 480);
    vkFitSize(nullptr, 0, &width, &height);
    const Call& fit = *callsNamed("vkFitSize").at(0);
    EXPECT_EQ(fit.recordAs<int32_t>(0), 400);
    EXPECT_EQ(fit.recordAs<int32_t>(1), 300);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The names given are only a filter: the answer is in the order of the calls, and
    // `vkAddObject`, not asked for, is missing from it.
    EXPECT_EQ(callNames({"vkFitSize", "vkInitObject"}),
              (std::vector<std::string>{"vkInitObject", "vkFitSize"}));
}

// Row 258 does not fit in one byte: a pattern that kept only the low byte would read back as row
// 2. Two pixels of 24 bits take 6 bytes, padded to the 8 that `row` holds.
TEST_F(RecordingKernels, BitmapRowsCarryTheirRowNumber)
{
    BitmapHandle bitmap{};
    ikInitBitmap(&bitmap, 2, 300, 24);
    ikAllocBitmap(&bitmap, 1);
    uint8_t row[8] = {};
    ikGetBitmapRow(&bitmap, row, 258, bitmap.bytesPerLine);
    EXPECT_EQ(rowNumberOf(row), 258);
    EXPECT_EQ(Bytes(row, row + 8), rowPattern(258, 8));
    ikFreeBitmap(&bitmap);
}

}  // namespace
