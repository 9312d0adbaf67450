// Shared-cell placements: the kept elements of the definition a placement names, each in turn
// copied into a reader of their own and sent through the dispatch, with the placement's map in
// the state for the translators to apply.
#include <cstring>

#include "dgn/bytes.h"
#include "dgn/element_types.h"
#include "dgn/reader.h"
#include "dgn/shared_cells.h"
#include "dgn/state.h"
#include "dgn/warnings.h"
#include "elements/placement.h"
#include "filter/dispatch.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"

// Placements within placements: deeper ones draw nothing.
#define DGN_PLACEMENT_DEPTH_MOST 8

int32_t dgnHoldElement(ElementReader* reader, const uint8_t* bytes, int32_t length)
{
    if (length > reader->capacity || reader->buffer == nullptr) {
        const int32_t capacity = length > DGN_READER_INITIAL_CAPACITY ? length : DGN_READER_INITIAL_CAPACITY;
        uint8_t* buffer = static_cast<uint8_t*>(ikAlloc(static_cast<uint32_t>(capacity)));
        if (buffer == nullptr)
            return FLT_ERR_NO_MEMORY;
        std::memset(buffer, 0, static_cast<size_t>(capacity));
        if (reader->buffer != nullptr)
            ikFree(reader->buffer);
        reader->buffer = buffer;
        reader->capacity = capacity;
    }
    std::memcpy(reader->buffer, bytes, static_cast<size_t>(length));
    reader->length = length;
    return FLT_SUCCESS;
}

// Draws the definition's elements through `reader`, which stands in the state's reader while
// they pass.
static int32_t dgnDrawDefinition(ConversionState* state, const SharedCellDefinition* definition,
                                 ElementReader* reader, int32_t depth)
{
    SharedCellTable* table = &state->sharedCells;
    int32_t at = definition->first;
    const int32_t end = definition->first + definition->bytes;
    int32_t result = FLT_SUCCESS;
    // The definition's elements are a stream of their own: its complex elements are framed
    // within it.
    DgnComplexFraming framing{};
    DgnComplexFraming* outerFraming = state->complex;
    state->complex = &framing;
    while (result == FLT_SUCCESS && at < end && table->drawnBudget > 0 &&
           table->pointsBudget > 0) {
        // Each kept element was whole when it was read: its words to follow give its length.
        const int32_t length = dgnGetU16(table->elements + at + 2) * 2 + 4;
        result = dgnHoldElement(reader, table->elements + at, length);
        at += length;
        if (result != FLT_SUCCESS)
            break;
        --table->drawnBudget;
        const uint16_t firstWord = dgnGetU16(reader->buffer);
        ElementReader outer = state->reader;
        reader->offset = outer.offset;
        state->reader = *reader;
        bool taken = false;
        result = dgnFrameComplex(state, depth + 1, &taken);
        if (result == FLT_SUCCESS && !taken && !dgnIsDeleted(firstWord))
            result = dgnDispatchGraphic(state, firstWord, depth + 1);
        *reader = state->reader;
        state->reader = outer;
    }
    if (result == FLT_SUCCESS)
        result = dgnEndComplex(state);
    state->complex = outerFraming;
    dgnFreeComplex(&framing);
    if (result == FLT_SUCCESS && at < end)
        dgnWarnPlacementsCut(state);
    return result;
}

int32_t dgnPlaceSharedCell(ConversionState* state, int32_t depth)
{
    char name[DGN_SHARED_CELL_NAME_SIZE + 1];
    DgnPlacement placement;
    if (!dgnReadPlacement(state, name, &placement))
        return FLT_SUCCESS;
    if (depth >= DGN_PLACEMENT_DEPTH_MOST) {
        dgnWarn(state, "placements-too-deep", 1, state->reader.offset,
                "placements nested more than 8 deep, not drawn");
        return FLT_SUCCESS;
    }
    SharedCellDefinition* definition = dgnFindDefinition(&state->sharedCells, name);
    if (definition == nullptr || definition->drawing)
        return FLT_SUCCESS;

    const DgnPlacement* outer = state->placement;
    const DgnPlacement placed = outer != nullptr ? dgnComposePlacements(*outer, placement) : placement;
    ElementReader reader;
    dgnReaderReset(&reader);
    definition->drawing = 1;
    state->placement = &placed;
    const char* outerName = state->cellName;
    if (outerName == nullptr)
        state->cellName = name;
    const int32_t result = dgnDrawDefinition(state, definition, &reader, depth);
    state->cellName = outerName;
    state->placement = outer;
    definition->drawing = 0;
    if (reader.buffer != nullptr)
        ikFree(reader.buffer);
    return result;
}
