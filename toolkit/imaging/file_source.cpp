// A file on disk through POSIX descriptors: pread reads at a position without moving the
// descriptor's own, so a read needs one system call.
#include "toolkit/imaging/file_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace imaging {

std::unique_ptr<FileSource> FileSource::open(const char* name)
{
    const int descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    std::unique_ptr<FileSource> source(new (std::nothrow) FileSource(descriptor));
    if (!source)
        ::close(descriptor);
    return source;
}

FileSource::~FileSource()
{
    ::close(descriptor_);
}

int64_t FileSource::readAt(int64_t at, uint8_t* out, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(descriptor_, out + done, count - done, static_cast<off_t>(at + done));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        done += static_cast<uint32_t>(got);
    }
    return done;
}

int64_t FileSource::size()
{
    const off_t end = ::lseek(descriptor_, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<int64_t>(end);
}

}  // namespace imaging
