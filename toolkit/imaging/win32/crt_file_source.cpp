// A file on disk through the C runtime's descriptors. Windows has no pread: a read moves the
// descriptor's own position first, which is why a FileSource is used by one thread at a time.
#include "toolkit/imaging/file_source.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>  // SEEK_SET, SEEK_END

#include "kernels/imaging_kernel.h"

// The ikOpen flags are the C runtime's own values.
static_assert(IK_OPEN_READ_BINARY == (_O_RDONLY | _O_BINARY));
static_assert(IK_PERMISSION_READ == _S_IREAD);

namespace imaging {

FileSource::FileSource(const char* name)
    : descriptor_(::_open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD))
{
}

FileSource::~FileSource()
{
    if (descriptor_ >= 0)
        ::_close(descriptor_);
}

int64_t FileSource::readAt(int64_t at, uint8_t* out, uint32_t count)
{
    if (::_lseeki64(descriptor_, at, SEEK_SET) != at)
        return -1;
    uint32_t done = 0;
    while (done < count) {
        const unsigned chunk = std::min<uint32_t>(count - done, INT_MAX);
        const int got = ::_read(descriptor_, out + done, chunk);
        if (got == 0)
            break;
        if (got < 0)
            return done > 0 ? done : -1;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

int64_t FileSource::size()
{
    return ::_lseeki64(descriptor_, 0, SEEK_END);
}

}  // namespace imaging
