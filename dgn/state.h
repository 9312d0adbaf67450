// The state of one conversion of a design file into a drawing: what the run and the element
// translators share while the elements pass, one at a time, through the reader's buffer.
#pragma once

#include <cstdint>

#include "dgn/colours.h"
#include "dgn/reader.h"
#include "dgn/shared_cells.h"
#include "kernels/vector_kernel.h"

struct ConversionState {
    int32_t checkSignature;  // non-zero: the run checks the file signature first
    VectorHandle* drawing;   // receives the objects; never owned by the state
    int32_t layerReady;      // non-zero once the layer "0" exists and is active
    ElementReader reader;
    ColourTable colours;
    VectorPoint* points;     // the point buffer shared by the translators
    int32_t pointCapacity;
    SharedCellTable sharedCells;
    // While a placement draws its definition's elements: where it puts them. Null otherwise.
    const DgnPlacement* placement;
    // The name of the outermost shared cell being placed, null when none is.
    const char* cellName;
    // Where the host hears of each object's element (VectorHandle::elementSink, read as the run
    // starts); null when it did not ask.
    const VectorElementSink* elementSink;
};

// Prepares a state whose `checkSignature` and `drawing` the caller has set.
void dgnStateInit(ConversionState* state);

// Releases the state's buffers and returns it to its initialised form.
void dgnStateFree(ConversionState* state);
