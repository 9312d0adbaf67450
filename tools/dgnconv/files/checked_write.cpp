#include "tools/dgnconv/files/checked_write.h"

#include <cerrno>
#include <cstring>

namespace dgnconv {

bool CheckedWrite::write(const void* data, std::size_t size)
{
    if (failed())
        return false;
    errno = 0;
    if (size != 0 && std::fwrite(data, 1, size, stream_) != size)
        return fail();
    return true;
}

bool CheckedWrite::flush()
{
    if (failed())
        return false;
    errno = 0;
    return std::fflush(stream_) == 0 || fail();
}

bool CheckedWrite::fail()
{
    // A stream that fails without a reason of the system's still failed.
    error_ = std::strerror(errno != 0 ? errno : EIO);
    return false;
}

int32_t CheckedWrite::receive(void* closure, const unsigned char* data, uint32_t length)
{
    return static_cast<CheckedWrite*>(closure)->write(data, length) ? 0 : 1;
}

}  // namespace dgnconv
