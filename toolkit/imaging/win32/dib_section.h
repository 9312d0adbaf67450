// What a bitmap's storage is on Windows: a 24-bit DIB section, rows bottom-up as the kernel
// numbers them, so that GDI draws straight into the pixels that ikGetBitmapRow hands out.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernels/imaging_kernel.h"

// Marks a record that ikInitBitmap prepared.
constexpr uint32_t kBitmapMagic = 0x42544D50;  // "BTMP"

struct DibSection {
    HBITMAP bitmap;  // selected into a device context to draw
    uint8_t* bits;   // row 0 first, `bytesPerLine` bytes a row
};

// The storage of a prepared bitmap that ikAllocBitmap has filled, or null.
inline DibSection* dibSectionOf(const BitmapHandle* bitmap)
{
    if (bitmap == nullptr || bitmap->magic != kBitmapMagic)
        return nullptr;
    return static_cast<DibSection*>(bitmap->storage);
}
