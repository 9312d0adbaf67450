#include "elements/points.h"

#include "dgn/bytes.h"
#include "dgn/numbers.h"
#include "dgn/state.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"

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
