// What a device context is inside the toolkit on Windows: a GDI memory DC with a bitmap's DIB
// section selected into it. The painter reaches the bitmap through it; the context keeps the
// section alive on its own, so that it stays safe to draw with even if the bitmap is freed.
#pragma once

#include <windows.h>

#include <memory>

#include "kernels/imaging_kernel.h"
#include "toolkit/imaging/bitmap_storage.h"

struct IkDeviceContext {
    HDC dc;                                      // draws into `storage`
    HGDIOBJ previousBitmap;                      // what the new DC held, put back at the end
    std::shared_ptr<imaging::BitmapStorage> storage;
    BitmapHandle* bitmap;                        // the bitmap it was created for
};
