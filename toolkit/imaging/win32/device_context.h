// What a device context is inside the toolkit on Windows: a GDI memory DC with the bitmap's
// DIB section selected into it. The painter reaches the bitmap through it.
#pragma once

#include <windows.h>

#include "kernels/imaging_kernel.h"

struct IkDeviceContext {
    HDC dc;                  // draws into the bitmap's DIB section
    HGDIOBJ previousBitmap;  // what the new DC held, put back before it is deleted
    BitmapHandle* bitmap;    // the bitmap it was created for
};
