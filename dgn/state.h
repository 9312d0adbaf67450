// The state of one conversion of a design file into a drawing: what the run and the element
// translators share while the elements pass, one at a time, through the reader's buffer.
#pragma once

#include <cstdint>

#include "dgn/colours.h"
#include "dgn/element_types.h"
#include "dgn/reader.h"
#include "dgn/shared_cells.h"
#include "kernels/vector_kernel.h"
#include "kernels/warnings.h"

struct ConversionState {
    int32_t checkSignature;  // non-zero: the run checks the file signature first
    VectorHandle* drawing;   // receives the objects; never owned by the state
    int32_t layerReady;      // non-zero once the layer "0" exists and is active
    // A layer per level, when the drawing's host asks for it (VectorHandle::layerRule, read
    // as the run starts); otherwise the run keeps the one layer "0" and these stay unused.
    int32_t layerPerLevel;
    int32_t level;           // the level of the file's element being drawn, 0 to 63
    int32_t activeLevel;     // the level whose layer is active, -1 before the first
    uint64_t levelsAdded;    // bit n: this run has added the layer of level n
    VectorLayerRef levelLayers[DGN_LEVEL_COUNT];
    ElementReader reader;
    ColourTable colours;
    VectorPoint* points;     // the point buffer shared by the translators
    int32_t pointCapacity;
    SharedCellTable sharedCells;
    // While a placement draws its definition's elements: where it puts them. Null otherwise.
    const DgnPlacement* placement;
    // The kernel's warning operation (dgn/warnings.h), null when it has none.
    VkAddWarning addWarning;
    // The design's dimension, 2 or 3, as its signature element says; 0 when the run did not
    // begin at a signature element, and then an element is read in whichever layout it fits.
    int32_t dimensions;
    // The name of the outermost shared cell being placed, null when none is.
    const char* cellName;
    // Where the host hears of each object's element (VectorHandle::elementSink, read as the run
    // starts); null when it did not ask.
    const VectorElementSink* elementSink;
    // The complex chain or shape whose components are coming in the stream of elements being
    // read (the design's, or a definition's as a placement draws it); null outside a stream.
    struct DgnComplexFraming* complex;
    // While a complex element's components are gathered into its one outline: where the
    // translators' objects go instead of the drawing. Null otherwise.
    struct DgnOutline* outline;
};

// True when an element of the design may have the 3D layout (else the 2D one): every element
// is read in its design's dimension.
inline bool dgnLayoutAllowed(const ConversionState* state, bool is3d)
{
    return state->dimensions != (is3d ? 2 : 3);
}

// Prepares a state whose `checkSignature` and `drawing` the caller has set.
void dgnStateInit(ConversionState* state);

// Releases the state's buffers and returns it to its initialised form.
void dgnStateFree(ConversionState* state);
