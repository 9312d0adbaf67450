// A file on disk through POSIX descriptors: pread reads at a position without moving the
// descriptor's own, so a read needs one system call.
#include "toolkit/imaging/file_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace imaging {

FileSource::FileSource(const char* name) : descriptor_(::open(name, O_RDONLY | O_CLOEXEC)) {}

FileSource::~FileSource()
{
    if (descriptor_ >= 0)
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
