/*
 * Passes the module's allocation calls straight to malloc and free.
 */
#include "platform/c_runtime.h"

#include <cstdlib>

extern "C" void* crtMalloc(size_t size)
{
    return std::malloc(size);
}

extern "C" void crtFree(void* block)
{
    std::free(block);
}
