// Inside the imaging kernel on Windows: a bitmap's storage is a 24-bit DIB section, whose rows
// are bottom-up and blue-green-red exactly as the kernel hands them out, so that GDI draws
// straight into the rows. A record holds a section that the kernel registered when it
// allocated it; a record is trusted only when its storage is registered and its size fields
// still match it, so that no record, however damaged, makes the kernel touch memory that is
// not a live bitmap's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "kernels/imaging_kernel.h"

namespace imaging {

class DibSection {
public:
    // A black section of that size, or null.
    static std::shared_ptr<DibSection> create(int32_t width, int32_t height);
    ~DibSection() { DeleteObject(bitmap_); }
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    HBITMAP bitmap() const { return bitmap_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t stride() const { return stride_; }
    // Row `row`, 0 the bottom line; GDI's drawing is flushed into the pixels first.
    uint8_t* row(int32_t row) const
    {
        GdiFlush();
        return bits_ + static_cast<ptrdiff_t>(row) * stride_;
    }

private:
    DibSection(HBITMAP bitmap, uint8_t* bits, int32_t width, int32_t height, int32_t stride)
        : bitmap_(bitmap), bits_(bits), width_(width), height_(height), stride_(stride)
    {
    }

    HBITMAP bitmap_;
    uint8_t* bits_;
    int32_t width_;
    int32_t height_;
    int32_t stride_;
};

// The storage of a bitmap that has some; or nothing, and in `error` the code that refuses the
// record.
std::shared_ptr<DibSection> storageOf(const BitmapHandle* bitmap, int32_t* error);

}  // namespace imaging
