#include "elements/points.h"

#include "dgn/bytes.h"
#include "dgn/numbers.h"
#include "dgn/state.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"

void dgnConvertPoint(uint8_t* at, bool is3d)
{
    if (is3d)
        dgnSwapWords3(at);
    else
        dgnSwapWords2(at);
}

void dgnGetPoint(const uint8_t* at, bool is3d, VectorPoint* point)
{
    point->x = dgnGetI32(at);
    point->y = dgnGetI32(at + 4);
    point->z = is3d ? dgnGetI32(at + 8) : 0.0;
}

int32_t dgnEnsurePoints(ConversionState* state, int32_t count)
{
    if (state->pointCapacity >= count)
        return FLT_SUCCESS;

    // Every element writes all of its points afresh, so the old ones are not copied.
    if (state->points != nullptr)
        ikFree(state->points);
    state->points = static_cast<VectorPoint*>(
        ikAlloc(static_cast<uint32_t>(count) * static_cast<uint32_t>(sizeof(VectorPoint))));
    if (state->points == nullptr) {
        state->pointCapacity = 0;
        return FLT_ERR_NO_MEMORY;
    }
    state->pointCapacity = count;
    return FLT_SUCCESS;
}
