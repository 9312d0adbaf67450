// What a device context is inside the toolkit: a cairo context drawing into one bitmap's
// storage. The painter reaches the bitmap through it; the context keeps the storage alive on
// its own, so cairo_get_target(cairo) is the surface to ask for the size while painting.
#pragma once

#include <cairo.h>

#include "kernels/imaging_kernel.h"

struct IkDeviceContext {
    cairo_t* cairo;        // draws into the bitmap's storage
    BitmapHandle* bitmap;  // the bitmap it was created for
};
