// fltInfo on arbitrary bytes, then a vector fltLoad from its cache and fltFreeData: the host's
// first calls for any file it opens.
// The picture's size is fitted to the drawing, so sizing sees every drawing the reader makes.
// Inputs of odd length go into a drawing of the host's, the others into one the module makes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/inputs.h"
#include "fuzz/outcome.h"
#include "interface/exports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryInput file(data, size);
    FileInfo info{};
    HostFileState fileState{};
    InfoRequest request{};
    request.fileHandle = file.handle();
    request.fileInfo = &info;
    request.fileState = &fileState;
    request.sizingMode = 0;  // fit the default 400 x 400 to the drawing
    VectorHandle hostDrawing;
    const bool hostsDrawing = size & 1;
    if (hostsDrawing) {
        vkInitHandle(&hostDrawing);
        request.drawing = &hostDrawing;
    }

    const int32_t result = fltInfo(&request);
    dgnExpectOutcome("fltInfo", result, dgnFindDesignEnd(data, size, true));

    static const FileInfo untouched{};
    if (result != FLT_SUCCESS) {
        dgnFuzzCheck(fileState.privateData == nullptr, "a failed fltInfo left a cache");
        dgnFuzzCheck(std::memcmp(&info, &untouched, sizeof info) == 0,
                     "a failed fltInfo wrote the FileInfo");
    } else {
        dgnFuzzCheck(fileState.privateData != nullptr, "fltInfo succeeded without a cache");
        dgnFuzzCheck(info.format == FLT_FORMAT_DGN && info.bitsPerPixel == 24,
                     "fltInfo succeeded with an incomplete FileInfo");
        // A vector load from the cache uses the drawing that fltInfo made: no file is read.
        LoadRequest load{};
        load.fileName = "/nonexistent/the cache is used, not the file";
        load.fileState = &fileState;
        load.mode = FLT_MODE_VECTOR;
        dgnFuzzCheck(fltLoad(&load) == FLT_SUCCESS, "a vector load from the cache failed");
        fltFreeData(static_cast<InfoCache*>(fileState.privateData), 0);
    }
    if (hostsDrawing)
        vkFreeHandle(&hostDrawing);  // the host's drawing outlives the cache
    return 0;
}
