// Inside the imaging kernel: a bitmap's pixel storage, in the form the system draws into. The
// record checks, the registry and the row bookkeeping are bitmaps.cpp's, the same everywhere;
// only the storage itself differs: cairo_bitmap_storage.cpp keeps a cairo image surface of 32
// bits a pixel, win32/gdi_bitmap_storage.cpp a 24-bit DIB section.
//
// A record holds storage that the kernel registered when it allocated it; a record is trusted
// only when its storage is registered and its size fields still match it, so that no record,
// however damaged, makes the kernel touch memory that is not a live bitmap's.
#pragma once

#include <cstdint>
#include <memory>

#include "kernels/imaging_kernel.h"

namespace imaging {

// The pixels of one bitmap. Shared: the record's registration holds it, and so may a device
// context, which keeps drawing into it safely after the bitmap is freed.
class BitmapStorage {
public:
    virtual ~BitmapStorage() = default;

    // What a record's `storage` holds: the system's own object (the cairo surface, or the
    // DIB section's bitmap).
    virtual void* native() const = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    // Bytes per line of the storage.
    virtual int32_t stride() const = 0;

    // Whatever drawing the system still holds reaches the pixels.
    virtual void flush() = 0;
    // Sets every pixel to a colour 0x00BBGGRR.
    virtual void fill(uint32_t colour) = 0;
    // Copies the first `bytes` bytes (at most 3 x width) of row `row`, 0 the bottom line, as
    // blue-green-red.
    virtual void copyRow(int32_t row, uint8_t* out, int32_t bytes) = 0;

protected:
    BitmapStorage() = default;
    BitmapStorage(const BitmapStorage&) = delete;
    BitmapStorage& operator=(const BitmapStorage&) = delete;
};

// Black storage of that size, already checked against the kernel's limits; null when it
// cannot be had.
std::shared_ptr<BitmapStorage> allocateStorage(int32_t width, int32_t height);

// The storage of a bitmap that has some; or null, and in `error` the code that refuses the
// record.
std::shared_ptr<BitmapStorage> storageOf(const BitmapHandle* bitmap, int32_t* error);

}  // namespace imaging
