#include "elements/layer.h"

#include <cstring>

#include "dgn/bytes.h"
#include "dgn/element_types.h"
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
    dgnPlace(state, descriptor, 0.0);
    const int32_t added = vkAddObject(state->drawing, nullptr, descriptor->type, descriptor, nullptr);
    if (added == VK_SUCCESS)
        dgnTellElement(state);
    return added;
}

int32_t dgnAddTurned(ConversionState* state, ObjectHeader* descriptor, const VectorPoint* centre,
                     double angle)
{
    int32_t result = dgnEnsureLayer(state);
    if (result != FLT_SUCCESS)
        return result;
    angle = dgnPlace(state, descriptor, angle);
    VectorObjectRef added{};
    result = vkAddObject(state->drawing, nullptr, descriptor->type, descriptor, &added);
    if (result != VK_SUCCESS)
        return result;
    dgnTellElement(state);
    VectorRotation rotation{};
    result = vkGetRotation(state->drawing, &rotation);
    if (result != VK_SUCCESS)
        return result;
    rotation.angles[2] += angle;
    return vkRotateObject(state->drawing, &rotation, &added, centre, 0);
}

void dgnTellElement(const ConversionState* state)
{
    const VectorElementSink* sink = state->elementSink;
    if (sink == nullptr || sink->note == nullptr)
        return;
    const uint8_t* element = state->reader.buffer;
    const uint16_t symbology = dgnGetU16(element + DGN_OFFSET_SYMBOLOGY);
    VectorElementFacts facts;
    std::memset(&facts, 0, sizeof facts);
    facts.size = sizeof facts;
    facts.elementType = dgnTypeOf(dgnGetU16(element));
    facts.colour = symbology >> 8;
    facts.weight = (symbology >> 3) & 31;
    facts.lineStyle = symbology & 7;
    if (state->cellName != nullptr)
        std::strncpy(facts.cell, state->cellName, sizeof facts.cell - 1);
    sink->note(sink->context, &facts);
}
