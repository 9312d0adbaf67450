// Drawings: the kernel's object behind a VectorHandle.
#include <cstring>
#include <vector>

#include "kernels/vector_kernel.h"

namespace {

constexpr uint32_t kHandleMagic = 0x44524157;  // "DRAW"

struct Drawing {
    int objects = 0;
};

Drawing* drawingOf(VectorHandle* handle)
{
    if (handle == nullptr || handle->magic != kHandleMagic)
        return nullptr;
    return static_cast<Drawing*>(handle->drawing);
}

}  // namespace

extern "C" int32_t vkInitHandle(VectorHandle* handle)
{
    if (handle == nullptr)
        return VK_ERR_BAD_HANDLE;
    std::memset(handle, 0, sizeof *handle);
    handle->drawing = new Drawing;
    handle->magic = kHandleMagic;
    return VK_SUCCESS;
}

extern "C" int32_t vkFreeHandle(VectorHandle* handle)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    delete drawing;
    handle->drawing = nullptr;
    handle->magic = 0;
    return VK_SUCCESS;
}

extern "C" int32_t vkBeginDrawing(VectorHandle* handle)
{
    return drawingOf(handle) ? VK_SUCCESS : VK_ERR_BAD_HANDLE;
}

extern "C" int32_t vkSetTranslation(VectorHandle* handle, const VectorPoint*, const VectorPoint*)
{
    return drawingOf(handle) ? VK_SUCCESS : VK_ERR_BAD_HANDLE;
}

extern "C" int32_t vkSetRotation(VectorHandle* handle, const VectorRotation*)
{
    return drawingOf(handle) ? VK_SUCCESS : VK_ERR_BAD_HANDLE;
}

extern "C" int32_t vkSetCamera(VectorHandle* handle, const VectorCamera*)
{
    return drawingOf(handle) ? VK_SUCCESS : VK_ERR_BAD_HANDLE;
}

extern "C" int32_t vkFitSize(VectorHandle* handle, int32_t, int32_t*, int32_t*)
{
    return drawingOf(handle) ? VK_SUCCESS : VK_ERR_BAD_HANDLE;
}
