#include "elements/layer.h"

#include <cstring>

#include "dgn/state.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "platform/platform.h"

int32_t dgnEnsureLayer(ConversionState* state)
{
    if (state->layerReady)
        return FLT_SUCCESS;

    LayerDescriptor layer;
    std::memset(&layer, 0, sizeof layer);
    layer.size = sizeof layer;
    lstrcpyA(layer.name, "0");
    layer.visible = 1;

    VectorLayerRef added{};
    int32_t result = vkAddLayer(state->drawing, &layer, &added, 0);
    if (result != VK_SUCCESS)
        return result;
    result = vkSetActiveLayer(state->drawing, &added);
    if (result != VK_SUCCESS)
        return result;

    state->layerReady = 1;
    return FLT_SUCCESS;
}

int32_t dgnEnsurePoints(ConversionState* state, int32_t count)
{
    if (state->pointCapacity >= count)
        return FLT_SUCCESS;

    // Every element writes all of its points afresh, so the old ones are not copied.
    if (state->points != nullptr)
        ikFree(state->points);
    state->points = static_cast<VectorPoint*>(
        ikAlloc(static_cast<uint32_t>(count) * static_cast<uint32_t>(sizeof(VectorPoint))));
    if (state->points == nullptr) {
        state->pointCapacity = 0;
        return FLT_ERR_NO_MEMORY;
    }
    state->pointCapacity = count;
    return FLT_SUCCESS;
}
