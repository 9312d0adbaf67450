// fltInfo, then a raster fltLoad of 64 x 48 from the cache that fltInfo left: painting sees every
// drawing the reader can make, anti-aliased for inputs of odd length and without for the
// others, and the host receives every row, in order, whole. Inputs whose length has bit 1 set
// are also loaded as a raster without a cache: the module opens the file by name, converts it
// without the signature check into a drawing of its own, paints and releases it; when bit 2 is
// set too, the host stops the delivery at a row of the input's choosing with a code of its own,
// which the load must return after that row.
#include <cstddef>
#include <cstdint>

#include "fuzz/inputs.h"
#include "fuzz/outcome.h"
#include "interface/exports.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kBytesPerLine = (kWidth * 3 + 3) & ~3;

constexpr int32_t kHostStops = -77;  // a host's own code, outside the module's results

struct Delivery {
    int32_t rows = 0;
    uint32_t sum = 0;      // every byte of every row is read: a short row buffer shows under ASan
    int32_t stopAt = -1;   // the row after which the host asks for no more; -1: none
};

int32_t receiveRow(uint32_t context, BitmapHandle*, uint8_t* row, uint32_t rowFlags,
                   int32_t rowIndex, uint32_t lineCount, uint32_t)
{
    auto* delivery = reinterpret_cast<Delivery*>(static_cast<uintptr_t>(context));
    uint32_t expectedFlags = FLT_ROW_FLAGS;
    if (rowIndex == 0)
        expectedFlags |= FLT_ROW_FIRST;
    if (rowIndex == kHeight - 1)
        expectedFlags |= FLT_ROW_LAST;
    dgnFuzzCheck(rowIndex == delivery->rows && lineCount == 1 && rowFlags == expectedFlags,
                 "a row arrived out of order or with the wrong flags");
    for (int32_t i = 0; i < kBytesPerLine; ++i)
        delivery->sum += row[i];
    ++delivery->rows;
    return rowIndex == delivery->stopAt ? kHostStops : FLT_SUCCESS;
}

// A raster load of the file by name, without a cache: its result is the framing's, read
// without the signature check, and a successful one delivers every row.
void loadWithoutCache(const uint8_t* data, size_t size)
{
    static NamedInput file;
    BitmapHandle bitmap{};
    Delivery delivery;
    if (size & 4)
        delivery.stopAt = static_cast<int32_t>((size / 8) % kHeight);
    LoadRequest load{};
    load.fileName = file.write(data, size);
    load.bitmap = &bitmap;
    load.rowCallback = receiveRow;
    load.callbackContext = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&delivery));
    load.width = kWidth;
    load.height = kHeight;
    load.paintFlag = static_cast<int32_t>(size & 1);
    load.mode = FLT_MODE_RASTER;
    const int32_t result = fltLoad(&load);
    const DesignEnd expected = dgnFindDesignEnd(data, size, false);
    if (delivery.stopAt >= 0 && expected.result == FLT_SUCCESS && result == kHostStops) {
        dgnFuzzCheck(delivery.rows == delivery.stopAt + 1, "rows went on after the host stopped");
        return;
    }
    dgnExpectOutcome("raster fltLoad without a cache", result, expected);
    if (result == FLT_SUCCESS) {
        dgnFuzzCheck(delivery.stopAt < 0, "a raster load went on after the host stopped it");
        dgnFuzzCheck(delivery.rows == kHeight, "a raster load did not deliver every row");
        dgnFuzzCheck(bitmap.complete == 1, "a raster load left the host bitmap incomplete");
    } else {
        dgnFuzzCheck(delivery.rows == 0, "a failed raster load delivered rows");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size & 2)
        loadWithoutCache(data, size);

    MemoryInput file(data, size);
    FileInfo info{};
    HostFileState fileState{};
    InfoRequest infoRequest{};
    infoRequest.fileHandle = file.handle();
    infoRequest.fileInfo = &info;
    infoRequest.fileState = &fileState;
    infoRequest.width = kWidth;
    infoRequest.height = kHeight;
    infoRequest.sizingMode = 1;
    const int32_t infoResult = fltInfo(&infoRequest);
    dgnExpectOutcome("fltInfo", infoResult, dgnFindDesignEnd(data, size, true));
    if (infoResult != FLT_SUCCESS)
        return 0;

    BitmapHandle bitmap{};
    Delivery delivery;
    LoadRequest load{};
    load.fileName = "/nonexistent/the cache is used, not the file";
    load.bitmap = &bitmap;
    load.rowCallback = receiveRow;
    load.callbackContext = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&delivery));
    load.width = kWidth;
    load.height = kHeight;
    load.fileState = &fileState;
    load.paintFlag = static_cast<int32_t>(size & 1);  // with and without anti-aliasing
    load.mode = FLT_MODE_RASTER;
    const int32_t loadResult = fltLoad(&load);
    dgnFuzzCheck(loadResult == FLT_SUCCESS, "a raster load from the cache failed");
    dgnFuzzCheck(delivery.rows == kHeight, "a raster load did not deliver every row");
    dgnFuzzCheck(bitmap.complete == 1, "a raster load left the host bitmap incomplete");

    fltFreeData(static_cast<InfoCache*>(fileState.privateData), 0);
    return 0;
}
