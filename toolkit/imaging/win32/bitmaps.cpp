// Bitmaps on Windows: 24-bit DIB sections. A DIB keeps its rows bottom-up and blue-green-red,
// exactly the rows the kernel hands out, so a row is a plain copy.
#include <algorithm>
#include <cstring>
#include <new>

#include "toolkit/imaging/win32/dib_section.h"

namespace {

constexpr int64_t kMaxStorage = int64_t{1} << 31;

int64_t bytesPerLine(int64_t width)
{
    return ((24 * width + 31) >> 3) & ~int64_t{3};
}

bool prepared(const BitmapHandle* bitmap)
{
    return bitmap != nullptr && bitmap->magic == kBitmapMagic;
}

// The pixels of a bitmap with storage, once GDI has finished drawing into them.
uint8_t* pixels(const BitmapHandle* bitmap)
{
    DibSection* dib = dibSectionOf(bitmap);
    if (dib == nullptr)
        return nullptr;
    GdiFlush();
    return dib->bits;
}

}  // namespace

extern "C" int32_t ikInitBitmap(BitmapHandle* bitmap, int32_t width, int32_t height,
                                int32_t bitsPerPixel)
{
    if (bitmap == nullptr)
        return IK_ERR_BAD_BITMAP;
    std::memset(bitmap, 0, sizeof *bitmap);
    bitmap->magic = kBitmapMagic;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    const int64_t line = bytesPerLine(width);
    bitmap->bytesPerLine = width >= 1 && line <= INT32_MAX ? static_cast<int32_t>(line) : 0;
    const bool usable = width >= 1 && height >= 1 && bitsPerPixel == 24;
    return usable ? IK_SUCCESS : IK_ERR_BAD_SIZE;
}

extern "C" int32_t ikAllocBitmap(BitmapHandle* bitmap, int32_t flags)
{
    (void)flags;
    if (!prepared(bitmap) || bitmap->storage != nullptr)
        return IK_ERR_BAD_BITMAP;
    if (bitmap->width < 1 || bitmap->height < 1 || bitmap->bitsPerPixel != 24)
        return IK_ERR_BAD_SIZE;
    if (bytesPerLine(bitmap->width) * bitmap->height > kMaxStorage)
        return IK_ERR_TOO_LARGE;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitmap->width;
    info.bmiHeader.biHeight = bitmap->height;  // positive: bottom-up rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr || bits == nullptr)
        return IK_ERR_NO_MEMORY;
    auto* dib = new (std::nothrow) DibSection{section, static_cast<uint8_t*>(bits)};
    if (dib == nullptr) {
        DeleteObject(section);
        return IK_ERR_NO_MEMORY;
    }
    bitmap->storage = dib;
    bitmap->storageStride = bitmap->bytesPerLine;
    return IK_SUCCESS;
}

extern "C" int32_t ikFreeBitmap(BitmapHandle* bitmap)
{
    if (!prepared(bitmap))
        return IK_ERR_BAD_BITMAP;
    if (DibSection* dib = dibSectionOf(bitmap)) {
        DeleteObject(dib->bitmap);
        delete dib;
        bitmap->storage = nullptr;
        bitmap->storageStride = 0;
    }
    return IK_SUCCESS;
}

extern "C" int32_t ikFillBitmap(BitmapHandle* bitmap, uint32_t colour)
{
    uint8_t* bits = pixels(bitmap);
    if (bits == nullptr)
        return IK_ERR_BAD_BITMAP;
    const uint8_t bgr[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour)};
    for (int32_t x = 0; x < bitmap->width; ++x)
        std::memcpy(bits + 3 * x, bgr, 3);
    const size_t line = static_cast<size_t>(bitmap->bytesPerLine);
    for (int32_t row = 1; row < bitmap->height; ++row)
        std::memcpy(bits + row * line, bits, line);
    return IK_SUCCESS;
}

extern "C" int32_t ikAccessBitmap(BitmapHandle* bitmap)
{
    return pixels(bitmap) ? IK_SUCCESS : IK_ERR_BAD_BITMAP;
}

extern "C" int32_t ikGetBitmapRow(BitmapHandle* bitmap, void* buffer, int32_t row, int32_t count)
{
    const uint8_t* bits = pixels(bitmap);
    if (bits == nullptr || buffer == nullptr || row < 0 || row >= bitmap->height || count < 0)
        return IK_ERR_BAD_BITMAP;
    const size_t line = static_cast<size_t>(bitmap->bytesPerLine);
    std::memcpy(buffer, bits + row * line, std::min(static_cast<size_t>(count), line));
    return IK_SUCCESS;
}

extern "C" int32_t ikReleaseBitmap(BitmapHandle* bitmap)
{
    return prepared(bitmap) ? IK_SUCCESS : IK_ERR_BAD_BITMAP;
}
