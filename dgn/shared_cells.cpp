#include "dgn/shared_cells.h"

#include <cstring>

#include "dgn/bytes.h"
#include "dgn/numbers.h"
#include "dgn/state.h"
#include "dgn/warnings.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"

#define DGN_DEFINITION_WORDS 36
#define DGN_DEFINITION_COUNTED_FROM 38  // the word count covers the bytes from here on
#define DGN_COMPLEX_BIT 0x0080          // in an element's first word

// What placements may draw in one run, in elements and in the points of the objects they
// make, and the most bytes of definitions kept: a design of placements within placements
// cannot multiply its work without end. A curve of a few thousand vertices is one element but
// tens of thousands of points, so elements alone bound nothing: 8 placements a level of one
// such curve took 2 GB three levels down. 2^22 points, as many as the elements, are at most
// 100 MB of drawing. (The fuzz build sets both lower: CMakeLists.txt.)
#ifndef DGN_DRAWN_BUDGET
#define DGN_DRAWN_BUDGET (1 << 22)
#endif
#ifndef DGN_PLACED_POINTS_BUDGET
#define DGN_PLACED_POINTS_BUDGET (1 << 22)
#endif
#define DGN_KEPT_BYTES_MOST (64 << 20)

struct SharedCellLayout {
    int32_t matrix;
    int32_t origin;
    int32_t name;
    int32_t dimensions;
};

// Each matrix ends where the origin begins: 68 + 4 x 8 = 100 in 2D, 76 + 9 x 8 = 148 in 3D.
static const SharedCellLayout dgnLayout2d = {68, 100, 112, 2};
static const SharedCellLayout dgnLayout3d = {76, 148, 164, 3};

void dgnSharedCellsInit(SharedCellTable* table)
{
    std::memset(table, 0, sizeof *table);
    table->open = -1;
    table->drawnBudget = DGN_DRAWN_BUDGET;
    table->pointsBudget = DGN_PLACED_POINTS_BUDGET;
}

void dgnSharedCellsFree(SharedCellTable* table)
{
    if (table->definitions != nullptr)
        ikFree(table->definitions);
    if (table->elements != nullptr)
        ikFree(table->elements);
    dgnSharedCellsInit(table);
}

// The layout of the shared-cell element in the state's reader, in the design's dimension, or
// null.
static const SharedCellLayout* dgnLayoutOf(const ConversionState* state)
{
    const ElementReader* reader = &state->reader;
    const int32_t core = dgnCoreLength(reader);
    if (!dgnElementHolds(reader, core))
        return nullptr;
    if (core == DGN_SHARED_CELL_3D_SIZE && dgnLayoutAllowed(state, true))
        return &dgnLayout3d;
    if (core == DGN_SHARED_CELL_2D_SIZE && dgnLayoutAllowed(state, false))
        return &dgnLayout2d;
    return nullptr;
}

// `name` needs 17 bytes: a stored name that fills all 16 has no NUL of its own.
static void dgnNameOf(const uint8_t* element, const SharedCellLayout* layout, char* name)
{
    std::memcpy(name, element + layout->name, DGN_SHARED_CELL_NAME_SIZE);
    name[DGN_SHARED_CELL_NAME_SIZE] = '\0';
}

// Replaces `*block` (holding `used` bytes) with one of `size` bytes.
static int32_t dgnGrow(void** block, int32_t used, int32_t size)
{
    // The old block is freed only once the new one exists, so a failure leaves `*block` intact.
    void* grown = ikAlloc(static_cast<uint32_t>(size));
    if (grown == nullptr)
        return FLT_ERR_NO_MEMORY;
    if (*block != nullptr) {
        std::memcpy(grown, *block, static_cast<size_t>(used));
        ikFree(*block);
    }
    *block = grown;
    return FLT_SUCCESS;
}

int32_t dgnBeginDefinition(ConversionState* state)
{
    SharedCellTable* table = &state->sharedCells;
    const ElementReader* reader = &state->reader;
    const uint8_t* element = reader->buffer;
    table->open = -1;
    table->wordsLeft = 0;
    if (reader->length < DGN_DEFINITION_COUNTED_FROM)
        return FLT_SUCCESS;
    table->wordsLeft =
        dgnGetU16(element + DGN_DEFINITION_WORDS) - (reader->length - DGN_DEFINITION_COUNTED_FROM) / 2;

    const SharedCellLayout* layout = dgnLayoutOf(state);
    if (layout == nullptr)
        return FLT_SUCCESS;  // its elements still come, and are still no objects
    if (table->count == table->capacity) {
        const int32_t capacity = table->capacity == 0 ? 16 : table->capacity * 2;
        void* block = table->definitions;
        const int32_t result = dgnGrow(&block, table->count * static_cast<int32_t>(sizeof(SharedCellDefinition)),
                                       capacity * static_cast<int32_t>(sizeof(SharedCellDefinition)));
        if (result != FLT_SUCCESS)
            return result;
        table->definitions = static_cast<SharedCellDefinition*>(block);
        table->capacity = capacity;
    }
    SharedCellDefinition* definition = &table->definitions[table->count];
    dgnNameOf(element, layout, definition->name);
    definition->first = table->used;
    definition->bytes = 0;
    definition->usable = 0;
    definition->drawing = 0;
    table->open = table->count++;
    if (table->wordsLeft <= 0) {
        // A definition of no elements draws nothing; one whose own bytes pass its count is not
        // usable.
        definition->usable = table->wordsLeft == 0;
        table->open = -1;
        table->wordsLeft = 0;
    }
    return FLT_SUCCESS;
}

bool dgnKeepDefinitionElement(ConversionState* state, int32_t* result)
{
    *result = FLT_SUCCESS;
    SharedCellTable* table = &state->sharedCells;
    if (table->wordsLeft <= 0)
        return false;
    const ElementReader* reader = &state->reader;
    const uint16_t firstWord = dgnGetU16(reader->buffer);
    SharedCellDefinition* definition = table->open >= 0 ? &table->definitions[table->open] : nullptr;
    if (reader->length < 4 || !(firstWord & DGN_COMPLEX_BIT)) {
        // The definition ends before its count: the element is the design's own, and the
        // definition, whose elements do not add up, is not drawn by its placements.
        if (definition != nullptr)
            dgnWarn(state, "definitions-cut-short", 1, reader->offset,
                    "shared-cell definitions ended before their count by an element not marked "
                    "complex, which their placements do not draw");
        table->wordsLeft = 0;
        table->open = -1;
        return false;
    }
    table->wordsLeft -= reader->length / 2;
    if (definition != nullptr) {
        const int32_t length = reader->length;
        if (table->used + length > DGN_KEPT_BYTES_MOST) {
            table->open = -1;  // too much to keep: it draws nothing
        } else {
            if (table->used + length > table->size) {
                int32_t size = table->size == 0 ? 4096 : table->size;
                while (size < table->used + length)
                    size *= 2;
                void* block = table->elements;
                *result = dgnGrow(&block, table->used, size);
                if (*result != FLT_SUCCESS)
                    return true;
                table->elements = static_cast<uint8_t*>(block);
                table->size = size;
            }
            std::memcpy(table->elements + table->used, reader->buffer, static_cast<size_t>(length));
            table->used += length;
            definition->bytes += length;
            // Usable once its elements fill its count exactly; one that runs past it is not.
            definition->usable = table->wordsLeft == 0;
        }
    }
    if (table->wordsLeft <= 0) {
        table->wordsLeft = 0;
        table->open = -1;
    }
    return true;
}

bool dgnReadPlacement(const ConversionState* state, char* name, DgnPlacement* placement)
{
    const SharedCellLayout* layout = dgnLayoutOf(state);
    if (layout == nullptr)
        return false;
    const uint8_t* element = state->reader.buffer;
    dgnNameOf(element, layout, name);
    std::memset(placement, 0, sizeof *placement);
    const int32_t n = layout->dimensions;
    for (int32_t row = 0; row < n; ++row) {
        for (int32_t column = 0; column < n; ++column)
            placement->m[row][column] = dgnVaxToDouble(element + layout->matrix + 8 * (n * row + column));
        placement->origin[row] = dgnGetI32(element + layout->origin + 4 * row);
    }
    if (n == 2)
        placement->m[2][2] = 1.0;
    return true;
}

SharedCellDefinition* dgnFindDefinition(SharedCellTable* table, const char* name)
{
    // Newest first: the last definition of a name decides, and when it is not usable the result is
    // null even if an earlier one is. The pointer is into the array, so it holds only until a new
    // definition makes that grow.
    for (int32_t i = table->count - 1; i >= 0; --i) {
        SharedCellDefinition* definition = &table->definitions[i];
        if (std::strcmp(definition->name, name) == 0)
            return definition->usable ? definition : nullptr;
    }
    return nullptr;
}

DgnPlacement dgnComposePlacements(const DgnPlacement& outer, const DgnPlacement& inner)
{
    // With an outer scale of 2 and origin of 10, an inner origin of 3 lands at 10 + 2 x 3 = 16.
    DgnPlacement both{};
    for (int row = 0; row < 3; ++row) {
        both.origin[row] = outer.origin[row];
        for (int k = 0; k < 3; ++k) {
            both.origin[row] += outer.m[row][k] * inner.origin[k];
            for (int column = 0; column < 3; ++column)
                both.m[row][column] += outer.m[row][k] * inner.m[k][column];
        }
    }
    return both;
}
