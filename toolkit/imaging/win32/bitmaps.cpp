// Bitmaps on Windows: 24-bit DIB sections. A DIB keeps its rows bottom-up and blue-green-red,
// the rows the kernel hands out, so reading a row is a plain copy. Codes, limits and record
// checks are those of the cairo kernel, so that both systems answer alike.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "toolkit/imaging/win32/dib_section.h"

namespace imaging {
namespace {

constexpr uint32_t kBitmapMagic = 0x424D4150;  // "BMAP"
constexpr int32_t kBitsPerPixel = 24;
// The cairo kernel's limits: a side of 32767 pixels, 2 GiB of 32-bit pixels.
constexpr int32_t kMaxSide = 32767;
constexpr int64_t kMaxStorage = int64_t{1} << 31;

// The sections that records may point to, each with the serial number it was given. A record
// whose storage is not here, or is here under another serial (a stale copy of a freed record
// whose address a new section took), is refused.
class SectionRegistry {
public:
    uint32_t add(std::shared_ptr<DibSection> section)
    {
        std::lock_guard lock(mutex_);
        const uint32_t serial = ++lastSerial_;
        DibSection* key = section.get();
        sections_[key] = Entry{serial, std::move(section)};
        return serial;
    }

    bool remove(DibSection* section, uint32_t serial)
    {
        std::lock_guard lock(mutex_);
        const auto found = sections_.find(section);
        if (found == sections_.end() || found->second.serial != serial)
            return false;
        sections_.erase(found);
        return true;
    }

    std::shared_ptr<DibSection> find(DibSection* section, uint32_t serial)
    {
        std::lock_guard lock(mutex_);
        const auto found = sections_.find(section);
        if (found == sections_.end() || found->second.serial != serial)
            return nullptr;
        return found->second.section;
    }

private:
    struct Entry {
        uint32_t serial;
        std::shared_ptr<DibSection> section;
    };
    std::mutex mutex_;
    std::unordered_map<DibSection*, Entry> sections_;
    uint32_t lastSerial_ = 0;
};

SectionRegistry& registry()
{
    static SectionRegistry sections;
    return sections;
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
    if (width > kMaxSide || height > kMaxSide || int64_t{4} * width * height > kMaxStorage)
        return IK_ERR_TOO_LARGE;
    return IK_SUCCESS;
}

bool prepared(const BitmapHandle* bitmap)
{
    return bitmap != nullptr && bitmap->magic == kBitmapMagic;
}

}  // namespace

std::shared_ptr<DibSection> DibSection::create(int32_t width, int32_t height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: bottom-up rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = kBitsPerPixel;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        return nullptr;
    }
    const int32_t stride = lineBytes(kBitsPerPixel, width);
    std::shared_ptr<DibSection> section(new (std::nothrow) DibSection(
        bitmap, static_cast<uint8_t*>(bits), width, height, stride));
    if (!section) {
        DeleteObject(bitmap);
        return nullptr;
    }
    std::memset(bits, 0, static_cast<size_t>(stride) * height);  // black, padding 0
    return section;
}

std::shared_ptr<DibSection> storageOf(const BitmapHandle* bitmap, int32_t* error)
{
    *error = IK_ERR_BAD_BITMAP;
    if (!prepared(bitmap) || bitmap->storage == nullptr)
        return nullptr;
    std::shared_ptr<DibSection> section =
        registry().find(static_cast<DibSection*>(bitmap->storage), bitmap->storageSerial);
    if (!section)
        return nullptr;
    const bool matches = bitmap->bitsPerPixel == kBitsPerPixel &&
                         bitmap->width == section->width() &&
                         bitmap->height == section->height() &&
                         bitmap->storageStride == section->stride() &&
                         bitmap->bytesPerLine == section->stride();
    if (!matches)
        return nullptr;
    *error = IK_SUCCESS;
    return section;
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
    std::shared_ptr<imaging::DibSection> section =
        imaging::DibSection::create(bitmap->width, bitmap->height);
    if (!section)
        return IK_ERR_NO_MEMORY;
    bitmap->storage = section.get();
    bitmap->storageStride = section->stride();
    bitmap->bytesPerLine = section->stride();
    bitmap->storageSerial = imaging::registry().add(std::move(section));
    return IK_SUCCESS;
}

extern "C" int32_t ikFreeBitmap(BitmapHandle* bitmap)
{
    int32_t error;
    std::shared_ptr<imaging::DibSection> section = storageOf(bitmap, &error);
    if (!section)
        return error;
    if (!imaging::registry().remove(section.get(), bitmap->storageSerial))
        return IK_ERR_BAD_BITMAP;  // freed by another thread in the meantime
    // The record's reference goes; a device context still open holds one of its own.
    bitmap->storage = nullptr;
    bitmap->storageStride = 0;
    bitmap->storageSerial = 0;
    return IK_SUCCESS;
}

extern "C" int32_t ikFillBitmap(BitmapHandle* bitmap, uint32_t colour)
{
    int32_t error;
    std::shared_ptr<imaging::DibSection> section = storageOf(bitmap, &error);
    if (!section)
        return error;
    const uint8_t bgr[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour)};
    uint8_t* first = section->row(0);
    for (int32_t x = 0; x < bitmap->width; ++x)
        std::memcpy(first + 3 * x, bgr, 3);
    for (int32_t row = 1; row < bitmap->height; ++row)
        std::memcpy(section->row(row), first, 3 * static_cast<size_t>(bitmap->width));
    return IK_SUCCESS;
}

extern "C" int32_t ikAccessBitmap(BitmapHandle* bitmap)
{
    int32_t error;
    std::shared_ptr<imaging::DibSection> section = storageOf(bitmap, &error);
    if (!section)
        return error;
    GdiFlush();  // whatever GDI still holds reaches the pixels
    return IK_SUCCESS;
}

extern "C" int32_t ikGetBitmapRow(BitmapHandle* bitmap, void* buffer, int32_t row, int32_t count)
{
    int32_t error;
    std::shared_ptr<imaging::DibSection> section = storageOf(bitmap, &error);
    if (!section)
        return error;
    if (buffer == nullptr || count < 0 || row < 0 || row >= bitmap->height)
        return IK_ERR_BAD_ROW;
    const int32_t total = std::min(count, bitmap->bytesPerLine);
    const int32_t pixels = std::min(total, 3 * bitmap->width);
    auto* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, section->row(row), static_cast<size_t>(pixels));
    std::memset(out + pixels, 0, static_cast<size_t>(total - pixels));  // the line's padding
    return total;
}

extern "C" int32_t ikReleaseBitmap(BitmapHandle* bitmap)
{
    int32_t error;
    return storageOf(bitmap, &error) ? IK_SUCCESS : error;
}
