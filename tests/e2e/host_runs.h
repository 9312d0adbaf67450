// Runs of the loaded module as a host makes them, for the robustness tests: the bytes of a
// design examined in memory by fltInfo and, when that succeeds, painted from its cache by a
// raster fltLoad whose rows are all checked; and vector loads of a file by name.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "interface/host_records.h"
#include "interface/results.h"
#include "tests/e2e/loaded_module.h"
#include "toolkit/host/module.h"
#include "toolkit/host/requests.h"
#include "toolkit/imaging/memory_files.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/warnings.h"

namespace hostruns {

using Bytes = std::vector<uint8_t>;

// AddressSanitizer fills new blocks with a byte of its own, the same every time, and ignores
// the C allocator's fill setting: under it a second run over a differently filled heap is moot.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kHeapFillHonoured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kHeapFillHonoured = false;
#else
inline constexpr bool kHeapFillHonoured = true;
#endif
#else
inline constexpr bool kHeapFillHonoured = true;
#endif

constexpr uint32_t kUserData = 7;

struct Rows {
    int32_t height = 0;
    uint32_t bytesPerLine = 0;
    int32_t delivered = 0;
    bool inOrder = true;  // indexes counted from 0, flags first and last as the protocol says
    uint32_t checksum = 0;
    uint32_t lit = 0;     // pixels that are not black
};

inline int32_t receiveRow(uint32_t context, BitmapHandle*, uint8_t* row, uint32_t rowFlags,
                          int32_t rowIndex, uint32_t lineCount, uint32_t userData)
{
    auto* rows = reinterpret_cast<Rows*>(static_cast<uintptr_t>(context));
    uint32_t flags = FLT_ROW_FLAGS | (rowIndex == 0 ? FLT_ROW_FIRST : 0) |
                     (rowIndex == rows->height - 1 ? FLT_ROW_LAST : 0);
    rows->inOrder = rows->inOrder && rowIndex == rows->delivered && rowFlags == flags &&
                    lineCount == 1 && userData == kUserData;
    // Every byte is read, so that a row buffer shorter than a row shows under the sanitizers.
    for (uint32_t i = 0; i < rows->bytesPerLine; ++i)
        rows->checksum = rows->checksum * 31 + row[i];
    for (uint32_t i = 0; i + 2 < rows->bytesPerLine; i += 3)
        rows->lit += (row[i] | row[i + 1] | row[i + 2]) != 0;
    ++rows->delivered;
    return FLT_SUCCESS;
}

// One object of a drawing with every field the kernel keeps, as text.
inline std::string describeObject(const VectorHandle* drawing, int32_t index)
{
    VkxObjectInfo object{};
    if (vkxGetObject(drawing, index, &object) != VK_SUCCESS)
        return "unreadable object";
    std::ostringstream out;
    out << std::hexfloat << object.kind << ' ' << object.layerName << " points";
    for (int32_t p = 0; p < object.pointCount; ++p)
        out << ' ' << object.points[p].x << ',' << object.points[p].y << ',' << object.points[p].z;
    out << " centre " << object.centre.x << ',' << object.centre.y << ',' << object.centre.z
        << " radii " << object.radii[0] << ',' << object.radii[1] << " angles " << object.angles[0]
        << ',' << object.angles[1] << " text "
        << (object.text ? std::string(object.text, static_cast<size_t>(object.textLength)) : "")
        << " align " << object.alignment << " size " << object.height << ',' << object.width
        << " font " << (object.fontFace ? object.fontFace : "") << " rotation "
        << object.rotation.angles[0] << ',' << object.rotation.angles[1] << ','
        << object.rotation.angles[2] << " pen " << object.pen.style << ',' << object.pen.width
        << ',' << object.pen.colour << " brush " << object.hasBrush << ',' << object.brush.style
        << ',' << object.brush.colour << " closed " << object.closed;
    return out.str();
}

inline std::vector<std::string> describeObjects(const VectorHandle* drawing)
{
    std::vector<std::string> objects;
    VkxDrawingInfo info{};
    if (vkxGetDrawingInfo(drawing, &info) == VK_SUCCESS)
        for (int32_t i = 0; i < info.objectCount; ++i)
            objects.push_back(describeObject(drawing, i));
    return objects;
}

// A whole drawing as text, its layers, extents and every object: two drawings are the same
// when their descriptions are.
inline std::string describe(const VectorHandle* drawing)
{
    VkxDrawingInfo info{};
    if (vkxGetDrawingInfo(drawing, &info) != VK_SUCCESS)
        return "no drawing";
    std::ostringstream out;
    out << std::hexfloat << info.layerCount << " layers " << info.objectCount << " objects "
        << info.minX << ' ' << info.minY << ' ' << info.maxX << ' ' << info.maxY << '\n';
    for (const std::string& object : describeObjects(drawing))
        out << object << '\n';
    return out.str();
}

// fltInfo alone, keeping the size as requested, into `drawing` (the caller's, initialised):
// its result.
inline int32_t infoInto(const Bytes& bytes, VectorHandle* drawing)
{
    FileInfo fileInfo = dgnhost::makeFileInfo();
    InfoRequest request = dgnhost::makeInfoRequest();
    request.fileHandle = ikOpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    request.fileInfo = &fileInfo;
    request.sizingMode = 1;
    request.drawing = drawing;
    const int32_t result = module().info(&request);
    ikClose(request.fileHandle);
    return result;
}

// fltInfo alone into a drawing of the host's: its result and the objects it made (those
// before a failure included).
inline std::pair<int32_t, std::vector<std::string>> convert(const Bytes& bytes)
{
    VectorHandle drawing;
    vkInitHandle(&drawing);
    const int32_t result = infoInto(bytes, &drawing);
    std::vector<std::string> objects = describeObjects(&drawing);
    vkFreeHandle(&drawing);
    return {result, std::move(objects)};
}

struct Examination {
    int32_t info = 0;       // fltInfo's result
    FileInfo fileInfo{};
    std::string drawing;    // describe() of the drawing fltInfo made
    int32_t raster = 0;     // the raster load's result, when fltInfo succeeded
    Rows rows;
    std::vector<std::string> warnings;  // the kinds the drawing was told, after the load
};

// fltInfo with the size fitted to the drawing, into a drawing of the host's, then a raster
// load of `width` x `height` (64 x 48 unless given) from the cache.
inline Examination examine(const Bytes& bytes, int32_t width = 64, int32_t height = 48)
{
    Examination result;
    VectorHandle drawing;
    vkInitHandle(&drawing);
    const int32_t file = ikOpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_GE(file, 0);
    auto fileState = dgnhost::makeFileState();
    InfoRequest request = dgnhost::makeInfoRequest();
    request.fileHandle = file;
    request.fileInfo = &result.fileInfo;
    request.fileState = fileState.get();
    request.drawing = &drawing;
    result.info = module().info(&request);
    ikClose(file);
    if (result.info != FLT_SUCCESS) {
        vkFreeHandle(&drawing);
        return result;
    }
    result.drawing = describe(&drawing);

    BitmapHandle bitmap{};
    LoadRequest load = dgnhost::makeLoadRequest();
    load.fileName = "/nonexistent/the cache is used";
    load.bitmap = &bitmap;
    load.rowCallback = receiveRow;
    load.callbackContext = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&result.rows));
    load.userData = kUserData;
    load.width = width;
    load.height = height;
    load.fileState = fileState.get();
    load.mode = FLT_MODE_RASTER;
    result.rows.height = height;
    result.rows.bytesPerLine = dgnhost::bytesPerLine(width);
    result.raster = module().load(&load);
    module().freeData(fileState->privateData, 0);
    int32_t warnings = 0;
    if (vkxGetWarningCount(&drawing, &warnings) == VK_SUCCESS)
        for (int32_t i = 0; i < warnings; ++i) {
            VkxWarning warning{};
            if (vkxGetWarning(&drawing, i, &warning) == VK_SUCCESS)
                result.warnings.emplace_back(warning.kind);
        }
    vkFreeHandle(&drawing);
    return result;
}

// examine() twice, with the C allocator's blocks filled first with one byte and then with
// another: a drawing or picture that differs depends on what the heap held.
inline std::pair<Examination, Examination> examineOverTwoHeaps(const Bytes& bytes)
{
    mallopt(M_PERTURB, 0x55);
    Examination first = examine(bytes);
    mallopt(M_PERTURB, 0x33);
    Examination second = kHeapFillHonoured ? examine(bytes) : first;
    mallopt(M_PERTURB, 0);
    return {std::move(first), std::move(second)};
}

// A vector load of the named file, without a cache, into a drawing of the host's.
inline int32_t vectorLoad(const std::filesystem::path& path)
{
    const std::string name = path.string();
    VectorHandle drawing;
    vkInitHandle(&drawing);
    LoadRequest load = dgnhost::makeLoadRequest();
    load.fileName = name.c_str();
    load.drawing = &drawing;
    load.mode = FLT_MODE_VECTOR;
    const int32_t result = module().load(&load);
    vkFreeHandle(&drawing);
    return result;
}

}  // namespace hostruns
