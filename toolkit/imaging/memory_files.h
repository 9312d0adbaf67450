// A host's extension of the file operations, outside what the filter calls: a block of memory
// opened as a read-only file, for fuzzers and fast tests that need no disk.
#pragma once

#include <cstdint>

#include "kernels/kernel_api.h"

extern "C" {

// Opens `size` bytes at `data` as a file. ikRead, ikSeek and ikClose serve it like any other
// handle, reading the caller's block in place: it is neither copied nor written, a read gives
// what the block holds at that moment, and the block must stay valid until ikClose. Returns a
// handle of 0 or more, or a negative value when `data` is null with a non-zero size or no
// memory is left.
KERNEL_API int32_t KERNEL_CALL ikOpenMemory(const void* data, uint32_t size);
}
