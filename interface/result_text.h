// The words for a result code of any of the three families the module passes to its host:
// its own FLT_* codes and the imaging and vector kernels' codes, which it hands on unchanged.
// The three families share 1 for success and -1 for memory; their other codes are distinct.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "platform/c_compatible.h"

DGN_STATIC_ASSERT(IK_SUCCESS == FLT_SUCCESS && VK_SUCCESS == FLT_SUCCESS);
DGN_STATIC_ASSERT(IK_ERR_NO_MEMORY == FLT_ERR_NO_MEMORY && VK_ERR_NO_MEMORY == FLT_ERR_NO_MEMORY);

// A short phrase for a person, or null for a code of none of the three families (a row
// callback's own result, a host's code).
static inline const char* fltResultText(int32_t code)
{
    switch (code) {
    case FLT_SUCCESS:
        return "converted";
    case FLT_ERR_NO_MEMORY:
        return "out of memory";
    case FLT_ERR_FILE_READ:
        return "cut off: the file ends before the end of the design";
    case FLT_ERR_INVALID_FORMAT:
        return "not a DGN design file";
    case FLT_ERR_INVALID_PARAMETER:
        return "the module refused the request";
    case FLT_ERR_FILE_OPEN:
        return "cannot be opened";
    case IK_ERR_BAD_SIZE:
        return "the picture size is out of range";
    case IK_ERR_TOO_LARGE:
        return "the picture would need more than 2 GiB";
    case IK_ERR_BAD_BITMAP:
    case IK_ERR_BAD_HANDLE:
        return "the imaging kernel refused the request";
    // A row or a device context the kernel does not know can only be the module's mistake.
    case IK_ERR_BAD_ROW:
    case IK_ERR_BAD_CONTEXT:
        return "the module failed";
    case VK_ERR_BAD_HANDLE:
    case VK_ERR_BAD_RECORD:
    case VK_ERR_EMPTY_REF:
    case VK_ERR_NO_LAYER:
        return "the vector kernel refused the drawing";
    case VK_ERR_PAINT:
        return "the picture could not be painted";
    default:
        return NULL;
    }
}
