// How a fuzz target hands its bytes to the module: as an open file over the bytes in memory for
// fltInfo, or as a named file for fltLoad, which opens its file by name.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernels/imaging_kernel.h"
#include "toolkit/imaging/memory_files.h"

// One file in the memory file system per process (fork and job modes run several), rewritten
// for each input. A process that crashes leaves its file behind: campaigns name a folder of
// their own in DGN_FUZZ_TMP, which they remove whole when they end.
class NamedInput {
public:
    NamedInput() : name_(folder() + "/dgnfuzz-" + std::to_string(::getpid()) + ".dgn") {}
    ~NamedInput() { ::unlink(name_.c_str()); }
    NamedInput(const NamedInput&) = delete;
    NamedInput& operator=(const NamedInput&) = delete;

    const char* write(const uint8_t* data, size_t size)
    {
        const int descriptor = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool written = descriptor >= 0;
        for (size_t done = 0; written && done < size;) {
            const ssize_t got = ::write(descriptor, data + done, size - done);
            written = got > 0;
            done += written ? static_cast<size_t>(got) : 0;
        }
        if (descriptor >= 0)
            ::close(descriptor);
        if (!written) {
            std::perror(name_.c_str());
            std::abort();
        }
        return name_.c_str();
    }

private:
    static std::string folder()
    {
        const char* chosen = std::getenv("DGN_FUZZ_TMP");
        return chosen != nullptr && *chosen != '\0' ? chosen : "/dev/shm";
    }

    std::string name_;
};

// The bytes as an imaging-kernel file, read in place, for the lifetime of the object.
class MemoryInput {
public:
    MemoryInput(const uint8_t* data, size_t size)
        : handle_(ikOpenMemory(data, static_cast<uint32_t>(size)))
    {
        if (handle_ < 0) {
            std::fprintf(stderr, "ikOpenMemory failed\n");
            std::abort();
        }
    }
    ~MemoryInput() { ikClose(handle_); }
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    int32_t handle() const { return handle_; }

private:
    int32_t handle_;
};
