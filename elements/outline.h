// The outline of a complex chain or shape: the points of its components, one after another, as
// the translators would hand them to the kernel. While the state holds an outline, the
// translators' objects go to it instead of the drawing, unplaced and without a layer.
#pragma once

#include <cstdint>

#include "kernels/vector_objects.h"

struct ConversionState;

struct DgnOutline {
    VectorPoint* points;  // allocated with ikAlloc, owned by the outline
    int32_t count;
    int32_t capacity;
    int32_t failed;       // non-zero once a point could not be kept: FLT_ERR_NO_MEMORY
};

// Appends the points of the object the descriptor describes: a line's two ends, a polyline's or
// polygon's points, an arc stroked as an elliptical arc of equal axes is; other objects give
// none. A point equal to the last one kept (where one component meets the next) is not kept
// twice. FLT_SUCCESS or FLT_ERR_NO_MEMORY.
int32_t dgnAddToOutline(DgnOutline* outline, const ObjectHeader* descriptor);

void dgnFreeOutline(DgnOutline* outline);
