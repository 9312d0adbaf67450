// The steps a translator takes first: the layout test of an element whose core has one length
// in 2D and another in 3D, and the start of the object descriptor. The last step, adding the
// object to the layer, is in layer.h; stored points are in points.h.
#pragma once

#include <cstdint>

#include "kernels/vector_objects.h"

struct ConversionState;

#define DGN_LAYOUT_NONE (-1)
#define DGN_LAYOUT_2D 0
#define DGN_LAYOUT_3D 1

// The layout whose exact core length the element in the state's reader has, or
// DGN_LAYOUT_NONE for any other length, for a layout of the other dimension than the design's,
// or for an element shorter than the core it announces.
int32_t dgnFixedLayout(const ConversionState* state, int32_t size2d, int32_t size3d);

// Hands the descriptor to vkInitObject, then sets its size and object type: what every
// descriptor gets before any other field is written.
void dgnStartDescriptor(ObjectHeader* descriptor, int32_t size, int32_t type);
