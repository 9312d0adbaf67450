// Bytes written to an output stream with every write looked at: the first failure's reason,
// in the system's words ("No space left on device"), is kept, and nothing is written after it,
// so that a file the disk could not take is never reported as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kernels/kernel_api.h"

namespace dgnconv {

class CheckedWrite {
public:
    explicit CheckedWrite(std::FILE* stream) : stream_(stream) {}

    // False, with error() set, when the bytes could not all be written or an earlier write
    // failed.
    bool write(const void* data, std::size_t size);
    // Hands what the stream buffers to the system (for standard output, which stays open; a
    // file is flushed by its close). False, with error() set, when that fails.
    bool flush();

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // The toolkit's page writer (VkxWrite) over a CheckedWrite given as `closure`.
    static int32_t KERNEL_CALL receive(void* closure, const unsigned char* data, uint32_t length);

private:
    bool fail();
    std::FILE* stream_;
    std::string error_;
};

}  // namespace dgnconv
