// Files on Windows: C runtime descriptors (_open, _read, _lseeki64) behind a user-space read
// buffer, so that the small reads and position queries of an element reader cost no system
// call each. Handles index a table shared by all threads; each open file has its own lock.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "kernels/imaging_kernel.h"

// The ikOpen flags are the C runtime's own values.
static_assert(IK_OPEN_READ_BINARY == (_O_RDONLY | _O_BINARY));
static_assert(IK_PERMISSION_READ == _S_IREAD);

namespace {

constexpr size_t kBufferSize = 64 * 1024;

class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor), buffer_(kBufferSize) {}
    ~OpenFile() { ::_close(descriptor_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int32_t read(uint8_t* out, uint32_t count)
    {
        std::lock_guard lock(mutex_);
        uint32_t done = 0;
        while (done < count) {
            if (position_ < bufferStart_ ||
                position_ >= bufferStart_ + static_cast<int64_t>(bufferLength_)) {
                if (!refill())
                    return -1;
                if (bufferLength_ == 0)
                    break;  // end of file
            }
            const size_t offset = static_cast<size_t>(position_ - bufferStart_);
            const size_t chunk = std::min<size_t>(count - done, bufferLength_ - offset);
            std::memcpy(out + done, buffer_.data() + offset, chunk);
            done += static_cast<uint32_t>(chunk);
            position_ += static_cast<int64_t>(chunk);
        }
        return static_cast<int32_t>(done);
    }

    int32_t seek(int32_t offset, int32_t origin)
    {
        std::lock_guard lock(mutex_);
        int64_t target;
        if (origin == IK_SEEK_SET)
            target = offset;
        else if (origin == IK_SEEK_CUR)
            target = position_ + offset;
        else {
            const int64_t end = ::_lseeki64(descriptor_, 0, SEEK_END);
            if (end < 0)
                return -1;
            target = end + offset;
        }
        if (target < 0 || target > INT32_MAX)
            return -1;
        position_ = target;  // the buffer stays valid: it is refilled only when read past
        return static_cast<int32_t>(position_);
    }

private:
    // Windows has no pread: the descriptor's own position is moved to the buffer's start
    // under the file's lock, which every use of the descriptor holds.
    bool refill()
    {
        bufferStart_ = position_;
        bufferLength_ = 0;
        if (::_lseeki64(descriptor_, bufferStart_, SEEK_SET) != bufferStart_)
            return false;
        const int got = ::_read(descriptor_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
        if (got < 0)
            return false;
        bufferLength_ = static_cast<size_t>(got);
        return true;
    }

    std::mutex mutex_;
    int descriptor_;
    std::vector<uint8_t> buffer_;
    int64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
    int64_t position_ = 0;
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
        files_.push_back(std::move(file));
        return static_cast<int32_t>(files_.size() - 1);
    }

    std::shared_ptr<OpenFile> find(int32_t handle)
    {
        std::lock_guard lock(mutex_);
        if (handle < 0 || static_cast<size_t>(handle) >= files_.size())
            return nullptr;
        return files_[static_cast<size_t>(handle)];
    }

    bool remove(int32_t handle)
    {
        std::lock_guard lock(mutex_);
        if (handle < 0 || static_cast<size_t>(handle) >= files_.size() || !files_[handle])
            return false;
        files_[static_cast<size_t>(handle)].reset();
        return true;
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

}  // namespace

extern "C" int32_t ikOpen(const char* name, int32_t access, int32_t permission)
{
    (void)access;  // the kernel opens files for reading only, in binary mode
    (void)permission;
    if (name == nullptr)
        return -1;
    const int descriptor = ::_open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD);
    if (descriptor < 0)
        return -1;
    return fileTable().add(std::make_shared<OpenFile>(descriptor));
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
