// fltInfo and fltFreeData against the recording kernels: the picture size, the FileInfo
// fields, who owns the cache and the drawing, and that every failure leaves the host's
// records as they were and leaks nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "interface/exports.h"
#include "interface/results.h"
#include "tests/builder/dgn_builder.h"
#include "tests/recording/recording.h"

using namespace recording;
using dgnbuild::Builder;

namespace {

// A fill byte that differs from the values the filter is expected to write, so a field left alone
// can be told from one set to 0 or 1.
constexpr uint8_t kUntouched = 0xEE;
void* const kOldSlot = reinterpret_cast<void*>(0x5107);  // never followed by the filter

// A design with no elements between the signature and the end marker, so a successful run
// exercises the bookkeeping of fltInfo without adding objects.
Bytes emptyDesign()
{
    return Builder().signature(40).endOfDesign().bytes();
}

// Fixture whose request points at its own FileInfo and file state, both pre-filled with a pattern
// so that tests can see what was written and what was not.
class Info : public RecordingTest {
protected:
    // Tests that loop over cases call this again for each round, so it has to put back the whole
    // request and both records, not just what one test changed.
    void SetUp() override
    {
        RecordingTest::SetUp();
        std::memset(&info_, kUntouched, sizeof info_);
        std::memset(&state_, kUntouched, sizeof state_);
        // Set after the fill, so a failed call can be checked for leaving the slot alone and a
        // successful one for replacing it.
        state_.privateData = kOldSlot;
        std::memset(&request_, 0, sizeof request_);
        request_.fileInfo = &info_;
        request_.fileState = &state_;
        // Mode 1 takes the requested size without asking vkFitSize; tests that need the kernel
        // call must choose another mode.
        request_.sizingMode = 1;
        request_.xResolution = 300;
        request_.yResolution = 72;
    }

    int32_t info(const Bytes& bytes)
    {
        request_.fileHandle = openBytes(bytes);
        return fltInfo(&request_);
    }

    // Meaningful only after a successful info() with a file state. Until then the slot holds
    // kOldSlot, which must not be dereferenced.
    InfoCache* cache() const { return static_cast<InfoCache*>(state_.privateData); }

    // Releases the cache as the host does once it is done with the file.
    void freeData()
    {
        EXPECT_EQ(fltFreeData(cache(), 0), FLT_SUCCESS);
        // Cleared because the cache is gone: a later cache() gives null instead of a dangling
        // pointer.
        state_.privateData = nullptr;
    }

    // Compares the whole FileInfo bytewise, padding included, which is why the reference copy is
    // filled by memset as in SetUp and not built field by field.
    void expectRecordsUntouched(const std::string& when)
    {
        FileInfo pristine;
        std::memset(&pristine, kUntouched, sizeof pristine);
        EXPECT_EQ(std::memcmp(&info_, &pristine, sizeof info_), 0) << "FileInfo written " << when;
        EXPECT_EQ(state_.privateData, kOldSlot) << "privateData written " << when;
    }

    InfoRequest request_{};
    FileInfo info_{};
    HostFileState state_{};
};

// A width or height of zero or less becomes 400 before any fitting. The image size is the height
// times a row of 3 bytes per pixel rounded up to a multiple of 4: 101 pixels take 303 bytes,
// rounded to 304, and 10 rows make 3040.
TEST_F(Info, PictureSizeFromTheRequestOrTheKernel)
{
    const struct {
        int32_t width, height, mode;
        bool kernelReplaces;
        int32_t fitWidth, fitHeight;     // what vkFitSize receives (mode other than 1)
        int32_t reportedWidth, reportedHeight;
        uint32_t imageSize;
    } cases[] = {
        {0, -5, 1, false, 0, 0, 400, 400, 480000},
        {101, 10, 1, false, 0, 0, 101, 10, 3040},
        {-1, 300, 1, false, 0, 0, 400, 300, 360000},
        {0, 0, 0, true, 400, 400, 123, 45, 372 * 45},
        {640, -1, 7, false, 640, 400, 640, 400, 1920 * 400},
    };
    for (const auto& c : cases) {
        SetUp();
        request_.width = c.width;
        request_.height = c.height;
        request_.sizingMode = c.mode;
        if (c.kernelReplaces)
            setFitSize(c.reportedWidth, c.reportedHeight);
        const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                  ", mode " + std::to_string(c.mode);
        ASSERT_EQ(info(emptyDesign()), FLT_SUCCESS) << label;
        const auto fits = callsNamed("vkFitSize");
        if (c.mode == 1) {
            EXPECT_TRUE(fits.empty()) << label;
        } else {
            ASSERT_EQ(fits.size(), 1u) << label;
            // The size is fitted against the very drawing that the cache then keeps.
            EXPECT_EQ(fits[0]->pointer(0), cache()->drawing) << label;
            EXPECT_EQ(fits[0]->arg(1), c.mode) << label;
            // The recorded values are those passed in, not those handed back: in the mode 0 case
            // the kernel receives 400 x 400 and replaces it with 123 x 45, which is what FileInfo
            // must report.
            EXPECT_EQ(fits[0]->recordAs<int32_t>(0), c.fitWidth) << label;
            EXPECT_EQ(fits[0]->recordAs<int32_t>(1), c.fitHeight) << label;
        }
        EXPECT_EQ(info_.width, c.reportedWidth) << label;
        EXPECT_EQ(info_.height, c.reportedHeight) << label;
        EXPECT_EQ(info_.imageSize, c.imageSize) << label;
        // Each round's cache is released before TearDown, since the next SetUp overwrites the slot
        // holding the only pointer to it.
        freeData();
        TearDown();
    }
}

TEST_F(Info, FillsExactlyTheFileInfoFieldsItOwns)
{
    ASSERT_EQ(info(emptyDesign()), FLT_SUCCESS);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info_);
    EXPECT_EQ(info_.format, FLT_FORMAT_DGN);
    EXPECT_EQ(info_.bitsPerPixel, 24);
    // Five bytes, so the terminating null is compared too.
    EXPECT_EQ(std::memcmp(info_.compression, "None", 5), 0);
    EXPECT_EQ(info_.hostField60, 0);
    EXPECT_EQ(info_.hostField64, 1);
    EXPECT_EQ(info_.xResolution, 300);
    EXPECT_EQ(info_.yResolution, 72);
    // Samples of bytes the filter does not own. Clearing the whole record before filling it in
    // would fail here, even with the fields above correct.
    for (size_t i : {4, 19, 32, 35, 45, 59, 68, 75})
        EXPECT_EQ(bytes[i], kUntouched) << "byte " << i;
    freeData();
}

// With no drawing in the request, fltInfo makes one itself and marks the cache as its owner; that
// mark decides whether fltFreeData also frees the drawing.
TEST_F(Info, CacheOfItsOwnDrawingIsReleasedWithIt)
{
    ASSERT_EQ(info(emptyDesign()), FLT_SUCCESS);
    ASSERT_NE(state_.privateData, kOldSlot);
    ASSERT_NE(cache(), nullptr);
    EXPECT_EQ(cache()->ownsDrawing, 1);
    VectorHandle* drawing = cache()->drawing;
    const auto inits = callsNamed("vkInitHandle");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0]->pointer(0), drawing);
    EXPECT_EQ(callsNamed("vkBeginDrawing").at(0)->pointer(0), drawing);
    // Address, size and tag must match in one block, which shows that the drawing is a separate
    // kernel allocation and not a part of the cache record.
    bool drawingIsAKernelBlock = false;
    for (const Block& block : liveBlocks())
        drawingIsAKernelBlock |= block.address == drawing && block.size == sizeof(VectorHandle) &&
                                 block.tag == Tag::Kernel;
    EXPECT_TRUE(drawingIsAKernelBlock);
    EXPECT_EQ(liveBlocks().size(), 2u);  // the cache record and the drawing

    EXPECT_EQ(fltFreeData(cache(), 1), FLT_SUCCESS);  // other kinds leave it alone
    EXPECT_EQ(fltFreeData(nullptr, 0), FLT_SUCCESS);
    EXPECT_EQ(liveBlocks().size(), 2u);
    // The call count before the release is the index of the first call it makes. The drawing has
    // to go first, as its pointer is kept in the cache.
    const size_t before = calls().size();
    freeData();
    EXPECT_EQ(calls()[before].name, "vkFreeHandle");
    EXPECT_EQ(calls()[before].pointer(0), drawing);
    EXPECT_TRUE(liveBlocks().empty());
}

// A supplied drawing skips vkInitHandle, which would discard the host's preparation, but
// vkBeginDrawing still runs on it.
TEST_F(Info, HostDrawingIsUsedAsPreparedAndStaysTheHosts)
{
    VectorHandle drawing;
    std::memset(&drawing, 0x3C, sizeof drawing);
    request_.drawing = &drawing;
    ASSERT_EQ(info(emptyDesign()), FLT_SUCCESS);
    EXPECT_EQ(cache()->drawing, &drawing);
    EXPECT_EQ(cache()->ownsDrawing, 0);
    EXPECT_EQ(countOf("vkInitHandle"), 0u);
    EXPECT_EQ(callsNamed("vkBeginDrawing").at(0)->pointer(0), &drawing);
    freeData();
    EXPECT_EQ(countOf("vkFreeHandle"), 0u);
}

// With no slot to hand the cache over in, fltInfo must release it before returning, along with a
// drawing of its own, yet still report the picture size.
TEST_F(Info, WithoutAFileStateNothingIsKept)
{
    request_.fileState = nullptr;
    ASSERT_EQ(info(emptyDesign()), FLT_SUCCESS);
    EXPECT_EQ(info_.width, 400);
    EXPECT_EQ(countOf("vkFreeHandle"), 1u);
    EXPECT_TRUE(liveBlocks().empty());

    // Starts the call records afresh for the second half, so the vkFreeHandle counted above does
    // not spoil the zero expected below. The request keeps its null file state.
    reset();
    VectorHandle drawing{};
    request_.drawing = &drawing;
    ASSERT_EQ(info(emptyDesign()), FLT_SUCCESS);
    EXPECT_EQ(countOf("vkFreeHandle"), 0u);
    EXPECT_TRUE(liveBlocks().empty());
}

TEST_F(Info, ReadsTheFileFromItsFirstByteWhereverItStands)
{
    request_.fileHandle = openBytes(emptyDesign());
    ikSeek(request_.fileHandle, 17, IK_SEEK_SET);
    // Taken after the test's own ikSeek, so the search below finds the filter's first file call
    // and not that one.
    const size_t before = calls().size();
    ASSERT_EQ(fltInfo(&request_), FLT_SUCCESS);
    const Call* firstFileCall = nullptr;
    for (size_t i = before; i < calls().size() && firstFileCall == nullptr; ++i)
        if (calls()[i].name == "ikSeek" || calls()[i].name == "ikRead")
            firstFileCall = &calls()[i];
    ASSERT_NE(firstFileCall, nullptr);
    EXPECT_EQ(firstFileCall->name, "ikSeek");
    EXPECT_EQ(firstFileCall->arg(0), request_.fileHandle);
    EXPECT_EQ(firstFileCall->arg(1), 0);
    EXPECT_EQ(firstFileCall->arg(2), IK_SEEK_SET);
    // Reading ends exactly behind the end-of-design marker, which here is also the end of the
    // file.
    EXPECT_EQ(filePosition(request_.fileHandle), static_cast<int32_t>(emptyDesign().size()));
    EXPECT_EQ(countOf("ikClose"), 0u);  // the handle is the host's
    freeData();
}

TEST_F(Info, FailuresLeaveTheHostsRecordsAloneAndLeakNothing)
{
    Bytes cut = emptyDesign();
    // Without its last byte the end marker is incomplete, which must count as a read error and not
    // as a normal end.
    cut.pop_back();
    const struct {
        const char* what;
        Bytes bytes;
        void (*inject)();
        int32_t result;
    } cases[] = {
        {"wrong signature", {0x09, 0x08, 0x10, 0x00}, [] {}, FLT_ERR_INVALID_FORMAT},
        {"one byte", {0x08}, [] {}, FLT_ERR_FILE_READ},
        {"cut inside the end-of-design marker", cut, [] {}, FLT_ERR_FILE_READ},
        {"vkFitSize fails", emptyDesign(), [] { failCall("vkFitSize", -55); }, -55},
    };
    for (bool hostDrawing : {false, true}) {
        for (const auto& c : cases) {
            SetUp();
            VectorHandle drawing{};
            request_.drawing = hostDrawing ? &drawing : nullptr;
            // Under the default mode 1 vkFitSize is not called, and its injected failure would go
            // unnoticed.
            request_.sizingMode = 0;
            c.inject();
            const std::string label = std::string(c.what) + (hostDrawing ? ", host drawing" : "");
            EXPECT_EQ(info(c.bytes), c.result) << label;
            expectRecordsUntouched(label);
            // A drawing made by the filter is freed once on failure; the host's is left for the
            // host to free.
            EXPECT_EQ(countOf("vkFreeHandle"), hostDrawing ? 0u : 1u) << label;
            expectClean(label);
            reset();
        }
    }
}

// A first run without failures counts the allocations, then each run after it makes the next one
// fail, so new allocations in the filter are covered without changing the test.
TEST_F(Info, EveryAllocationFailingInTurn)
{
    // A long element makes the element buffer grow once.
    const Bytes design = Builder().signature().element(7, Bytes(3000, 0)).endOfDesign().bytes();
    for (bool hostDrawing : {false, true}) {
        SetUp();
        VectorHandle drawing{};
        request_.drawing = hostDrawing ? &drawing : nullptr;
        ASSERT_EQ(info(design), FLT_SUCCESS);
        const int allocations = static_cast<int>(countOf("ikAlloc"));
        // Keeps the loop below from passing with nothing to do. A drawing made by the filter costs
        // one allocation more than a supplied one.
        ASSERT_GE(allocations, hostDrawing ? 3 : 4);
        freeData();
        expectClean();
        for (int nth = 1; nth <= allocations; ++nth) {
            SetUp();
            // Needed again because SetUp has just zeroed the request.
            request_.drawing = hostDrawing ? &drawing : nullptr;
            failAlloc(nth);
            const std::string label = "allocation " + std::to_string(nth) + " of " +
                                      std::to_string(allocations) +
                                      (hostDrawing ? ", host drawing" : "");
            EXPECT_EQ(info(design), FLT_ERR_NO_MEMORY) << label;
            expectRecordsUntouched(label);
            expectClean(label);
        }
    }
}

// A conversion failing after objects were added: the host's drawing keeps them.
TEST_F(Info, HostDrawingKeepsWhatWasConvertedBeforeAFailure)
{
    // The first line is whole and converted, the second is cut short, so exactly one object
    // reaches the drawing before the read error. It is not rolled back, while FileInfo and the
    // slot stay as they were.
    VectorHandle drawing{};
    request_.drawing = &drawing;
    Bytes cut = Builder().signature().line({0, 0}, {5, 5}).line({1, 1}, {2, 2}).bytes();
    cut.resize(cut.size() - 3);  // the second line ends inside the file's end
    EXPECT_EQ(info(cut), FLT_ERR_FILE_READ);
    const auto adds = callsNamed("vkAddObject");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0]->pointer(0), &drawing);
    EXPECT_EQ(countOf("vkFreeHandle"), 0u);
    expectRecordsUntouched("after the failure");
}

}  // namespace
