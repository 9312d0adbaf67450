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

// The page could not be written (a folder that does not exist, a full disk, a write function
// that failed).
#define VKX_ERR_WRITE (-220)

#ifdef __cplusplus
extern "C" {
#endif

// Receives the page's next `length` bytes, in order: 0 once every one of them is written,
// anything else when they could not be (the export then stops and returns VKX_ERR_WRITE).
typedef int32_t(KERNEL_CALL* VkxWrite)(void* closure, const unsigned char* data, uint32_t length);

// The page written through `write`, which is given `closure`: a host that writes it itself
// knows why a write failed. Each returns VK_SUCCESS, VK_ERR_BAD_HANDLE for a handle without a
// drawing, VK_ERR_BAD_RECORD for a null `write` or a width or height below 1 or above 100000,
// or VKX_ERR_WRITE when a write failed.
KERNEL_API int32_t KERNEL_CALL vkxWriteSvg(VectorHandle* handle, VkxWrite write, void* closure,
                                           int32_t width, int32_t height);
KERNEL_API int32_t KERNEL_CALL vkxWritePdf(VectorHandle* handle, VkxWrite write, void* closure,
                                           int32_t width, int32_t height);

// The page written to the file `path`, every write and the closing of the file checked. As
// vkxWriteSvg and vkxWritePdf, with VK_ERR_BAD_RECORD for a null path too; after
// VKX_ERR_WRITE the file holds what could be written, for the caller to remove.
KERNEL_API int32_t KERNEL_CALL vkxExportSvg(VectorHandle* handle, const char* path, int32_t width,
                                            int32_t height);
KERNEL_API int32_t KERNEL_CALL vkxExportPdf(VectorHandle* handle, const char* path, int32_t width,
                                            int32_t height);
#ifdef __cplusplus
}
#endif
