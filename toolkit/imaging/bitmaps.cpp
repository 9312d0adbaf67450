// 24-bit bitmaps: the record checks, the registry of storage and the row bookkeeping. Rows
// leave the kernel as 24-bit blue-green-red lines numbered bottom-up as in a Windows DIB; the
// storage behind them is the system's (bitmap_storage.h), with the same codes and limits on
// every system so that all answer alike.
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
constexpr int64_t kMaxStorage = int64_t{1} << 31;  // of pixels of 32 bits, as cairo keeps them

// The storage that records may point to, each with the serial number it was given. A record
// whose storage is not here, or is here under another serial (a stale copy of a freed record
// whose address new storage took), is refused.
class StorageRegistry {
public:
    uint32_t add(std::shared_ptr<BitmapStorage> storage)
    {
        std::lock_guard lock(mutex_);
        const uint32_t serial = ++lastSerial_;
        void* key = storage->native();
        entries_[key] = Entry{serial, std::move(storage)};
        return serial;
    }

    bool remove(void* storage, uint32_t serial)
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(storage);
        if (found == entries_.end() || found->second.serial != serial)
            return false;
        entries_.erase(found);
        return true;
    }

    // A new reference to registered storage, taken under the lock so that a concurrent
    // ikFreeBitmap cannot release it in between.
    std::shared_ptr<BitmapStorage> find(void* storage, uint32_t serial)
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(storage);
        if (found == entries_.end() || found->second.serial != serial)
            return nullptr;
        return found->second.storage;
    }

private:
    struct Entry {
        uint32_t serial;
        std::shared_ptr<BitmapStorage> storage;
    };
    std::mutex mutex_;
    std::unordered_map<void*, Entry> entries_;
    uint32_t lastSerial_ = 0;
};

StorageRegistry& registry()
{
    static StorageRegistry storage;
    return storage;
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

std::shared_ptr<BitmapStorage> storageOf(const BitmapHandle* bitmap, int32_t* error)
{
    *error = IK_ERR_BAD_BITMAP;
    if (!prepared(bitmap) || bitmap->storage == nullptr)
        return nullptr;
    std::shared_ptr<BitmapStorage> storage =
        registry().find(bitmap->storage, bitmap->storageSerial);
    if (!storage)
        return nullptr;
    const bool matches = bitmap->bitsPerPixel == kBitsPerPixel &&
                         bitmap->width == storage->width() &&
                         bitmap->height == storage->height() &&
                         bitmap->storageStride == storage->stride() &&
                         bitmap->bytesPerLine == lineBytes(kBitsPerPixel, bitmap->width);
    if (!matches)
        return nullptr;
    *error = IK_SUCCESS;
    return storage;
}

// Gives what `use` gives for the storage of a bitmap that has some, or the code that refuses
// the record. The storage stays alive while `use` runs, whatever other threads free.
template <typename Use>
int32_t withStorage(const BitmapHandle* bitmap, Use use)
{
    int32_t error;
    const std::shared_ptr<BitmapStorage> storage = storageOf(bitmap, &error);
    return storage ? use(*storage) : error;
}

}  // namespace imaging

using imaging::withStorage;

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
    std::shared_ptr<imaging::BitmapStorage> storage =
        imaging::allocateStorage(bitmap->width, bitmap->height);
    if (!storage)
        return IK_ERR_NO_MEMORY;
    bitmap->storage = storage->native();
    bitmap->storageStride = storage->stride();
    bitmap->bytesPerLine = imaging::lineBytes(imaging::kBitsPerPixel, bitmap->width);
    bitmap->storageSerial = imaging::registry().add(std::move(storage));
    return IK_SUCCESS;
}

extern "C" int32_t ikFreeBitmap(BitmapHandle* bitmap)
{
    return withStorage(bitmap, [&](imaging::BitmapStorage& storage) {
        if (!imaging::registry().remove(storage.native(), bitmap->storageSerial))
            return IK_ERR_BAD_BITMAP;  // freed by another thread in the meantime
        // The record's reference goes; a device context still open holds one of its own.
        bitmap->storage = nullptr;
        bitmap->storageStride = 0;
        bitmap->storageSerial = 0;
        return IK_SUCCESS;
    });
}

extern "C" int32_t ikFillBitmap(BitmapHandle* bitmap, uint32_t colour)
{
    return withStorage(bitmap, [&](imaging::BitmapStorage& storage) {
        storage.fill(colour);
        return IK_SUCCESS;
    });
}

extern "C" int32_t ikAccessBitmap(BitmapHandle* bitmap)
{
    return withStorage(bitmap, [](imaging::BitmapStorage& storage) {
        storage.flush();
        return IK_SUCCESS;
    });
}

extern "C" int32_t ikGetBitmapRow(BitmapHandle* bitmap, void* buffer, int32_t row, int32_t count)
{
    return withStorage(bitmap, [&](imaging::BitmapStorage& storage) {
        if (buffer == nullptr || count < 0 || row < 0 || row >= bitmap->height)
            return IK_ERR_BAD_ROW;
        const int32_t total = std::min(count, bitmap->bytesPerLine);
        const int32_t pixels = std::min(total, 3 * bitmap->width);  // `count` may cut a pixel
        auto* out = static_cast<uint8_t*>(buffer);
        storage.copyRow(row, out, pixels);
        std::memset(out + pixels, 0, static_cast<size_t>(total - pixels));  // the line's padding
        return total;
    });
}

extern "C" int32_t ikReleaseBitmap(BitmapHandle* bitmap)
{
    return withStorage(bitmap, [](imaging::BitmapStorage&) { return IK_SUCCESS; });
}
