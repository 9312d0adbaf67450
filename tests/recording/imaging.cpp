// The recording imaging kernel: memory over the ledger, in-memory files, bitmaps without
// pixels whose rows carry their own row number, and device contexts as tracked blocks.
#include <algorithm>

#include "tests/recording/state.h"

using namespace recording;
using namespace recording::detail;

// Failures come from failAlloc alone; this function does not consult injected, so failCall has no
// effect on it.
extern "C" void* ikAlloc(uint32_t size)
{
    Call& call = logCall("ikAlloc", {size});
    State& s = state();
    // The count rises before the comparison, so the failing call is counted too and the calls
    // after it succeed. Nothing enters the ledger for it.
    if (++s.allocCount == s.allocFailure)
        return nullptr;
    void* block = allocate(size, Tag::Kernel);
    call.result = reinterpret_cast<intptr_t>(block);
    return block;
}

extern "C" int32_t ikFree(void* block)
{
    logCall("ikFree", {word(block)});
    State& s = state();
    // Faults are only collected here and the caller still sees success; expectClean turns them
    // into test failures later.
    if (block == nullptr) {
        fault("ikFree(NULL)");
        return IK_SUCCESS;
    }
    if (s.liveDrawings.count(static_cast<VectorHandle*>(block)) != 0) {
        fault("ikFree of a drawing that vkFreeHandle has not released");
        // The entry goes together with its memory, so a later block at the same address is not
        // taken for this drawing.
        s.liveDrawings.erase(static_cast<VectorHandle*>(block));
    }
    release(block, Tag::Kernel, "ikFree");
    return IK_SUCCESS;
}

extern "C" int32_t ikOpen(const char* name, int32_t access, int32_t permission)
{
    Call& call = logCall("ikOpen", {word(name), word(access), word(permission)});
    // The logged argument is only an address, so the name's text is recorded beside it for tests
    // to read later.
    if (name != nullptr)
        call.records.push_back(copyOf(name, std::strlen(name)));
    // An injected failure returns before any state changes, here and in the calls below.
    if (auto code = injected("ikOpen"))
        return call.result = *code;
    State& s = state();
    // A null name and a name that addFile never registered take the same path and give -1.
    auto named = name == nullptr ? s.namedFiles.end() : s.namedFiles.find(name);
    if (named == s.namedFiles.end())
        return call.result = -1;
    const int32_t handle = s.nextFile++;
    // Reading starts at 0, and the true marks the file as opened by ikOpen, so openedFileCount
    // counts it until ikClose.
    s.files[handle] = MemoryFile{named->second, 0, true};
    return call.result = handle;
}

extern "C" int32_t ikClose(int32_t file)
{
    Call& call = logCall("ikClose", {word(file)});
    // An injected failure leaves the file in the table, so expectClean still reports it as not
    // closed unless a later close succeeds.
    if (auto code = injected("ikClose"))
        return call.result = *code;
    State& s = state();
    auto found = s.files.find(file);
    if (found == s.files.end()) {
        fault("ikClose of a handle that is not open: " + std::to_string(file));
        return call.result = IK_ERR_BAD_HANDLE;
    }
    s.files.erase(found);
    return call.result = IK_SUCCESS;
}

extern "C" int32_t ikRead(int32_t file, void* buffer, uint32_t count)
{
    Call& call = logCall("ikRead", {word(file), word(buffer), count});
    if (auto code = injected("ikRead"))
        return call.result = *code;
    auto found = state().files.find(file);
    if (found == state().files.end())
        return call.result = -1;
    MemoryFile& f = found->second;
    // A seek may leave the position past the end, and the unsigned subtraction would then wrap. At
    // position 120 of a 100-byte file nothing is available.
    const size_t available = f.position < f.bytes.size() ? f.bytes.size() - f.position : 0;
    // Reads near the end come up short: at 96 of 100 bytes, a request for 10 returns 4, and at the
    // end it returns 0. With nothing to copy the buffer is not touched.
    const size_t got = std::min<size_t>(count, available);
    if (got > 0)
        std::memcpy(buffer, f.bytes.data() + f.position, got);
    f.position += got;
    return call.result = static_cast<int32_t>(got);
}

extern "C" int32_t ikSeek(int32_t file, int32_t offset, int32_t origin)
{
    Call& call = logCall("ikSeek", {word(file), word(offset), word(origin)});
    if (auto code = injected("ikSeek"))
        return call.result = *code;
    auto found = state().files.find(file);
    if (found == state().files.end())
        return call.result = -1;
    MemoryFile& f = found->second;
    // The sum is formed in 64 bits so that a large offset added to the position cannot overflow
    // before the sign test.
    int64_t target = offset;
    if (origin == IK_SEEK_CUR)
        target += static_cast<int64_t>(f.position);
    else if (origin != IK_SEEK_SET)
        target += static_cast<int64_t>(f.bytes.size());
    // A target before the start is refused and the position stays where it was; one past the end
    // is accepted.
    if (target < 0)
        return call.result = -1;
    f.position = static_cast<size_t>(target);
    return call.result = static_cast<int32_t>(target);
}

extern "C" int32_t ikInitBitmap(BitmapHandle* bitmap, int32_t width, int32_t height,
                                int32_t bitsPerPixel)
{
    Call& call = logCall("ikInitBitmap", {word(bitmap), word(width), word(height), word(bitsPerPixel)});
    if (auto code = injected("ikInitBitmap"))
        return call.result = *code;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    // Three bytes a pixel, rounded up to a multiple of four: width 5 gives 15 bytes, padded to 16.
    bitmap->bytesPerLine = static_cast<int32_t>((static_cast<uint32_t>(width) * 3 + 3) & ~3u);
    // Null means no storage yet; ikFreeBitmap and ikGetBitmapRow both test for it, so
    // ikAllocBitmap has to come in between.
    bitmap->storage = nullptr;
    return call.result = IK_SUCCESS;
}

extern "C" int32_t ikAllocBitmap(BitmapHandle* bitmap, int32_t flags)
{
    Call& call = logCall("ikAllocBitmap", {word(bitmap), word(flags)});
    if (auto code = injected("ikAllocBitmap"))
        return call.result = *code;
    if (bitmap->width < 1 || bitmap->height < 1)
        return call.result = IK_ERR_BAD_SIZE;
    // Both factors are widened first, so the product is not cut to 32 bits.
    const size_t size = static_cast<size_t>(bitmap->bytesPerLine) * static_cast<size_t>(bitmap->height);
    // The block is there to be tracked and is not written; ikGetBitmapRow makes its rows up from
    // their numbers.
    bitmap->storage = allocate(size, Tag::BitmapStorage);
    return call.result = IK_SUCCESS;
}

extern "C" int32_t ikFreeBitmap(BitmapHandle* bitmap)
{
    Call& call = logCall("ikFreeBitmap", {word(bitmap)});
    if (auto code = injected("ikFreeBitmap"))
        return call.result = *code;
    if (bitmap->storage == nullptr) {
        fault("ikFreeBitmap of a bitmap without storage");
        return call.result = IK_ERR_BAD_BITMAP;
    }
    release(bitmap->storage, Tag::BitmapStorage, "ikFreeBitmap");
    // Clearing the pointer lets a second free be caught above as a bitmap without storage.
    bitmap->storage = nullptr;
    return call.result = IK_SUCCESS;
}

extern "C" int32_t ikFillBitmap(BitmapHandle* bitmap, uint32_t colour)
{
    Call& call = logCall("ikFillBitmap", {word(bitmap), colour});
    if (auto code = injected("ikFillBitmap"))
        return call.result = *code;
    // No pixels change; a test can see the fill only through the logged handle and colour.
    return call.result = IK_SUCCESS;
}

extern "C" int32_t ikAccessBitmap(BitmapHandle* bitmap)
{
    Call& call = logCall("ikAccessBitmap", {word(bitmap)});
    if (auto code = injected("ikAccessBitmap"))
        return call.result = *code;
    return call.result = IK_SUCCESS;
}

extern "C" int32_t ikGetBitmapRow(BitmapHandle* bitmap, void* buffer, int32_t row, int32_t count)
{
    Call& call = logCall("ikGetBitmapRow", {word(bitmap), word(buffer), word(row), word(count)});
    if (auto code = injected("ikGetBitmapRow"))
        return call.result = *code;
    // Rows run from 0 to height - 1, and a count may include the padding but not exceed one line.
    // The check comes before the buffer is written.
    if (bitmap->storage == nullptr || row < 0 || row >= bitmap->height || count < 0 ||
        count > bitmap->bytesPerLine) {
        fault("ikGetBitmapRow outside the bitmap: row " + std::to_string(row) + ", " +
              std::to_string(count) + " bytes");
        return call.result = IK_ERR_BAD_BITMAP;
    }
    const Bytes pattern = rowPattern(row, static_cast<size_t>(count));
    std::memcpy(buffer, pattern.data(), pattern.size());
    return call.result = IK_SUCCESS;
}

extern "C" int32_t ikReleaseBitmap(BitmapHandle* bitmap)
{
    Call& call = logCall("ikReleaseBitmap", {word(bitmap)});
    if (auto code = injected("ikReleaseBitmap"))
        return call.result = *code;
    return call.result = IK_SUCCESS;
}

extern "C" DeviceContext ikCreateDC(BitmapHandle* bitmap)
{
    Call& call = logCall("ikCreateDC", {word(bitmap)});
    // A pointer is returned, so the injected code itself is dropped and any injection means null.
    if (injected("ikCreateDC"))
        return nullptr;
    auto* context = static_cast<DeviceContext>(allocate(16, Tag::DeviceContext));
    call.result = reinterpret_cast<intptr_t>(context);
    return context;
}

extern "C" int32_t ikDeleteDC(DeviceContext context)
{
    Call& call = logCall("ikDeleteDC", {word(context)});
    // After an injected failure the context stays in the ledger and shows up as a leak unless it
    // is deleted later.
    if (auto code = injected("ikDeleteDC"))
        return call.result = *code;
    release(context, Tag::DeviceContext, "ikDeleteDC");
    return call.result = IK_SUCCESS;
}
