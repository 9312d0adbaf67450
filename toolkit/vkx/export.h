// Host extensions: a drawing written as an SVG or PDF page through cairo's surfaces, the same
// picture as vkPaint gives a bitmap of that size, with text kept as text where the format
// allows. The page is `width` x `height` points, one point for each pixel of the raster
// picture; it shows the drawing's background colour, or black (as a raster load starts) when
// the drawing has none. The drawing's `viewport` is neither used nor changed; `paintFlag` is
// not used either: a page is always anti-aliased.
#pragma once

#include <stdint.h>

#include "kernels/kernel_api.h"
#include "kernels/vector_kernel.h"

// The file could not be written (a folder that does not exist, a full disk).
#define VKX_ERR_WRITE (-220)

#ifdef __cplusplus
extern "C" {
#endif

// Each returns VK_SUCCESS, VK_ERR_BAD_HANDLE for a handle without a drawing, VK_ERR_BAD_RECORD
// for a null path or a width or height below 1 or above 100000, or VKX_ERR_WRITE.
KERNEL_API int32_t KERNEL_CALL vkxExportSvg(VectorHandle* handle, const char* path, int32_t width,
                                            int32_t height);
KERNEL_API int32_t KERNEL_CALL vkxExportPdf(VectorHandle* handle, const char* path, int32_t width,
                                            int32_t height);
#ifdef __cplusplus
}
#endif
