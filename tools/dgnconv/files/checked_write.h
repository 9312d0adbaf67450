// Bytes written to an output stream with every write looked at: the first failure, with the
// system's reason ("No space left on device"), is kept, and nothing is written after it, so
// that a file the disk could not take is never reported as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "kernels/kernel_api.h"
#include "tools/dgnconv/base/failure.h"

namespace dgnconv {

class CheckedWrite {
public:
    // Writes to `stream`, which is the output `name` ("-" for standard output) in the words of
    // a failure.
    CheckedWrite(std::FILE* stream, std::filesystem::path name)
        : stream_(stream), name_(std::move(name))
    {
    }

    // Nothing when the bytes were all written, else the failure (kErrWriteOutput, "cannot
    // write NAME: reason"), which an earlier failed write leaves too.
    std::optional<Failure> write(const void* data, std::size_t size);
    // Hands what the stream buffers to the system (for standard output, which stays open; a
    // file is flushed by its close); nothing, or the failure as write() gives it.
    std::optional<Failure> flush();

    const std::optional<Failure>& failure() const { return failure_; }

    // The toolkit's page writer (VkxWrite) over a CheckedWrite given as `closure`.
    static int32_t KERNEL_CALL receive(void* closure, const unsigned char* data, uint32_t length);

private:
    std::optional<Failure> fail();
    std::FILE* stream_;
    std::filesystem::path name_;
    std::optional<Failure> failure_;
};

}  // namespace dgnconv
