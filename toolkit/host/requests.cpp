/*
 * Builds host records filled with zero bytes and computes the row size of a 24-bit image.
 */
#include "toolkit/host/requests.h"

#include <cstring>

namespace dgnhost {

namespace {

template <class Record>
Record zeroed()
{
    Record record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    return record;
}

}  // namespace

InfoRequest makeInfoRequest()
{
    return zeroed<InfoRequest>();
}

LoadRequest makeLoadRequest()
{
    return zeroed<LoadRequest>();
}

SaveRequest makeSaveRequest()
{
    return zeroed<SaveRequest>();
}

FileInfo makeFileInfo()
{
    return zeroed<FileInfo>();
}

std::unique_ptr<HostFileState> makeFileState()
{
    auto state = std::make_unique<HostFileState>();
    std::memset(static_cast<void*>(state.get()), 0, sizeof *state);
    return state;
}

uint32_t bytesPerLine(int32_t width)
{
    // Rounds the row up to a multiple of 4 bytes: width 61 gives 1464 bits, plus 31 is 1495,
    // shifted to 186 bytes and masked to 184.
    return ((24u * static_cast<uint32_t>(width) + 31) >> 3) & ~3u;
}

}  // namespace dgnhost
