// Memory: the C allocator, with a zero-byte request still giving a block of its own.
#include <cstdlib>

#include "kernels/imaging_kernel.h"

extern "C" void* ikAlloc(uint32_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

extern "C" int32_t ikFree(void* block)
{
    std::free(block);
    return IK_SUCCESS;
}
