// The C runtime's allocator, behind one seam. The module calls these for the few blocks that
// come from the C runtime rather than the imaging kernel (a text's character copy); the unit
// tests link their own counting versions in their place.
#pragma once

#include <cstddef>

extern "C" {
void* crtMalloc(size_t size);
void crtFree(void* block);
}
