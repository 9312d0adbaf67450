// Shared cells: a definition (type 34) names a group of elements that follow it, complex
// elements all, and that make no objects where they are stored; a placement (type 35) draws
// the group it names, moved, scaled and turned. The run keeps each definition's elements as
// they come, a copy of their bytes, so that a later placement can draw them.
//
// Both elements have the same fixed layout (3D as real designs hold it; the 2D one follows the
// same order with two coordinates where 3D has three):
//
//   bytes        3D        2D
//   36-37                          words after byte 37 that the definition and its elements
//                                  take together (a definition only)
//   range        52-75     52-67   the group's box in its own units, little-endian integers
//   matrix       76-147    68-99   3 x 3 (2D: 2 x 2) D-floats, row by row: design = origin +
//                                  matrix x the group's point
//   origin       148-159   100-107 little-endian 32-bit integers (a placement only)
//   name         164-179   112-127 up to 16 bytes, NUL-padded
#pragma once

#include <cstdint>

struct ConversionState;

#define DGN_SHARED_CELL_2D_SIZE 128
#define DGN_SHARED_CELL_3D_SIZE 180
#define DGN_SHARED_CELL_NAME_SIZE 16

// A placement as a map from a group's points to the design's: design = origin + m x point.
// Nested placements compose.
struct DgnPlacement {
    double m[3][3];
    double origin[3];
};

struct SharedCellDefinition {
    char name[DGN_SHARED_CELL_NAME_SIZE + 1];
    int32_t first;   // offset of its first element in the table's `elements`
    int32_t bytes;   // bytes of its elements there
    int32_t usable;  // 0 while recorded, and for good when its elements do not add up
    int32_t drawing; // non-zero while a placement draws it: it cannot place itself
};

struct SharedCellTable {
    SharedCellDefinition* definitions;
    int32_t count;
    int32_t capacity;
    uint8_t* elements;       // the definitions' elements, whole, one after another
    int32_t used;
    int32_t size;
    int32_t open;            // the definition whose elements are coming, -1 when none
    int32_t wordsLeft;       // words of it still to come
    int32_t drawnBudget;     // elements that placements may still draw in this run
    int32_t pointsBudget;    // points that the objects they draw may still hold in this run
};

void dgnSharedCellsInit(SharedCellTable* table);
void dgnSharedCellsFree(SharedCellTable* table);

// The definition element in the reader's buffer opens a definition: the complex elements that
// follow, up to its word count, are its own. A definition whose layout is not one of the two
// still takes its elements, and no placement can draw it. FLT_SUCCESS or FLT_ERR_NO_MEMORY.
int32_t dgnBeginDefinition(ConversionState* state);

// While a definition is open: true when the element in the reader's buffer is one of its
// elements, which is then kept (and drawn only through a placement). An element that is not
// complex ends the definition short: it is no element of it, and the definition is not
// usable. `result` receives FLT_SUCCESS or FLT_ERR_NO_MEMORY.
bool dgnKeepDefinitionElement(ConversionState* state, int32_t* result);

// The placement in the reader's buffer: false when its layout is neither, else its name and
// its map from the group's points to the design's.
bool dgnReadPlacement(const ConversionState* state, char* name, DgnPlacement* placement);

// The last usable definition of that name, or null.
SharedCellDefinition* dgnFindDefinition(SharedCellTable* table, const char* name);

// `outer` after `inner`: a point of the inner group, placed by `inner`, then by `outer`.
DgnPlacement dgnComposePlacements(const DgnPlacement& outer, const DgnPlacement& inner);
