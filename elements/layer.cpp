/*
 * Turns a filled descriptor into an object of the drawing. The layer is made ready first, then a
 * placement in progress is charged for the object and maps its descriptor, then the kernel adds it
 * and the host's listener hears of it. While a complex element is gathering its outline,
 * dgnAddToLayer sends the descriptor there and the kernel is not called. The state remembers which
 * layers exist and which one is active, so a run of objects on one layer costs no further layer
 * calls.
 */
#include "elements/layer.h"

#include <cstring>

#include "dgn/bytes.h"
#include "dgn/element_types.h"
#include "dgn/state.h"
#include "elements/outline.h"
#include "elements/placement.h"
#include "interface/results.h"
#include "kernels/vector_kernel.h"
#include "platform/platform.h"

// A visible layer of that name: the descriptor cleared, then its three fields.
static void dgnLayerNamed(LayerDescriptor* layer, const char* name)
{
    std::memset(layer, 0, sizeof *layer);
    layer->size = sizeof *layer;
    lstrcpyA(layer->name, name);
    layer->visible = 1;
}

// The layer of the current element's level, added the first time the run meets that level,
// and made active whenever the level differs from the last object's.
static int32_t dgnEnsureLevelLayer(ConversionState* state)
{
    const int32_t level = state->level;
    if (state->activeLevel == level)
        return FLT_SUCCESS;
    // The kernel's reference is kept in the state, so a level met again is made active without
    // being added twice.
    VectorLayerRef* layer = &state->levelLayers[level];
    // One bit for each level, so level must lie in 0 to 63; the 64-bit 1 is needed for shifts past
    // 31.
    const uint64_t bit = uint64_t{1} << level;
    if ((state->levelsAdded & bit) == 0) {
        char name[16] = "level ";
        // 0 to 63: one or two digits after "level ".
        char* digits = name + 6;
        // Level 7 gives "level 7" and level 42 gives "level 42"; the rest of the array is zero and
        // ends the string.
        if (level >= 10)
            *digits++ = static_cast<char>('0' + level / 10);
        *digits = static_cast<char>('0' + level % 10);
        LayerDescriptor descriptor;
        dgnLayerNamed(&descriptor, name);
        const int32_t result = vkAddLayer(state->drawing, &descriptor, layer, 0);
        if (result != VK_SUCCESS)
            return result;
        state->levelsAdded |= bit;
    }
    const int32_t result = vkSetActiveLayer(state->drawing, layer);
    if (result != VK_SUCCESS)
        return result;
    // Noted only after the kernel accepted the change, so a failed call is not taken for an active
    // layer.
    state->activeLevel = level;
    return FLT_SUCCESS;
}

int32_t dgnEnsureLayer(ConversionState* state)
{
    if (state->outline != nullptr)
        return FLT_SUCCESS;  // a complex element's component: its object comes later
    if (state->layerPerLevel)
        return dgnEnsureLevelLayer(state);
    if (state->layerReady)
        return FLT_SUCCESS;

    LayerDescriptor layer;
    dgnLayerNamed(&layer, "0");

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
    if (state->outline != nullptr)
        return dgnAddToOutline(state->outline, descriptor);
    const int32_t result = dgnEnsureLayer(state);
    if (result != FLT_SUCCESS)
        return result;
    // An object the placement refuses is left out, and the conversion goes on as if it had been
    // added.
    if (!dgnChargePlacement(state, descriptor))
        return FLT_SUCCESS;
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
    if (!dgnChargePlacement(state, descriptor))
        return FLT_SUCCESS;
    // Placing comes before the rotation because `centre` points into the descriptor: the turn is
    // then about the placed centre, by the placed angle.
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
    // Added, not assigned: a drawing turned by 30 with an element at 15 turns the object by 45.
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
    // Colour is the high byte, weight the next five bits, style the low three: 0x0513 gives colour
    // 5, weight 2, style 3.
    facts.colour = symbology >> 8;
    facts.weight = (symbology >> 3) & 31;
    facts.lineStyle = symbology & 7;
    // A longer name is cut; the last byte stays 0 from the memset.
    if (state->cellName != nullptr)
        std::strncpy(facts.cell, state->cellName, sizeof facts.cell - 1);
    sink->note(sink->context, &facts);
}
