// fltLoad against the recording kernels: the calls of each mode and source in their order,
// who releases what on every path, the host bitmap's fields and the rows handed to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dgn/reader.h"
#include "interface/exports.h"
#include "interface/results.h"
#include "tests/builder/dgn_builder.h"
#include "tests/recording/recording.h"

namespace {

using recording::Call;

// Five pixels take 15 bytes, so each row carries one byte of padding. The traces below spell out 5
// and 16 as text and must change along with this value.
constexpr int32_t kWidth = 5;
constexpr int32_t kBytesPerLine = 16;  // 5 pixels of 3 bytes, rounded up to 4
constexpr uint32_t kUserData = 0x5EED;
// Every byte of the host bitmap starts as this, so a write to a field the load should leave alone
// shows up in the byte comparison.
constexpr uint8_t kHostPattern = 0x77;
// Differs from the 1 a raster load stores and from the fill pattern, so a check can tell the
// field's value before the load from its value after.
constexpr int32_t kHostComplete = 42;

// What the host's row callback was handed on one call, and what had just happened.
struct RowSeen {
    // The address of the Host, narrowed to 32 bits.
    uint32_t context;
    BitmapHandle* bitmap;
    // Kept for comparing addresses only: the load frees the row buffer before it returns, so
    // nothing may read through this afterwards.
    const uint8_t* buffer;
    int32_t bitmapRow;  // the row the buffer's bytes came from
    uint32_t rowFlags;
    int32_t rowIndex;
    uint32_t lineCount;
    uint32_t userData;
    std::string lastKernelCall;
    int32_t workingComplete;  // the working bitmap's field at byte 48 during the call
};

// The host: notes every row and answers 1, or `stopResult` at row index `stopAt`.
struct Host {
    std::vector<RowSeen> rows;
    // No row index is -1, so by default no row stops the load. The failure table also relies on
    // it: `stopAt + 1` is the number of rows expected, 0 when the callback is never reached.
    int32_t stopAt = -1;
    int32_t stopResult = 0;
};

// Finds the load's own bitmap as the argument of the latest ikInitBitmap, because the callback is
// handed only the host's. The pointer is good only while the load runs, and it is null when no
// bitmap was initialised; noteRow dereferences it unchecked, so it counts on ikInitBitmap coming
// before any row.
BitmapHandle* workingBitmap()
{
    const auto inits = recording::callsNamed("ikInitBitmap");
    return inits.empty() ? nullptr
                         : static_cast<BitmapHandle*>(const_cast<void*>(inits.back()->pointer(0)));
}

int32_t noteRow(uint32_t context, BitmapHandle* bitmap, uint8_t* row, uint32_t rowFlags,
                int32_t rowIndex, uint32_t lineCount, uint32_t userData)
{
    // The callback's context has 32 bits, so this round trip through an integer gives the Host
    // back only where pointers are no wider than that.
    auto* host = reinterpret_cast<Host*>(static_cast<uintptr_t>(context));
    const auto& log = recording::calls();
    // The row number has to be taken from the buffer now, since the next row overwrites the same
    // buffer.
    host->rows.push_back(RowSeen{context, bitmap, row, recording::rowNumberOf(row), rowFlags,
                                 rowIndex, lineCount, userData,
                                 log.empty() ? std::string() : log.back().name,
                                 workingBitmap()->complete});
    // Anything but FLT_SUCCESS ends the delivery, and fltLoad returns that value as its own
    // result, 0 included.
    return rowIndex == host->stopAt ? host->stopResult : FLT_SUCCESS;
}

// Holds no drawable element, so its conversion adds no layers or objects and its calls are the
// short fixed list in conversionOf.
recording::Bytes emptyDesign()
{
    dgnbuild::Builder file;
    file.signature().endOfDesign();
    return file.bytes();
}

// A design cut off inside an element: the conversion fails reading on.
recording::Bytes unterminatedDesign()
{
    dgnbuild::Builder file;
    file.signature().line({0, 0}, {10, 10});
    recording::Bytes bytes = file.bytes();
    // Takes the last 5 bytes off the line element, so the reader runs out of file in its body and
    // never meets an end of design.
    bytes.resize(bytes.size() - 5);
    return bytes;
}

// Holds one request with everything it points to, and turns the recorded kernel calls into
// readable text. Most tests fill the request with raster(), call fltLoad and compare trace() with
// an expected list; those that need a cached drawing put cacheFromInfo() before this and
// freeCache() after.
class LoadTest : public recording::RecordingTest {
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        addFiles();
        resetHost();
        // Zeroing leaves drawing, fileState and paintFlag unset, so a test names only the fields
        // it depends on.
        std::memset(&request_, 0, sizeof request_);
        std::memset(&fileState_, 0, sizeof fileState_);
    }

    // A fresh host bitmap and callback for the next load.
    void resetHost()
    {
        // The fill must come first, as it covers `complete` too. Assigning host_ in place keeps
        // its address, so a callbackContext set earlier stays valid.
        std::memset(&hostBitmap_, kHostPattern, sizeof hostBitmap_);
        hostBitmap_.complete = kHostComplete;
        host_ = Host();
    }

    // Called again after each recording::reset() in the loops below, so that every case finds its
    // files.
    static void addFiles()
    {
        recording::addFile("plan.dgn", emptyDesign());
        recording::addFile("unterminated.dgn", unterminatedDesign());
    }

    // Sets what a raster load needs but leaves drawing, fileState and paintFlag as they were. A
    // test that changes those, or the mode, per case must do so itself, and the mode only after
    // this call. The two resolutions differ so that swapping them would be noticed.
    void raster(int32_t height, const char* fileName = "plan.dgn")
    {
        request_.fileName = fileName;
        request_.bitmap = &hostBitmap_;
        request_.rowCallback = noteRow;
        request_.userData = kUserData;
        request_.width = kWidth;
        request_.height = height;
        request_.callbackContext = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&host_));
        request_.mode = FLT_MODE_RASTER;
        request_.xResolution = 300;
        request_.yResolution = 200;
    }

    // fltInfo leaves its cache, with a drawing of its own, in the file state.
    void cacheFromInfo()
    {
        // The request structures are locals and last only for the fltInfo call; what outlives it
        // is the cache in fileState_.privateData, which the test must hand to freeCache(). The
        // calls made here stay in the log, so later traces start from a position noted afterwards.
        InfoRequest info;
        std::memset(&info, 0, sizeof info);
        FileInfo fileInfo;
        info.fileHandle = recording::openBytes(emptyDesign());
        info.fileInfo = &fileInfo;
        info.fileState = &fileState_;
        info.sizingMode = 1;
        ASSERT_EQ(fltInfo(&info), FLT_SUCCESS);
        ASSERT_NE(fileState_.privateData, nullptr);
        request_.fileState = &fileState_;
    }

    // Null before cacheFromInfo() and after freeCache().
    InfoCache* cache() { return static_cast<InfoCache*>(fileState_.privateData); }

    // fltFreeData receives the cache and not the file state, so the pointer to it has to be
    // cleared here.
    void freeCache()
    {
        ASSERT_NE(cache(), nullptr);
        EXPECT_EQ(fltFreeData(cache(), 0), FLT_SUCCESS);
        fileState_.privateData = nullptr;
    }

    // The calls from `from` on as text: the name, then each argument: a known pointer or file
    // handle by its name, 0, a small number in decimal, anything else "?". Blocks are named
    // by the size they were allocated with. The reader's ikRead and ikSeek are left out.
    std::vector<std::string> trace(size_t from) const
    {
        // Grows while the log is walked: allocations and device contexts add their results, so a
        // later argument can be written by name. The fixed entries come from the current request
        // and cache, which means a trace must be taken before freeCache(), or the cached drawing
        // reads as "?".
        std::map<uintptr_t, std::string> pointers = {
            {reinterpret_cast<uintptr_t>(&hostBitmap_), "hostBitmap"},
        };
        if (request_.fileName != nullptr)
            pointers[reinterpret_cast<uintptr_t>(request_.fileName)] = "fileName";
        if (request_.drawing != nullptr)
            pointers[reinterpret_cast<uintptr_t>(request_.drawing)] = "hostDrawing";
        if (const auto* cached = static_cast<const InfoCache*>(fileState_.privateData))
            pointers[reinterpret_cast<uintptr_t>(cached->drawing)] = "cachedDrawing";
        // Two blocks of equal size could not be told apart here. A size not listed is written as
        // "block" and its number, so an unexpected allocation still shows in a failed comparison.
        const std::map<uintptr_t, std::string> sizes = {
            {sizeof(VectorHandle), "drawing"},
            {sizeof(BitmapHandle), "bitmap"},
            {DGN_READER_INITIAL_CAPACITY, "buffer"},
            {kBytesPerLine, "row"},
        };
        // A file handle is a small number that could equal a count or a flag, so it is recognised
        // only as the first argument of ikClose, and only if its ikOpen lies within the traced
        // range.
        int32_t file = -1;
        std::vector<std::string> lines;
        const auto& log = recording::calls();
        for (size_t i = from; i < log.size(); ++i) {
            const Call& call = log[i];
            // How often the reader reads and seeks depends on its buffering and not on the load's
            // order of work, which is what the traces compare.
            if (call.name == "ikRead" || call.name == "ikSeek")
                continue;
            std::string line = call.name;
            if (call.name == "ikAlloc") {
                const auto named = sizes.find(call.args.at(0));
                const std::string name = named != sizes.end()
                                             ? named->second
                                             : "block" + std::to_string(call.args.at(0));
                if (call.result == 0) {
                    lines.push_back(line + " -> null");
                    continue;
                }
                // Assigning, not inserting, matters: when a freed address is handed out again, it
                // takes the name of the newer block from this point on.
                pointers[static_cast<uintptr_t>(call.result)] = name;
                lines.push_back(line + " -> " + name);
                continue;
            }
            for (size_t a = 0; a < call.args.size(); ++a) {
                const uintptr_t value = call.args[a];
                const auto signedValue = static_cast<int32_t>(value);
                // The order of the tests below decides the text: file handle, then known pointer,
                // then small number. Null is kept out of the pointer lookup, so it is written as 0
                // even if a null drawing was entered in the map.
                const auto known = pointers.find(value);
                if (a == 0 && call.name == "ikClose" && signedValue == file)
                    line += " file";
                else if (known != pointers.end() && value != 0)
                    line += " " + known->second;
                // A 32-bit process's stack lies just below 4 GiB, so a stack address read as
                // signed can be a small negative number; codes and counts stay above -1024,
                // while the stack's own top holds the environment, far more than that.
                else if (signedValue >= -1024 && signedValue <= 65536)
                    line += " " + std::to_string(signedValue);
                else
                    line += " ?";
            }
            // Remembered only after the arguments are written, so the handle affects later lines
            // and not the ikOpen line itself.
            if (call.name == "ikOpen")
                file = static_cast<int32_t>(call.result);
            if (call.name == "ikCreateDC" && call.result != 0)
                pointers[static_cast<uintptr_t>(call.result)] = "dc";
            lines.push_back(line);
        }
        return lines;
    }

    // The host bitmap's bytes other than the three fields a raster load writes.
    std::vector<uint8_t> hostBitmapOtherBytes() const
    {
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&hostBitmap_),
                                   reinterpret_cast<const uint8_t*>(&hostBitmap_ + 1));
        // Each erase moves the bytes behind it down by 4, so the fields must be listed from the
        // highest offset to the lowest; otherwise the later offsets would point at the wrong
        // bytes. Three fields of 4 bytes explain the `- 12` in the comparisons.
        for (const size_t field : {offsetof(BitmapHandle, yResolution),
                                   offsetof(BitmapHandle, xResolution),
                                   offsetof(BitmapHandle, complete)})
            bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(field),
                        bytes.begin() + static_cast<ptrdiff_t>(field) + 4);
        return bytes;
    }

    // The three fields a load writes are checked one by one, because hostBitmapOtherBytes() leaves
    // them out.
    void expectHostBitmapUntouched() const
    {
        EXPECT_EQ(hostBitmap_.complete, kHostComplete);
        BitmapHandle pristine;
        // A second bitmap with the same fill supplies the value a patterned field reads as,
        // whatever its type.
        std::memset(&pristine, kHostPattern, sizeof pristine);
        EXPECT_EQ(hostBitmap_.xResolution, pristine.xResolution);
        EXPECT_EQ(hostBitmap_.yResolution, pristine.yResolution);
        EXPECT_EQ(hostBitmapOtherBytes(), std::vector<uint8_t>(sizeof(BitmapHandle) - 12, kHostPattern));
    }

    // The resolutions are those raster() puts in the request, so this fits only loads prepared by
    // it.
    void expectHostBitmapLoaded() const
    {
        EXPECT_EQ(hostBitmap_.complete, 1);
        EXPECT_EQ(hostBitmap_.xResolution, 300);
        EXPECT_EQ(hostBitmap_.yResolution, 200);
        EXPECT_EQ(hostBitmapOtherBytes(), std::vector<uint8_t>(sizeof(BitmapHandle) - 12, kHostPattern));
    }

    LoadRequest request_;
    BitmapHandle hostBitmap_;
    HostFileState fileState_;
    // Reached by the callback through its address in the request, so it must stay in place for the
    // whole load.
    Host host_;
};

std::vector<std::string> tail(const std::vector<std::string>& lines, size_t count)
{
    // A trace shorter than `count` comes back whole, so the comparison fails with readable text
    // and no iterator runs off the front.
    return {lines.end() - static_cast<ptrdiff_t>(std::min(count, lines.size())), lines.end()};
}

// The conversion of the empty design into `drawing`, as the trace shows it.
std::vector<std::string> conversionOf(const std::string& drawing)
{
    // The reader's buffer is allocated here but not freed: it outlives the conversion, and each
    // path releases it at its own point, listed by the caller.
    return {"vkBeginDrawing " + drawing, "ikAlloc -> buffer", "vkSetTranslation " + drawing + " 0 0",
            "vkSetRotation " + drawing + " 0", "vkSetCamera " + drawing + " 0"};
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Painting and delivering 3 rows of `drawing`; `stateFree` is what releasing the state frees.
std::vector<std::string> paintingOf(const std::string& drawing,
                                    const std::vector<std::string>& stateFree)
{
    // The state is released between deleting the device context and allocating the row buffer,
    // since painting is the last step that needs it. The "?" is the address of the view origin
    // structure, which has no name in the trace. The numbers 5, 3 and 24 are the width, the height
    // and the bits per pixel, and 16 is the padded row length.
    return joined({{"ikAlloc -> bitmap", "ikInitBitmap bitmap 5 3 24", "ikAllocBitmap bitmap 1",
                    "ikCreateDC bitmap", "ikFillBitmap bitmap 0", "vkSetCamera " + drawing + " 0",
                    "vkSetViewOrigin " + drawing + " ?", "vkPaint dc " + drawing + " 1",
                    "ikDeleteDC dc"},
                   stateFree,
                   {"ikAlloc -> row", "ikAccessBitmap bitmap", "ikGetBitmapRow bitmap row 2 16",
                    "ikGetBitmapRow bitmap row 1 16", "ikGetBitmapRow bitmap row 0 16",
                    "ikReleaseBitmap bitmap", "ikFree row", "ikFreeBitmap bitmap",
                    "ikFree bitmap"}});
}

// The file is closed before painting starts, the reader's buffer goes once painting is done, and
// the drawing is freed last, after the rows are delivered.
TEST_F(LoadTest, RasterWithoutCacheConvertsPaintsDeliversAndReleasesInOrder)
{
    raster(3);
    ASSERT_EQ(fltLoad(&request_), FLT_SUCCESS);
    EXPECT_EQ(trace(0), joined({{"ikAlloc -> drawing", "vkInitHandle drawing",
                                 "ikOpen fileName 32768 256"},
                                conversionOf("drawing"),
                                {"ikClose file"},
                                paintingOf("drawing", {"ikFree buffer"}),
                                {"vkFreeHandle drawing", "ikFree drawing"}}));
    // The load has freed its drawing by now, so the viewport is read from what the recording kept
    // of the handle at the time of the call.
    const auto paints = recording::callsNamed("vkPaint");
    ASSERT_EQ(paints.size(), 1u);
    const RECT viewport = paints[0]->recordAs<VectorHandle>(0).viewport;
    EXPECT_EQ(viewport.left, 0);
    EXPECT_EQ(viewport.top, 0);
    EXPECT_EQ(viewport.right, kWidth);
    EXPECT_EQ(viewport.bottom, 3);
    const auto origin = recording::callsNamed("vkSetViewOrigin")[0]->recordAs<VectorViewOrigin>(0);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    expectHostBitmapLoaded();
}

TEST_F(LoadTest, RasterWithCachePaintsTheCachedDrawingWithoutOpeningAFile)
{
    cacheFromInfo();
    const InfoCache before = *cache();
    // Everything before this position belongs to fltInfo.
    const size_t from = recording::calls().size();
    // The name matches no added file, so any attempt to open it would make the load fail.
    raster(3, "no such file.dgn");
    request_.fileState = &fileState_;
    ASSERT_EQ(fltLoad(&request_), FLT_SUCCESS);
    // The empty list says that no conversion state is released: this load created none, and the
    // cached drawing is not its own to free.
    EXPECT_EQ(trace(from), paintingOf("cachedDrawing", {}));
    EXPECT_EQ(fileState_.privateData, static_cast<void*>(cache()));
    EXPECT_EQ(cache()->drawing, before.drawing);
    EXPECT_EQ(cache()->ownsDrawing, before.ownsDrawing);
    // The view settings of the load stay in the cached drawing.
    const RECT viewport = cache()->drawing->viewport;
    EXPECT_EQ(viewport.right, kWidth);
    EXPECT_EQ(viewport.bottom, 3);
    freeCache();
}

TEST_F(LoadTest, VectorWithCacheReturnsAtOnceTouchingNothing)
{
    cacheFromInfo();
    const size_t from = recording::calls().size();
    // A block that is no valid drawing, filled with a recognisable byte, reveals any write through
    // the pointer.
    std::vector<uint8_t> notADrawing(sizeof(VectorHandle), 0xC3);
    request_.fileName = "no such file.dgn";
    request_.drawing = reinterpret_cast<VectorHandle*>(notADrawing.data());
    request_.mode = FLT_MODE_VECTOR;
    EXPECT_EQ(fltLoad(&request_), FLT_SUCCESS);
    EXPECT_EQ(recording::calls().size(), from);
    EXPECT_EQ(notADrawing, std::vector<uint8_t>(sizeof(VectorHandle), 0xC3));
    request_.drawing = nullptr;  // not even checked for null
    EXPECT_EQ(fltLoad(&request_), FLT_SUCCESS);
    EXPECT_EQ(recording::calls().size(), from);
    freeCache();
}

TEST_F(LoadTest, VectorWithoutCacheConvertsIntoTheHostDrawingAndKeepsIt)
{
    VectorHandle hostDrawing;
    vkInitHandle(&hostDrawing);
    // Noted after vkInitHandle, so the test's own setup stays out of the trace. The load neither
    // initialises nor frees this drawing; both are left to its owner.
    const size_t from = recording::calls().size();
    request_.fileName = "plan.dgn";
    request_.drawing = &hostDrawing;
    request_.mode = FLT_MODE_VECTOR;
    ASSERT_EQ(fltLoad(&request_), FLT_SUCCESS);
    EXPECT_EQ(trace(from), joined({{"ikOpen fileName 32768 256"}, conversionOf("hostDrawing"),
                                   {"ikClose file", "ikFree buffer"}}));
    vkFreeHandle(&hostDrawing);
}

// A conversion that fails part-way leaves the objects it added in the host's drawing, which
// the load neither releases nor empties.
TEST_F(LoadTest, VectorWithoutCacheKeepsTheObjectsAddedBeforeAFailure)
{
    dgnbuild::Builder file;
    file.signature().line({0, 0}, {1000, 500}).line({10, 10}, {20, 20}).line({1, 1}, {2, 2});
    recording::Bytes bytes = file.bytes();
    bytes.resize(bytes.size() - 6);  // the third line is cut off
    recording::addFile("cut.dgn", bytes);
    VectorHandle hostDrawing;
    vkInitHandle(&hostDrawing);
    const size_t from = recording::calls().size();
    request_.fileName = "cut.dgn";
    request_.drawing = &hostDrawing;
    request_.mode = FLT_MODE_VECTOR;
    EXPECT_EQ(fltLoad(&request_), FLT_ERR_FILE_READ);
    // The two complete lines have been added by the time the third runs out of bytes, and the
    // error result does not take them back.
    const auto adds = recording::callsNamed("vkAddObject");
    ASSERT_EQ(adds.size(), 2u);
    for (const Call* add : adds)
        EXPECT_EQ(add->pointer(0), &hostDrawing);
    const auto lines = trace(from);
    // Keeping the objects does not mean keeping the file: it is closed exactly once on this path
    // as well.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ikClose file"), 1);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("vkFreeHandle"), std::string::npos) << line;
    vkFreeHandle(&hostDrawing);
}

// The first word is not checked on load: a file that begins with another element is read.
TEST_F(LoadTest, AFileWithoutTheSignatureIsStillRead)
{
    dgnbuild::Builder file;
    file.zeroWords(dgnbuild::kLine, 3).endOfDesign();
    recording::addFile("unsigned.dgn", file.bytes());
    VectorHandle hostDrawing;
    vkInitHandle(&hostDrawing);
    request_.fileName = "unsigned.dgn";
    request_.drawing = &hostDrawing;
    request_.mode = FLT_MODE_VECTOR;
    EXPECT_EQ(fltLoad(&request_), FLT_SUCCESS);
    EXPECT_EQ(recording::countOf("vkBeginDrawing"), 1u);
    // vkSetCamera is the last call of a conversion, as conversionOf lists it, so its presence
    // shows the reader got as far as the end of design.
    EXPECT_EQ(recording::countOf("vkSetCamera"), 1u) << "the run did not reach its normal end";
    vkFreeHandle(&hostDrawing);

    raster(1, "unsigned.dgn");
    EXPECT_EQ(fltLoad(&request_), FLT_SUCCESS);
    EXPECT_EQ(host_.rows.size(), 1u);
}

TEST_F(LoadTest, RefusedRequestsCallNothing)
{
    cacheFromInfo();
    const size_t from = recording::calls().size();
    // Left uninitialised, since a refused request may look at the pointer but not at what is
    // behind it.
    VectorHandle hostDrawing;
    struct Case {
        int32_t mode;
        bool withDrawing;
        bool withCache;
        int32_t result;
    };
    // The mode is judged first: an unknown one gives the format error even with a cache present or
    // with the drawing missing. 256 has a zero low byte, so a comparison of that byte alone would
    // take it for 0. The last row is the vector load without a cache, where a null drawing is an
    // error.
    const Case cases[] = {
        {2, true, true, FLT_ERR_INVALID_FORMAT},
        {2, false, false, FLT_ERR_INVALID_FORMAT},
        {-1, true, false, FLT_ERR_INVALID_FORMAT},
        {256, false, true, FLT_ERR_INVALID_FORMAT},
        {FLT_MODE_VECTOR, false, false, FLT_ERR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        raster(3);
        request_.mode = c.mode;
        request_.drawing = c.withDrawing ? &hostDrawing : nullptr;
        request_.fileState = c.withCache ? &fileState_ : nullptr;
        EXPECT_EQ(fltLoad(&request_), c.result);
        EXPECT_EQ(recording::calls().size(), from);
        EXPECT_TRUE(host_.rows.empty());
        expectHostBitmapUntouched();
    }
    freeCache();
}

// Every failure releases what the load took, in the order the walk gives, and nothing else.
TEST_F(LoadTest, EachFailureReleasesWhatTheLoadTook)
{
    struct Case {
        const char* name;
        // Runs after raster(3), so it can override single fields. The lambdas capture nothing, as
        // a plain function pointer requires, and get the fixture's objects as arguments.
        void (*prepare)(LoadRequest& request, Host& host);
        int32_t result;
        std::vector<std::string> tail;
        bool hostBitmapLoaded;
    };
    // Each tail starts near the failing call and runs to the end of the trace. Up to the end of
    // painting the order is drawing, reader buffer, bitmap. Once rows are going out the buffer is
    // already gone, and the row buffer and bitmap are released before the drawing.
    const std::vector<Case> cases = {
        {"the file cannot be opened",
         [](LoadRequest& r, Host&) { r.fileName = "missing.dgn"; }, FLT_ERR_FILE_OPEN,
         {"ikAlloc -> drawing", "vkInitHandle drawing", "ikOpen fileName 32768 256",
          "vkFreeHandle drawing", "ikFree drawing"},
         false},
        {"ikOpen fails", [](LoadRequest&, Host&) { recording::failCall("ikOpen", -3); },
         FLT_ERR_FILE_OPEN, {"ikOpen fileName 32768 256", "vkFreeHandle drawing", "ikFree drawing"},
         false},
        {"the conversion fails",
         [](LoadRequest& r, Host&) { r.fileName = "unterminated.dgn"; }, FLT_ERR_FILE_READ,
         {"ikAlloc -> buffer", "vkxAddWarning drawing ? 1 36 ?", "ikClose file", "ikFree buffer", "vkFreeHandle drawing",
          "ikFree drawing"},
         false},
        {"ikAllocBitmap fails",
         [](LoadRequest&, Host&) { recording::failCall("ikAllocBitmap", IK_ERR_TOO_LARGE); },
         IK_ERR_TOO_LARGE,
         {"ikAllocBitmap bitmap 1", "vkFreeHandle drawing", "ikFree drawing", "ikFree buffer",
          "ikFree bitmap"},
         false},
        {"a width the kernel refuses", [](LoadRequest& r, Host&) { r.width = 0; },
         IK_ERR_BAD_SIZE,
         {"ikInitBitmap bitmap 0 3 24", "ikAllocBitmap bitmap 1", "vkFreeHandle drawing",
          "ikFree drawing", "ikFree buffer", "ikFree bitmap"},
         false},
        {"ikCreateDC fails", [](LoadRequest&, Host&) { recording::failCall("ikCreateDC", 0); },
         FLT_ERR_NO_MEMORY,
         {"ikCreateDC bitmap", "vkFreeHandle drawing", "ikFree drawing", "ikFree buffer",
          "ikFreeBitmap bitmap", "ikFree bitmap"},
         false},
        // A paint that failed part way is no picture: no row goes out.
        {"vkPaint fails", [](LoadRequest&, Host&) { recording::failCall("vkPaint", VK_ERR_PAINT); },
         VK_ERR_PAINT,
         {"vkPaint dc drawing 1", "ikDeleteDC dc", "vkFreeHandle drawing", "ikFree drawing", "ikFree buffer",
          "ikFreeBitmap bitmap", "ikFree bitmap"},
         false},
        {"the callback answers 0 on the first row",
         [](LoadRequest&, Host& h) { h.stopAt = 0; h.stopResult = 0; }, 0,
         {"ikGetBitmapRow bitmap row 2 16", "ikReleaseBitmap bitmap", "ikFree row",
          "ikFreeBitmap bitmap", "ikFree bitmap", "vkFreeHandle drawing", "ikFree drawing"},
         true},
        {"the callback answers -5 on the second row",
         [](LoadRequest&, Host& h) { h.stopAt = 1; h.stopResult = -5; }, -5,
         {"ikGetBitmapRow bitmap row 1 16", "ikReleaseBitmap bitmap", "ikFree row",
          "ikFreeBitmap bitmap", "ikFree bitmap", "vkFreeHandle drawing", "ikFree drawing"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log, so trace(0) covers this case alone, and drops the failure planned for
        // the previous case.
        recording::reset();
        addFiles();
        resetHost();
        raster(3);
        c.prepare(request_, host_);
        EXPECT_EQ(fltLoad(&request_), c.result);
        // Only the end of the trace is compared; the full successful order is covered by the first
        // raster test.
        EXPECT_EQ(tail(trace(0), c.tail.size()), c.tail);
        // The host's fields are written before the first row goes out, so a load stopped by the
        // callback has already changed them, while one that fails earlier has not.
        if (c.hostBitmapLoaded)
            expectHostBitmapLoaded();
        else
            expectHostBitmapUntouched();
        // A stop at index 1 means two rows were seen, 0 and 1; without a stop, -1 + 1 gives none.
        EXPECT_EQ(host_.rows.size(), static_cast<size_t>(host_.stopAt + 1));
        recording::expectClean(c.name);
        EXPECT_EQ(recording::openedFileCount(), 0u);
    }
}

// A failure of the painting with the cache's drawing leaves that drawing to fltFreeData.
TEST_F(LoadTest, PaintingFailuresNeverReleaseTheCachedDrawing)
{
    cacheFromInfo();
    struct Case {
        const char* failing;
        std::vector<std::string> trace;
    };
    // Neither trace mentions the cached drawing, because both failures come before it is used.
    // Only the working bitmap is undone, with ikFreeBitmap present only where ikAllocBitmap had
    // succeeded.
    const Case cases[] = {
        {"ikAllocBitmap",
         {"ikAlloc -> bitmap", "ikInitBitmap bitmap 5 3 24", "ikAllocBitmap bitmap 1",
          "ikFree bitmap"}},
        {"ikCreateDC",
         {"ikAlloc -> bitmap", "ikInitBitmap bitmap 5 3 24", "ikAllocBitmap bitmap 1",
          "ikCreateDC bitmap", "ikFreeBitmap bitmap", "ikFree bitmap"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        const size_t from = recording::calls().size();
        raster(3, "no such file.dgn");
        request_.fileState = &fileState_;
        // Only the next call fails.
        recording::failCall(c.failing, IK_ERR_NO_MEMORY,
                            static_cast<int>(recording::countOf(c.failing)) + 1);
        // The kernel's code comes back unchanged for both calls. In the table above ikCreateDC
        // answers 0, which carries no code, and the load reports FLT_ERR_NO_MEMORY instead.
        EXPECT_EQ(fltLoad(&request_), IK_ERR_NO_MEMORY);
        EXPECT_EQ(trace(from), c.trace);
        expectHostBitmapUntouched();
    }
    freeCache();
}

// Each allocation of a raster load, failing in turn, gives FLT_ERR_NO_MEMORY and leaks
// nothing; only a failure after painting finds the host bitmap already updated.
TEST_F(LoadTest, EveryAllocationOfARasterLoadFailingInTurn)
{
    raster(3);
    // A successful load first, to learn which blocks are allocated and in what order; the loop
    // then fails them by position.
    ASSERT_EQ(fltLoad(&request_), FLT_SUCCESS);
    std::vector<std::string> blocks;
    for (const std::string& line : trace(0))
        if (line.rfind("ikAlloc -> ", 0) == 0)
            blocks.push_back(line.substr(11));
    // An allocation added to the load fails here first; it then needs its own entry in `tails`,
    // where `at` would otherwise throw.
    ASSERT_EQ(blocks, (std::vector<std::string>{"drawing", "buffer", "bitmap", "row"}));

    // What is released depends on how far the load got: "buffer" fails with the file still open,
    // so it is closed, "bitmap" fails after the close, and "row" fails after painting, when the
    // reader's buffer is already free.
    const std::map<std::string, std::vector<std::string>> tails = {
        {"drawing", {"ikAlloc -> null"}},
        {"buffer", {"ikAlloc -> null", "ikClose file", "vkFreeHandle drawing", "ikFree drawing"}},
        {"bitmap", {"ikAlloc -> null", "vkFreeHandle drawing", "ikFree drawing", "ikFree buffer"}},
        {"row", {"ikFree buffer", "ikAlloc -> null", "ikFreeBitmap bitmap", "ikFree bitmap",
                 "vkFreeHandle drawing", "ikFree drawing"}},
    };
    // failAlloc counts from 1, the list from 0. The request of the first load is reused as it
    // stands.
    for (size_t n = 1; n <= blocks.size(); ++n) {
        const std::string& block = blocks[n - 1];
        SCOPED_TRACE(block);
        recording::reset();
        addFiles();
        resetHost();
        recording::failAlloc(static_cast<int>(n));
        EXPECT_EQ(fltLoad(&request_), FLT_ERR_NO_MEMORY);
        const auto& expected = tails.at(block);
        EXPECT_EQ(tail(trace(0), expected.size()), expected);
        if (block == "row")
            expectHostBitmapLoaded();
        else
            expectHostBitmapUntouched();
        EXPECT_TRUE(host_.rows.empty());
        // The row buffer is allocated before the bitmap is opened for access, so even the last of
        // these failures has no access to release.
        EXPECT_EQ(recording::countOf("ikAccessBitmap"), 0u);
        recording::expectClean(block);
    }
}

TEST_F(LoadTest, RowsGoToTheHostLastBitmapRowFirstWithTheirFlags)
{
    struct Case {
        int32_t height;
        std::vector<uint32_t> flags;
    };
    // The first row has 7, the last 11 and one in between 3. A single row is both first and last
    // and gets the bits of both: 7 | 11 = 15.
    for (const Case& c : {Case{1, {15}}, Case{2, {7, 11}}, Case{3, {7, 3, 11}}}) {
        SCOPED_TRACE(testing::Message() << c.height << " rows");
        resetHost();
        // The log runs on over all three heights, so the rows fetched by one load are counted as a
        // difference.
        const size_t rowsBefore = recording::countOf("ikGetBitmapRow");
        raster(c.height);
        ASSERT_EQ(fltLoad(&request_), FLT_SUCCESS);
        ASSERT_EQ(host_.rows.size(), static_cast<size_t>(c.height));
        for (int32_t i = 0; i < c.height; ++i) {
            const RowSeen& row = host_.rows[static_cast<size_t>(i)];
            SCOPED_TRACE(testing::Message() << "call " << i);
            EXPECT_EQ(row.rowIndex, i);
            EXPECT_EQ(row.rowFlags, c.flags[static_cast<size_t>(i)]);
            // With a height of 3, calls 0, 1 and 2 deliver bitmap rows 2, 1 and 0.
            EXPECT_EQ(row.bitmapRow, c.height - 1 - i);
            EXPECT_EQ(row.lineCount, 1u);
            EXPECT_EQ(row.context, request_.callbackContext);
            EXPECT_EQ(row.userData, kUserData);
            EXPECT_EQ(row.bitmap, &hostBitmap_) << "the working bitmap went to the host";
            EXPECT_EQ(row.buffer, host_.rows[0].buffer) << "a new buffer for a row";
            EXPECT_EQ(row.lastKernelCall, "ikGetBitmapRow");
            // The working bitmap took the host's field before the host's became 1.
            EXPECT_EQ(row.workingComplete, kHostComplete);
        }
        EXPECT_EQ(recording::countOf("ikGetBitmapRow") - rowsBefore, static_cast<size_t>(c.height));
    }
}

TEST_F(LoadTest, PaintFlagIsSetOnlyWhenTheRequestSaysExactlyOne)
{
    cacheFromInfo();
    struct Case {
        int32_t requested;
        bool cached;
        int32_t painted;
    };
    // A new drawing paints with 0 unless 1 is requested. A cached one keeps the 7 stored below, so
    // any other request leaves its flag alone instead of clearing it.
    const Case cases[] = {
        {1, false, 1}, {2, false, 0}, {0, false, 0},
        {1, true, 1},  {2, true, 7},  {-1, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "paintFlag " << c.requested
                                        << (c.cached ? ", cached" : ", new drawing"));
        // Set anew for each case, because a load that requests 1 leaves 1 in the cached drawing,
        // and the cases after it expect to find 7.
        cache()->drawing->paintFlag = 7;
        const size_t from = recording::calls().size();
        raster(2);
        // The cache stays allocated either way; without the pointer the load simply does not see
        // it and converts the file.
        request_.fileState = c.cached ? &fileState_ : nullptr;
        request_.paintFlag = c.requested;
        ASSERT_EQ(fltLoad(&request_), FLT_SUCCESS);
        // Searched from this load's first call, since callsNamed would also return the paints of
        // earlier cases.
        const Call* paint = nullptr;
        for (size_t i = from; i < recording::calls().size(); ++i)
            if (recording::calls()[i].name == "vkPaint")
                paint = &recording::calls()[i];
        ASSERT_NE(paint, nullptr);
        const int32_t painted = paint->recordAs<VectorHandle>(0).paintFlag;  // a packed field
        EXPECT_EQ(painted, c.painted);
    }
    freeCache();
}

}  // namespace
