/*
 * Tells an element's 2D form from its 3D form by exact core length, and prepares the header of an
 * object descriptor.
 */
#include "elements/steps.h"

#include "dgn/reader.h"
#include "kernels/vector_kernel.h"

int32_t dgnFixedLayout(const ElementReader* reader, int32_t size2d, int32_t size3d)
{
    const int32_t core = dgnCoreLength(reader);
    if (core != size2d && core != size3d)
        return DGN_LAYOUT_NONE;
    // A matching length is only announced; the element must also really hold it.
    if (!dgnElementHolds(reader, core))
        return DGN_LAYOUT_NONE;
    return core == size3d ? DGN_LAYOUT_3D : DGN_LAYOUT_2D;
}

void dgnStartDescriptor(ObjectHeader* descriptor, int32_t size, int32_t type)
{
    vkInitObject(descriptor);
    descriptor->size = size;
    descriptor->type = type;
}
