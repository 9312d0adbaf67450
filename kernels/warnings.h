// An optional operation of the vector kernel: a reader of a design tells the drawing what of
// the design it left out, or could not give as the design holds it, so that a host that asks
// (toolkit/vkx/warnings.h) can say so. A kernel may lack it: the filter does not import it but
// looks it up beside the kernel's other operations, and without it says nothing. Whether a
// warning was taken changes nothing else: the conversion's result and its objects are the same.
#pragma once

#include <stdint.h>

#include "kernels/kernel_api.h"
#include "kernels/vector_kernel.h"

// The operation's exported name.
#define VK_ADD_WARNING_NAME "vkxAddWarning"

// `kind`: a short name of the warning, 1 to 32 characters of a-z, 0-9 and '-'; `count`: how
// many of what the words name, at least 1; `offset`: the byte in the design file where the
// first of them stands, -1 when none; `words`: what was left out and why, for a person, a
// phrase that the count follows ("placements nested deeper than 8, not drawn: 3"), at most
// 1000 bytes.
// A warning of a kind the drawing has already been told adds its count to that one's and keeps
// the first offset and words. VK_SUCCESS, VK_ERR_BAD_HANDLE or VK_ERR_BAD_RECORD.
typedef int32_t(KERNEL_CALL* VkAddWarning)(VectorHandle* handle, const char* kind, int32_t count,
                                           int32_t offset, const char* words);
