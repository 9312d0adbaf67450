// A host extension of the vector kernel: the memory of freed drawings kept for the next ones.
// A host that reads many designs one after another in one process (a batch worker) asks for
// it, so that each drawing after the first takes memory already touched instead of fresh
// pages, which the system must fault in and clear. Other hosts need do nothing: by default no
// memory is kept, and a freed drawing's memory goes back to the system at once.
#pragma once

#include <stdint.h>

#include "kernels/kernel_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// Keeps up to `megabytes` of what freed drawings leave (in the large blocks of a large
// drawing's storage; a small drawing's memory is the C allocator's, which keeps it anyway) for
// the drawings made after them in this process; 0 keeps none and gives back what was kept.
// Kept memory stays the process's until it ends or the host asks for less. VK_SUCCESS.
KERNEL_API int32_t KERNEL_CALL vkxKeepDrawingMemory(uint32_t megabytes);

#ifdef __cplusplus
}
#endif
