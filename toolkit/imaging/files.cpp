// Files: disk files behind a user-space read buffer, so that the small reads and position
// queries of an element reader cost no system call each; and blocks of memory served through
// the same handles. A handle is a slot of a table whose slots never move: finding one takes
// no table-wide lock, only the slot's own (handle_lock.h: no atomic exchange while one thread
// uses the handle alone), so that each call on a handle is atomic and one handle may be used
// from several threads. How a disk file is opened and read is the system's
// part (file_source.h).
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "kernels/imaging_kernel.h"
#include "toolkit/imaging/file_source.h"
#include "toolkit/imaging/handle_lock.h"
#include "toolkit/imaging/memory_files.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;

// Copies `count` bytes, 1 or more, without calling the C library for the few bytes an element
// reader asks for at a time (its header words, then one element of some tens of bytes): in
// pieces of 16, 8, 4, 2 or 1 bytes, the last piece overlapping the one before it. Longer copies
// go to memcpy.
inline void copyFew(uint8_t* out, const uint8_t* in, uint32_t count)
{
    if (count > 512) {
        std::memcpy(out, in, count);
    } else if (count >= 16) {
        for (uint32_t done = 0; done + 16 < count; done += 16)
            std::memcpy(out + done, in + done, 16);
        std::memcpy(out + count - 16, in + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + count - 8, in + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + count - 4, in + count - 4, 4);
    } else if (count >= 2) {
        std::memcpy(out, in, 2);
        std::memcpy(out + count - 2, in + count - 2, 2);
    } else {
        out[0] = in[0];
    }
}
constexpr int32_t kSeekEnd = 2;  // origin from the end of the file, beside IK_SEEK_SET and _CUR

// One open file: a position and the bytes around it. A disk file keeps a window of the file in
// its read buffer, refilled when a read leaves it; a read larger than the buffer goes to the
// disk directly. A block of memory is a file whose window is the whole block, never refilled.
// Seeking only moves the position. Where the window holds the position, a cursor points at it
// with the bytes that follow it in the window counted, so that a read there compares two
// 32-bit numbers and copies.
class OpenFile {
public:
    explicit OpenFile(imaging::FileSource source)
        : source_(std::move(source)), storage_(kBufferSize), window_(storage_.data())
    {
        aim();
    }

    OpenFile(const uint8_t* data, uint32_t size) : window_(data), windowLength_(size) { aim(); }

    int32_t read(uint8_t* out, uint32_t count)
    {
        // The result is a signed count: a single call reads at most INT32_MAX bytes.
        count = std::min<uint32_t>(count, INT32_MAX);
        if (count == 0)
            return 0;  // wherever the position is, and whatever `out` is
        // The common case, an element's few bytes inside the window, costs one copy.
        if (count <= ahead_) {
            copyFew(out, cursor_, count);
            cursor_ += count;
            ahead_ -= count;
            position_ += count;
            return static_cast<int32_t>(count);
        }
        const int64_t got = readSlowly(out, count);
        if (got > 0)
            position_ += got;
        aim();
        return static_cast<int32_t>(got);
    }

    int32_t seek(int32_t offset, int32_t origin)
    {
        int64_t base;
        if (origin == IK_SEEK_SET)
            base = 0;
        else if (origin == IK_SEEK_CUR)
            base = position_;
        else if (origin == kSeekEnd)
            base = source_ ? source_->size() : windowLength_;
        else
            return -1;
        if (base < 0)
            return -1;
        const int64_t target = base + offset;
        if (target < 0 || target > INT32_MAX)
            return -1;  // the position stays where it was
        position_ = target;
        aim();
        return static_cast<int32_t>(position_);
    }

private:
    // Copies up to `count` bytes from the position on, through the window; fewer at the end,
    // -1 on a failure before any byte was read.
    int64_t readSlowly(uint8_t* out, uint32_t count)
    {
        uint32_t done = 0;
        while (done < count) {
            const int64_t at = position_ + done;
            if (at < windowStart_ || at >= windowStart_ + windowLength_) {
                if (!source_)
                    break;  // past the end of a block of memory
                if (count - done >= storage_.size()) {
                    const int64_t got = source_->readAt(at, out + done, count - done);
                    if (got < 0)
                        return done > 0 ? done : -1;
                    done += static_cast<uint32_t>(got);
                    break;
                }
                if (!refill(at))
                    return done > 0 ? done : -1;
                if (windowLength_ == 0)
                    break;  // end of file
            }
            const size_t offset = static_cast<size_t>(at - windowStart_);
            const size_t chunk =
                std::min<size_t>(count - done, static_cast<size_t>(windowLength_) - offset);
            std::memcpy(out + done, window_ + offset, chunk);
            done += static_cast<uint32_t>(chunk);
        }
        return done;
    }

    bool refill(int64_t at)
    {
        windowStart_ = at;
        windowLength_ = 0;
        const int64_t got =
            source_->readAt(at, storage_.data(), static_cast<uint32_t>(storage_.size()));
        if (got < 0)
            return false;
        windowLength_ = got;
        return true;
    }

    // Sets the cursor after the position or the window changed.
    void aim()
    {
        const int64_t offset = position_ - windowStart_;
        if (offset >= 0 && offset <= windowLength_) {
            cursor_ = window_ + offset;
            ahead_ = static_cast<uint32_t>(windowLength_ - offset);
        } else {
            cursor_ = nullptr;
            ahead_ = 0;
        }
    }

    std::optional<imaging::FileSource> source_;  // none for a block of memory
    std::vector<uint8_t> storage_;               // a disk file's read buffer
    const uint8_t* window_;
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;  // at most a block's 32-bit size
    int64_t position_ = 0;
    const uint8_t* cursor_ = nullptr;  // window_ + position_ - windowStart_, or null
    uint32_t ahead_ = 0;               // bytes of the window from the cursor on
};

// A handle's place in the table. Its lock covers the file it holds, so that a call on the
// handle and the handle's closing never overlap.
struct Slot {
    imaging::HandleLock lock;
    std::unique_ptr<OpenFile> file;  // null while the slot is free
};

// Slots in blocks that double in size and never move once made: block b holds kFirstBlock << b
// slots, so that 26 blocks cover every non-negative 32-bit handle. Finding a slot reads one
// block pointer; only opening, which may make a block, takes the table's lock.
class FileTable {
public:
    constexpr FileTable() = default;
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;
    ~FileTable()
    {
        for (std::atomic<Slot*>& block : blocks_)
            delete[] block.load();
    }

    int32_t add(std::unique_ptr<OpenFile> file)
    {
        std::lock_guard lock(opening_);
        for (int32_t handle = 0; handle >= 0 && handle < INT32_MAX; ++handle) {
            const Place place = placeOf(handle);
            Slot* block = blocks_[place.block].load(std::memory_order_acquire);
            if (block == nullptr) {
                block = new (std::nothrow) Slot[kFirstBlock << place.block];
                if (block == nullptr)
                    return -1;
                blocks_[place.block].store(block, std::memory_order_release);
            }
            Slot& slot = block[place.index];
            const bool taken = slot.lock.opening([&] {
                if (slot.file != nullptr)
                    return false;
                slot.file = std::move(file);
                return true;
            });
            if (taken)
                return handle;
        }
        return -1;
    }

    // The slot of an open or once-opened handle; null for a handle never given out.
    Slot* find(int32_t handle) const
    {
        if (handle < 0)
            return nullptr;
        const Place place = placeOf(handle);
        Slot* block = blocks_[place.block].load(std::memory_order_acquire);
        return block != nullptr ? &block[place.index] : nullptr;
    }

private:
    static constexpr uint32_t kFirstBlock = 64;
    static constexpr size_t kBlocks = 26;

    struct Place {
        uint32_t block;
        uint32_t index;
    };

    static Place placeOf(int32_t handle)
    {
        if (static_cast<uint32_t>(handle) < kFirstBlock)
            return {0, static_cast<uint32_t>(handle)};  // the handles a process mostly holds
        const uint32_t run = static_cast<uint32_t>(handle) / kFirstBlock + 1;
        const uint32_t block = static_cast<uint32_t>(std::bit_width(run)) - 1;
        return {block, static_cast<uint32_t>(handle) - kFirstBlock * ((1u << block) - 1)};
    }

    imaging::SpinLock opening_;  // needs no constructor to run (files open seldom)
    std::array<std::atomic<Slot*>, kBlocks> blocks_{};
};

// Made before any code runs (no guard on the way to it), as the reader calls it for every
// element several times.
constinit FileTable files;

FileTable& fileTable()
{
    return files;
}

int32_t addFile(OpenFile* file)
{
    if (file == nullptr)
        return -1;
    return fileTable().add(std::unique_ptr<OpenFile>(file));
}

// Runs `call` on the handle's file under its slot's lock; -1 for a handle that is not open.
template <class Call>
int32_t withFile(int32_t handle, Call call)
{
    Slot* slot = fileTable().find(handle);
    if (slot == nullptr)
        return -1;
    return slot->lock.run([&] { return slot->file != nullptr ? call(*slot->file) : -1; });
}

}  // namespace

extern "C" int32_t ikOpen(const char* name, int32_t access, int32_t permission)
{
    (void)access;  // the kernel opens files for reading only, in binary mode
    (void)permission;
    if (name == nullptr)
        return -1;
    imaging::FileSource source(name);
    if (!source.isOpen())
        return -1;
    // Without memory for the record `source` still owns the file, and closes it as it goes.
    return addFile(new (std::nothrow) OpenFile(std::move(source)));
}

extern "C" int32_t ikOpenMemory(const void* data, uint32_t size)
{
    if (data == nullptr && size > 0)
        return -1;
    return addFile(new (std::nothrow) OpenFile(static_cast<const uint8_t*>(data), size));
}

extern "C" int32_t ikClose(int32_t file)
{
    Slot* slot = fileTable().find(file);
    if (slot == nullptr)
        return IK_ERR_BAD_HANDLE;
    std::unique_ptr<OpenFile> closing;  // closed once the slot's lock is let go
    slot->lock.closing([&] { closing = std::move(slot->file); });
    return closing != nullptr ? IK_SUCCESS : IK_ERR_BAD_HANDLE;
}

extern "C" int32_t ikRead(int32_t file, void* buffer, uint32_t count)
{
    if (buffer == nullptr && count > 0)
        return -1;
    return withFile(file, [&](OpenFile& open) {
        return open.read(static_cast<uint8_t*>(buffer), count);
    });
}

extern "C" int32_t ikSeek(int32_t file, int32_t offset, int32_t origin)
{
    return withFile(file, [&](OpenFile& open) { return open.seek(offset, origin); });
}
