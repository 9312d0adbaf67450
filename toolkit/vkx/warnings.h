// Host extensions: what a drawing's reader left out of it. A filter that converts a design
// tells the drawing each thing it could not give as the design holds it (content past a bound,
// a table it could not use, the place where a damaged design breaks off), through the optional
// operation of kernels/warnings.h; a host that asks reads them back here and says so beside
// the file's result. A host that does not ask sees the drawing as before. Warnings are kept
// with the drawing until vkFreeHandle (vkBeginDrawing keeps them, as it keeps the objects).
#pragma once

#include <stdint.h>

#include "kernels/kernel_api.h"
#include "kernels/vector_kernel.h"
#include "kernels/warnings.h"

#pragma pack(push, 4)

// One warning. The strings stay valid until the drawing is next told a warning or freed.
typedef struct VkxWarning {
    const char* kind;    // "placements-too-deep": 1 to 32 of a-z, 0-9 and '-'
    int32_t count;       // at least 1, summed over the warnings of its kind (at most INT32_MAX)
    int32_t offset;      // the byte of the design file where the first stands; -1 when none
    const char* words;   // what was left out and why; a host gives the count after them
} VkxWarning;

#pragma pack(pop)

#ifdef __cplusplus
extern "C" {
#endif

// As VkAddWarning in kernels/warnings.h.
KERNEL_API int32_t KERNEL_CALL vkxAddWarning(VectorHandle* handle, const char* kind, int32_t count,
                                             int32_t offset, const char* words);
// The number of warnings (of different kinds) the drawing was told, in the order first told.
KERNEL_API int32_t KERNEL_CALL vkxGetWarningCount(const VectorHandle* handle, int32_t* count);
// Indices run from 0 to the count less one; any other index is VK_ERR_EMPTY_REF.
KERNEL_API int32_t KERNEL_CALL vkxGetWarning(const VectorHandle* handle, int32_t index,
                                             VkxWarning* warning);
#ifdef __cplusplus
}
#endif
