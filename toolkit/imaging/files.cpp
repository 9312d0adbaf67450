// Files: disk files behind a user-space read buffer, so that the small reads and position
// queries of an element reader cost no system call each; and blocks of memory served through
// the same handles. Handles index a table shared by all threads; each open file has its own
// lock, so one handle may be used from several threads and each call is atomic. How a disk
// file is opened and read is the system's part (file_source.h).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "kernels/imaging_kernel.h"
#include "toolkit/imaging/file_source.h"
#include "toolkit/imaging/memory_files.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr int32_t kSeekEnd = 2;  // origin from the end of the file, beside IK_SEEK_SET and _CUR

// One open file: a position and a source of bytes. The lock covers both.
class OpenFile {
public:
    virtual ~OpenFile() = default;

    int32_t read(uint8_t* out, uint32_t count)
    {
        std::lock_guard lock(mutex_);
        // The result is a signed count: a single call reads at most INT32_MAX bytes.
        count = std::min<uint32_t>(count, INT32_MAX);
        const int64_t got = readAt(position_, out, count);
        if (got > 0)
            position_ += got;
        return static_cast<int32_t>(got);
    }

    int32_t seek(int32_t offset, int32_t origin)
    {
        std::lock_guard lock(mutex_);
        int64_t base;
        if (origin == IK_SEEK_SET)
            base = 0;
        else if (origin == IK_SEEK_CUR)
            base = position_;
        else if (origin == kSeekEnd)
            base = size();
        else
            return -1;
        if (base < 0)
            return -1;
        const int64_t target = base + offset;
        if (target < 0 || target > INT32_MAX)
            return -1;  // the position stays where it was
        position_ = target;
        return static_cast<int32_t>(position_);
    }

protected:
    OpenFile() = default;

    // Copies up to `count` bytes from `position` on; fewer at the end, -1 on a failure before
    // any byte was read. Called under the lock.
    virtual int64_t readAt(int64_t position, uint8_t* out, uint32_t count) = 0;
    // The size in bytes, or -1. Called under the lock.
    virtual int64_t size() = 0;

private:
    std::mutex mutex_;
    int64_t position_ = 0;
};

// A file on disk. Seeking only moves the position; the buffer is refilled when a read leaves
// it, and a read larger than the buffer goes to the source directly.
class DiskFile final : public OpenFile {
public:
    explicit DiskFile(imaging::FileSource source)
        : source_(std::move(source)), buffer_(kBufferSize)
    {
    }

private:
    int64_t readAt(int64_t position, uint8_t* out, uint32_t count) override
    {
        uint32_t done = 0;
        while (done < count) {
            const int64_t at = position + done;
            if (at < bufferStart_ || at >= bufferStart_ + static_cast<int64_t>(bufferLength_)) {
                if (count - done >= buffer_.size()) {
                    const int64_t got = source_.readAt(at, out + done, count - done);
                    if (got < 0)
                        return done > 0 ? done : -1;
                    done += static_cast<uint32_t>(got);
                    break;
                }
                if (!refill(at))
                    return done > 0 ? done : -1;
                if (bufferLength_ == 0)
                    break;  // end of file
            }
            const size_t offset = static_cast<size_t>(at - bufferStart_);
            const size_t chunk = std::min<size_t>(count - done, bufferLength_ - offset);
            std::memcpy(out + done, buffer_.data() + offset, chunk);
            done += static_cast<uint32_t>(chunk);
        }
        return done;
    }

    int64_t size() override { return source_.size(); }

    bool refill(int64_t at)
    {
        bufferStart_ = at;
        bufferLength_ = 0;
        const int64_t got =
            source_.readAt(at, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
        if (got < 0)
            return false;
        bufferLength_ = static_cast<size_t>(got);
        return true;
    }

    imaging::FileSource source_;
    std::vector<uint8_t> buffer_;
    int64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
};

// A block of the caller's memory, read in place.
class MemoryFile final : public OpenFile {
public:
    MemoryFile(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

private:
    int64_t readAt(int64_t position, uint8_t* out, uint32_t count) override
    {
        if (position >= static_cast<int64_t>(size_))
            return 0;
        const auto chunk = std::min<int64_t>(count, static_cast<int64_t>(size_) - position);
        std::memcpy(out, data_ + position, static_cast<size_t>(chunk));
        return chunk;
    }

    int64_t size() override { return size_; }

    const uint8_t* data_;
    uint32_t size_;
};

class FileTable {
public:
    int32_t add(std::shared_ptr<OpenFile> file)
    {
        std::lock_guard lock(mutex_);
        auto slot = std::find(files_.begin(), files_.end(), nullptr);
        if (slot != files_.end()) {
            *slot = std::move(file);
            return static_cast<int32_t>(slot - files_.begin());
        }
        if (files_.size() >= INT32_MAX)
            return -1;
        files_.push_back(std::move(file));
        return static_cast<int32_t>(files_.size() - 1);
    }

    // A file stays alive while a call on another thread still uses it, even once closed.
    std::shared_ptr<OpenFile> find(int32_t handle)
    {
        std::lock_guard lock(mutex_);
        if (handle < 0 || static_cast<size_t>(handle) >= files_.size())
            return nullptr;
        return files_[static_cast<size_t>(handle)];
    }

    bool remove(int32_t handle)
    {
        std::shared_ptr<OpenFile> closing;  // closed after the table's lock is let go
        std::lock_guard lock(mutex_);
        if (handle < 0 || static_cast<size_t>(handle) >= files_.size())
            return false;
        closing = std::move(files_[static_cast<size_t>(handle)]);
        return closing != nullptr;
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<OpenFile>> files_;
};

FileTable& fileTable()
{
    static FileTable table;
    return table;
}

int32_t addFile(std::shared_ptr<OpenFile> file)
{
    if (!file)
        return -1;
    return fileTable().add(std::move(file));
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
    return addFile(std::shared_ptr<OpenFile>(new (std::nothrow) DiskFile(std::move(source))));
}

extern "C" int32_t ikOpenMemory(const void* data, uint32_t size)
{
    if (data == nullptr && size > 0)
        return -1;
    return addFile(std::shared_ptr<OpenFile>(
        new (std::nothrow) MemoryFile(static_cast<const uint8_t*>(data), size)));
}

extern "C" int32_t ikClose(int32_t file)
{
    return fileTable().remove(file) ? IK_SUCCESS : IK_ERR_BAD_HANDLE;
}

extern "C" int32_t ikRead(int32_t file, void* buffer, uint32_t count)
{
    auto open = fileTable().find(file);
    if (!open || (buffer == nullptr && count > 0))
        return -1;
    return open->read(static_cast<uint8_t*>(buffer), count);
}

extern "C" int32_t ikSeek(int32_t file, int32_t offset, int32_t origin)
{
    auto open = fileTable().find(file);
    if (!open)
        return -1;
    return open->seek(offset, origin);
}
