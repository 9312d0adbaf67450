// Inside the imaging kernel: a file on disk as the system reads it. This is the one part of
// the file operations that differs between systems: posix/file_source.cpp reads through POSIX
// descriptors (open, pread), win32/crt_file_source.cpp through the C runtime's (_open, _read,
// _lseeki64). Buffering, positions, handles and locking are files.cpp's, the same everywhere.
#pragma once

#include <cstdint>
#include <utility>

namespace imaging {

// A file opened read-only, closed when it goes. Not safe to use from two threads at once: its
// owner serialises the calls (on Windows a read moves the descriptor's own position).
class FileSource {
public:
    // Opens `name` read-only, in binary mode; isOpen() tells whether that succeeded.
    explicit FileSource(const char* name);
    ~FileSource();
    FileSource(FileSource&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }

    // Reads from `at` on until `count` bytes, the end of the file or an error. Gives the bytes
    // read, or -1 on a failure before any byte was read.
    int64_t readAt(int64_t at, uint8_t* out, uint32_t count);
    // The size in bytes, or -1.
    int64_t size();

private:
    int descriptor_;  // -1 when not open
};

}  // namespace imaging
