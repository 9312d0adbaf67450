/*
 * Sets up and tears down a conversion's state; freeing ends by initialising again, so a repeated
 * free releases nothing.
 */
#include "dgn/state.h"

#include "dgn/warnings.h"
#include "kernels/imaging_kernel.h"

void dgnStateInit(ConversionState* state)
{
    // Buffer pointers are overwritten unreleased, so a state still holding buffers would leak
    // them.
    dgnReaderReset(&state->reader);
    state->layerReady = 0;
    state->layerPerLevel = 0;
    state->level = 0;
    state->activeLevel = -1;
    state->levelsAdded = 0;
    for (VectorLayerRef& layer : state->levelLayers)
        layer.id = 0;
    state->points = nullptr;
    state->pointCapacity = 0;
    dgnSharedCellsInit(&state->sharedCells);
    state->placement = nullptr;
    state->addWarning = dgnFindAddWarning();
    state->dimensions = 0;
    state->cellName = nullptr;
    state->elementSink = nullptr;
    state->complex = nullptr;
    state->outline = nullptr;
}

void dgnStateFree(ConversionState* state)
{
    if (state->points != nullptr)
        ikFree(state->points);
    dgnReaderFree(&state->reader);
    dgnSharedCellsFree(&state->sharedCells);
    // This keeps checkSignature and drawing, which initialisation never writes.
    dgnStateInit(state);
}
