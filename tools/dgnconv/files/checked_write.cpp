/*
 * Passes bytes to a stdio stream and keeps the first failure, which later writes and flushes
 * return without touching the stream.
 */
#include "tools/dgnconv/files/checked_write.h"

#include <cerrno>
#include <cstring>

namespace dgnconv {

std::optional<Failure> CheckedWrite::write(const void* data, std::size_t size)
{
    if (failure_)
        return failure_;
    // Cleared so that fail() cannot pick up a reason left by an earlier, unrelated call.
    errno = 0;
    if (size != 0 && std::fwrite(data, 1, size, stream_) != size)
        return fail();
    return std::nullopt;
}

std::optional<Failure> CheckedWrite::flush()
{
    if (failure_)
        return failure_;
    errno = 0;
    if (std::fflush(stream_) != 0)
        return fail();
    return std::nullopt;
}

std::optional<Failure> CheckedWrite::fail()
{
    // A stream that fails without a reason of the system's still failed.
    failure_ = writeFailure(name_, std::strerror(errno != 0 ? errno : EIO));
    return failure_;
}

// Gives the toolkit 1 for a failure and 0 when the bytes were written.
int32_t CheckedWrite::receive(void* closure, const unsigned char* data, uint32_t length)
{
    return static_cast<CheckedWrite*>(closure)->write(data, length) ? 1 : 0;
}

}  // namespace dgnconv
