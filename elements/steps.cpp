/*
 * Tells an element's 2D layout from its 3D one by exact core length, and gives descriptors their
 * common start.
 */
#include "elements/steps.h"

#include "dgn/reader.h"
#include "dgn/state.h"
#include "kernels/vector_kernel.h"

int32_t dgnFixedLayout(const ConversionState* state, int32_t size2d, int32_t size3d)
{
    const ElementReader* reader = &state->reader;
    const int32_t core = dgnCoreLength(reader);
    if (core != size2d && core != size3d)
        return DGN_LAYOUT_NONE;
    if (!dgnElementHolds(reader, core) || !dgnLayoutAllowed(state, core == size3d))
        return DGN_LAYOUT_NONE;
    return core == size3d ? DGN_LAYOUT_3D : DGN_LAYOUT_2D;
}

void dgnStartDescriptor(ObjectHeader* descriptor, int32_t size, int32_t type)
{
    // Comes first, so that nothing it writes can replace the size and type set below.
    vkInitObject(descriptor);
    descriptor->size = size;
    descriptor->type = type;
}
