// A vector fltLoad with no cache: the module opens the file by name and converts it without the
// signature check, so every byte sequence is read as elements from its first word. Where the
// bytes do begin with a signature, fltInfo into a second drawing must make the same drawing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/inputs.h"
#include "fuzz/outcome.h"
#include "interface/exports.h"
#include "toolkit/vkx/drawing_access.h"

namespace {

bool sameDrawing(const VectorHandle* a, const VectorHandle* b)
{
    VkxDrawingInfo first{}, second{};
    if (vkxGetDrawingInfo(a, &first) != VK_SUCCESS || vkxGetDrawingInfo(b, &second) != VK_SUCCESS)
        return false;
    return first.layerCount == second.layerCount && first.objectCount == second.objectCount &&
           std::memcmp(&first.minX, &second.minX, 4 * sizeof first.minX) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NamedInput file;
    VectorHandle drawing;
    vkInitHandle(&drawing);

    LoadRequest request{};
    request.fileName = file.write(data, size);
    request.drawing = &drawing;
    request.mode = FLT_MODE_VECTOR;
    const int32_t result = fltLoad(&request);
    const DesignEnd expected = dgnFindDesignEnd(data, size, false);
    dgnExpectOutcome("fltLoad", result, expected);

    if (dgnFindDesignEnd(data, size, true).result != FLT_ERR_INVALID_FORMAT) {
        MemoryInput memory(data, size);
        VectorHandle examined;
        vkInitHandle(&examined);
        FileInfo info{};
        InfoRequest infoRequest{};
        infoRequest.fileHandle = memory.handle();
        infoRequest.fileInfo = &info;
        infoRequest.sizingMode = 1;
        infoRequest.drawing = &examined;
        dgnFuzzCheck(fltInfo(&infoRequest) == result, "fltInfo and fltLoad gave different results");
        dgnFuzzCheck(sameDrawing(&drawing, &examined), "fltInfo and fltLoad made different drawings");
        vkFreeHandle(&examined);
    }

    vkFreeHandle(&drawing);
    return 0;
}
