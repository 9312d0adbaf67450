// A vector fltLoad with no cache: the module opens the file by name and converts it without the
// signature check, so every byte sequence is read as elements from its first word. Where the
// bytes do begin with a signature, fltInfo into a second drawing, asked for a layer per level,
// must make the same objects, each level's on a layer of its own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "fuzz/inputs.h"
#include "fuzz/outcome.h"
#include "interface/exports.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/levels.h"

namespace {

// The same objects and extents; `byLevel` put each object on the layer of its level, one
// layer per level, where `one` has at most the one layer "0".
bool sameDrawing(const VectorHandle* one, const VectorHandle* byLevel)
{
    VkxDrawingInfo first{}, second{};
    if (vkxGetDrawingInfo(one, &first) != VK_SUCCESS || vkxGetDrawingInfo(byLevel, &second) != VK_SUCCESS)
        return false;
    if (first.layerCount > 1 || first.objectCount != second.objectCount ||
        std::memcmp(&first.minX, &second.minX, 4 * sizeof first.minX) != 0)
        return false;
    uint64_t levels = 0;
    int32_t objects = 0;
    for (int32_t i = 0; i < second.layerCount; ++i) {
        VkxLayerInfo layer{};
        if (vkxGetLayer(byLevel, i, &layer) != VK_SUCCESS)
            return false;
        const std::optional<int> level = vk::levelOfLayer(layer.name);
        if (!level || (levels >> *level & 1) != 0)
            return false;
        levels |= uint64_t{1} << *level;
        objects += layer.objectCount;
    }
    return objects == second.objectCount;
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
        vkxSetLayersByLevel(&examined, 1);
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
