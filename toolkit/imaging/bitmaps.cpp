// 24-bit bitmaps. The pixels live in a cairo image surface of 32 bits a pixel, so that a device
// context paints straight into them; rows leave the kernel as 24-bit blue-green-red lines,
// numbered bottom-up as in a Windows DIB: row r is the surface's line height - 1 - r.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "toolkit/imaging/bitmap_storage.h"

namespace imaging {
namespace {

constexpr uint32_t kBitmapMagic = 0x424D4150;  // "BMAP"
constexpr int32_t kBitsPerPixel = 24;
constexpr int32_t kMaxSide = 32767;  // the largest image surface cairo paints
constexpr int64_t kMaxStorage = int64_t{1} << 31;

// The surfaces that records may point to, each with the serial number it was given. A record
// whose storage is not here, or is here under another serial (a stale copy of a freed record
// whose address a new surface took), is refused.
class SurfaceRegistry {
public:
    uint32_t add(cairo_surface_t* surface)
    {
        std::lock_guard lock(mutex_);
        const uint32_t serial = ++lastSerial_;
        surfaces_[surface] = serial;
        return serial;
    }

    bool remove(cairo_surface_t* surface, uint32_t serial)
    {
        std::lock_guard lock(mutex_);
        const auto found = surfaces_.find(surface);
        if (found == surfaces_.end() || found->second != serial)
            return false;
        surfaces_.erase(found);
        return true;
    }

    // A new reference to a registered surface, taken under the lock so that a concurrent
    // ikFreeBitmap cannot release it in between.
    SurfaceRef find(cairo_surface_t* surface, uint32_t serial)
    {
        std::lock_guard lock(mutex_);
        const auto found = surfaces_.find(surface);
        if (found == surfaces_.end() || found->second != serial)
            return SurfaceRef();
        return SurfaceRef(cairo_surface_reference(surface));
    }

private:
    std::mutex mutex_;
    std::unordered_map<cairo_surface_t*, uint32_t> surfaces_;
    uint32_t lastSerial_ = 0;
};

SurfaceRegistry& registry()
{
    static SurfaceRegistry surfaces;
    return surfaces;
}

// A DIB line: bitsPerPixel x width bits rounded up to 4 bytes; 0 when that is no size.
int32_t lineBytes(int32_t bitsPerPixel, int32_t width)
{
    if (bitsPerPixel < 1 || width < 1)
        return 0;
    const int64_t bytes = ((int64_t{bitsPerPixel} * width + 31) >> 3) & ~int64_t{3};
    return bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
}

int32_t checkSize(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    if (width < 1 || height < 1 || bitsPerPixel != kBitsPerPixel)
        return IK_ERR_BAD_SIZE;
    if (width > kMaxSide || height > kMaxSide)
        return IK_ERR_TOO_LARGE;
    const int64_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride <= 0 || stride * height > kMaxStorage)
        return IK_ERR_TOO_LARGE;
    return IK_SUCCESS;
}

bool prepared(const BitmapHandle* bitmap)
{
    return bitmap != nullptr && bitmap->magic == kBitmapMagic;
}

// 0x00BBGGRR, as the kernel's users give colours, to cairo's 0x00RRGGBB.
uint32_t surfacePixel(uint32_t colour)
{
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

const uint32_t* surfaceLine(cairo_surface_t* surface, int32_t line)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(line) * stride);
}

}  // namespace

SurfaceRef storageOf(const BitmapHandle* bitmap, int32_t* error)
{
    *error = IK_ERR_BAD_BITMAP;
    if (!prepared(bitmap) || bitmap->storage == nullptr)
        return SurfaceRef();
    SurfaceRef surface = registry().find(static_cast<cairo_surface_t*>(bitmap->storage),
                                              bitmap->storageSerial);
    if (!surface)
        return SurfaceRef();
    const bool matches = bitmap->bitsPerPixel == kBitsPerPixel &&
                         bitmap->width == cairo_image_surface_get_width(surface.get()) &&
                         bitmap->height == cairo_image_surface_get_height(surface.get()) &&
                         bitmap->storageStride == cairo_image_surface_get_stride(surface.get()) &&
                         bitmap->bytesPerLine == lineBytes(kBitsPerPixel, bitmap->width);
    if (!matches)
        return SurfaceRef();
    *error = IK_SUCCESS;
    return surface;
}

}  // namespace imaging

using imaging::storageOf;

extern "C" int32_t ikInitBitmap(BitmapHandle* bitmap, int32_t width, int32_t height,
                                int32_t bitsPerPixel)
{
    if (bitmap == nullptr)
        return IK_ERR_BAD_BITMAP;
    bitmap->magic = imaging::kBitmapMagic;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->bytesPerLine = imaging::lineBytes(bitsPerPixel, width);
    bitmap->storage = nullptr;
    bitmap->storageStride = 0;
    bitmap->storageSerial = 0;
    return imaging::checkSize(width, height, bitsPerPixel);
}

extern "C" int32_t ikAllocBitmap(BitmapHandle* bitmap, int32_t flags)
{
    (void)flags;
    if (!imaging::prepared(bitmap) || bitmap->storage != nullptr)
        return IK_ERR_BAD_BITMAP;
    const int32_t size = imaging::checkSize(bitmap->width, bitmap->height, bitmap->bitsPerPixel);
    if (size != IK_SUCCESS)
        return size;
    // Every pixel starts as 0: black.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap->width, bitmap->height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return IK_ERR_NO_MEMORY;
    }
    bitmap->storageSerial = imaging::registry().add(surface);
    bitmap->storage = surface;
    bitmap->storageStride = cairo_image_surface_get_stride(surface);
    bitmap->bytesPerLine = imaging::lineBytes(imaging::kBitsPerPixel, bitmap->width);
    return IK_SUCCESS;
}

extern "C" int32_t ikFreeBitmap(BitmapHandle* bitmap)
{
    int32_t error;
    imaging::SurfaceRef surface = storageOf(bitmap, &error);
    if (!surface)
        return error;
    if (!imaging::registry().remove(surface.get(), bitmap->storageSerial))
        return IK_ERR_BAD_BITMAP;  // freed by another thread in the meantime
    // The record's reference goes; a device context still open holds one of its own.
    cairo_surface_destroy(surface.get());
    bitmap->storage = nullptr;
    bitmap->storageStride = 0;
    bitmap->storageSerial = 0;
    return IK_SUCCESS;
}

extern "C" int32_t ikFillBitmap(BitmapHandle* bitmap, uint32_t colour)
{
    int32_t error;
    imaging::SurfaceRef surface = storageOf(bitmap, &error);
    if (!surface)
        return error;
    cairo_surface_flush(surface.get());
    const uint32_t pixel = imaging::surfacePixel(colour);
    for (int32_t line = 0; line < bitmap->height; ++line) {
        auto* pixels = const_cast<uint32_t*>(imaging::surfaceLine(surface.get(), line));
        std::fill(pixels, pixels + bitmap->width, pixel);
    }
    cairo_surface_mark_dirty(surface.get());
    return IK_SUCCESS;
}

extern "C" int32_t ikAccessBitmap(BitmapHandle* bitmap)
{
    int32_t error;
    imaging::SurfaceRef surface = storageOf(bitmap, &error);
    if (!surface)
        return error;
    cairo_surface_flush(surface.get());  // whatever cairo still holds reaches the pixels
    return IK_SUCCESS;
}

extern "C" int32_t ikGetBitmapRow(BitmapHandle* bitmap, void* buffer, int32_t row, int32_t count)
{
    int32_t error;
    imaging::SurfaceRef surface = storageOf(bitmap, &error);
    if (!surface)
        return error;
    if (buffer == nullptr || count < 0 || row < 0 || row >= bitmap->height)
        return IK_ERR_BAD_ROW;

    const uint32_t* pixels = imaging::surfaceLine(surface.get(), bitmap->height - 1 - row);
    auto* out = static_cast<uint8_t*>(buffer);
    const int32_t total = std::min(count, bitmap->bytesPerLine);
    const int32_t whole = std::min(bitmap->width, total / 3);
    for (int32_t x = 0; x < whole; ++x) {
        const uint32_t pixel = pixels[x];
        out[3 * x] = static_cast<uint8_t>(pixel);             // blue
        out[3 * x + 1] = static_cast<uint8_t>(pixel >> 8);    // green
        out[3 * x + 2] = static_cast<uint8_t>(pixel >> 16);   // red
    }
    // A pixel cut by `count`, then the line's padding.
    for (int32_t i = 3 * whole; i < total; ++i) {
        const int32_t x = i / 3;
        out[i] = x < bitmap->width ? static_cast<uint8_t>(pixels[x] >> (8 * (i % 3))) : 0;
    }
    return total;
}

extern "C" int32_t ikReleaseBitmap(BitmapHandle* bitmap)
{
    int32_t error;
    imaging::SurfaceRef surface = storageOf(bitmap, &error);
    return surface ? IK_SUCCESS : error;
}
