// Bitmap storage on Windows: a 24-bit DIB section. A DIB keeps its rows bottom-up and
// blue-green-red, the rows the kernel hands out, so reading a row is a plain copy, and GDI
// draws straight into the rows.
#include "toolkit/imaging/bitmap_storage.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace imaging {
namespace {

class DibSection final : public BitmapStorage {
public:
    DibSection(HBITMAP bitmap, uint8_t* bits, int32_t width, int32_t height, int32_t stride)
        : bitmap_(bitmap), bits_(bits), width_(width), height_(height), stride_(stride)
    {
    }
    ~DibSection() override { DeleteObject(bitmap_); }

    void* native() const override { return bitmap_; }
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    int32_t stride() const override { return stride_; }

    void flush() override { GdiFlush(); }

    void fill(uint32_t colour) override
    {
        const uint8_t bgr[3] = {static_cast<uint8_t>(colour >> 16),
                                static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
        uint8_t* first = row(0);
        for (int32_t x = 0; x < width_; ++x)
            std::memcpy(first + 3 * x, bgr, 3);
        for (int32_t line = 1; line < height_; ++line)
            std::memcpy(row(line), first, 3 * static_cast<size_t>(width_));
    }

    void copyRow(int32_t line, uint8_t* out, int32_t bytes) override
    {
        std::memcpy(out, row(line), static_cast<size_t>(bytes));
    }

private:
    // Row `line`, 0 the bottom one; GDI's drawing is flushed into the pixels first.
    uint8_t* row(int32_t line) const
    {
        GdiFlush();
        return bits_ + static_cast<ptrdiff_t>(line) * stride_;
    }

    HBITMAP bitmap_;
    uint8_t* bits_;
    int32_t width_;
    int32_t height_;
    int32_t stride_;
};

}  // namespace

std::shared_ptr<BitmapStorage> allocateStorage(int32_t width, int32_t height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: bottom-up rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        return nullptr;
    }
    const int32_t stride = ((24 * width + 31) >> 3) & ~3;  // a DIB line: whole 4-byte words
    std::shared_ptr<BitmapStorage> storage(new (std::nothrow) DibSection(
        bitmap, static_cast<uint8_t*>(bits), width, height, stride));
    if (!storage) {
        DeleteObject(bitmap);
        return nullptr;
    }
    std::memset(bits, 0, static_cast<size_t>(stride) * height);  // black, padding 0
    return storage;
}

}  // namespace imaging
