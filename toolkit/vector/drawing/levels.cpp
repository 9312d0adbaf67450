// Host extensions: a layer per level, and which layers pictures show.
#include "toolkit/vkx/levels.h"

#include "toolkit/vector/drawing/drawing.h"

extern "C" int32_t vkxSetLayersByLevel(VectorHandle* handle, int32_t byLevel)
{
    if (vk::drawingOf(handle) == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (byLevel != 0 && byLevel != 1)
        return VK_ERR_BAD_RECORD;
    // The request lives in the handle, where the filter reads it as a conversion starts.
    handle->layerRule = byLevel != 0 ? VK_LAYERS_BY_LEVEL : 0;
    return VK_SUCCESS;
}

extern "C" int32_t vkxShowLayer(VectorHandle* handle, int32_t index, int32_t shown)
{
    vk::Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (shown != 0 && shown != 1)
        return VK_ERR_BAD_RECORD;
    if (index < 0 || !drawing->showLayer(static_cast<uint32_t>(index), shown != 0))
        return VK_ERR_EMPTY_REF;
    return VK_SUCCESS;
}
