#include "elements/layer.h"

#include <cstring>

#include "dgn/state.h"
#include "elements/placement.h"
#include "interface/results.h"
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

int32_t dgnAddToLayer(ConversionState* state, ObjectHeader* descriptor)
{
    const int32_t result = dgnEnsureLayer(state);
    if (result != FLT_SUCCESS)
        return result;
    if (!dgnChargePlacement(state, descriptor))
        return FLT_SUCCESS;
    dgnPlace(state, descriptor, 0.0);
    return vkAddObject(state->drawing, nullptr, descriptor->type, descriptor, nullptr);
}

int32_t dgnAddTurned(ConversionState* state, ObjectHeader* descriptor, const VectorPoint* centre,
                     double angle)
{
    int32_t result = dgnEnsureLayer(state);
    if (result != FLT_SUCCESS)
        return result;
    if (!dgnChargePlacement(state, descriptor))
        return FLT_SUCCESS;
    angle = dgnPlace(state, descriptor, angle);
    VectorObjectRef added{};
    result = vkAddObject(state->drawing, nullptr, descriptor->type, descriptor, &added);
    if (result != VK_SUCCESS)
        return result;
    VectorRotation rotation{};
    result = vkGetRotation(state->drawing, &rotation);
    if (result != VK_SUCCESS)
        return result;
    rotation.angles[2] += angle;
    return vkRotateObject(state->drawing, &rotation, &added, centre, 0);
}
