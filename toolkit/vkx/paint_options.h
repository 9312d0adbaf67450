// How many threads vkPaint paints a picture with, for a host that runs several paints at once
// or wants one thread only. The filter never calls this.
#pragma once

#include <stdint.h>

#include "kernels/kernel_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// 0, the default: one thread per core for a picture of at least 2,097,152 pixels or a drawing
// of at least 50,000 objects, one thread for a smaller one. 1 or more: that many threads (at
// most 64), whatever the size. A negative count is VK_ERR_BAD_RECORD. The setting holds for the
// whole process.
KERNEL_API int32_t KERNEL_CALL vkxSetPaintThreads(int32_t threads);
#ifdef __cplusplus
}
#endif
