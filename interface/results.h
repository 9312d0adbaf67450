// Result codes shared by every part of the filter. A kernel's own codes and a row callback's
// result are passed to the host unchanged.
#pragma once

#include <stdint.h>

#include "platform/c_compatible.h"

#define FLT_SUCCESS 1
#define FLT_ERR_NO_MEMORY (-1)
#define FLT_ERR_FILE_READ (-7)
#define FLT_ERR_INVALID_FORMAT (-9)
#define FLT_ERR_INVALID_PARAMETER (-13)
#define FLT_ERR_FILE_OPEN (-14)

// The host's identifier of the DGN format.
#define FLT_FORMAT_DGN 123

// The module is 32-bit.
DGN_STATIC_ASSERT(sizeof(void*) == 4);
