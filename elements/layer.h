// The layer every object of a conversion goes to, and the last step of a translator: adding
// its object there. That is the single layer "0", or, when the drawing's host asks for a
// layer per level (VK_LAYERS_BY_LEVEL), the layer "level N" of the level of the file's element
// being drawn (a shared-cell placement's parts go to the placement's level).
#pragma once

#include <cstdint>

#include "kernels/vector_objects.h"

struct ConversionState;

// Makes sure the layer exists and is active: the first call of a run adds it and makes it
// active, later calls do nothing; by level, a level's first object adds its layer and any
// object of another level than the last one's makes its layer active. Returns FLT_SUCCESS or
// the failing kernel call's code.
int32_t dgnEnsureLayer(ConversionState* state);

// Makes sure of the layer, then adds the object the descriptor describes to the active layer
// (vkAddObject with the descriptor's own type), placed first by the shared-cell placement
// being drawn, if any. The layer's failing code, or vkAddObject's.
int32_t dgnAddToLayer(ConversionState* state, ObjectHeader* descriptor);

// Adds the object as dgnAddToLayer does, then turns it about `centre` (a point of the
// descriptor) by the drawing's rotation with `angle` degrees, as placed, added to its third
// angle (vkGetRotation, vkRotateObject). The first code that is not FLT_SUCCESS.
int32_t dgnAddTurned(ConversionState* state, ObjectHeader* descriptor, const VectorPoint* centre,
                     double angle);

// After an object was added: tells the host that listens to the elements, if any, which
// element the object comes from: the one in the reader's buffer, and the cell being placed.
void dgnTellElement(const ConversionState* state);
