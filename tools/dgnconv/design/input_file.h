// A design file as a conversion reads it. A regular file is read where it is. Anything else
// that can be read (a named pipe, a pipe from a process, a character device) is read whole
// into memory first, since the module seeks in the file it reads; a named pipe that nobody
// opens for writing within a few seconds ends then instead of waiting for ever.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tools/dgnconv/base/failure.h"

namespace dgnconv {

// The most read from a source that is not a regular file.
inline constexpr std::size_t kMaxStreamedInput = std::size_t{1} << 30;
// How long a named pipe is given for a writer to open it.
inline constexpr int kWriterWaitMilliseconds = 3000;

class InputFile {
public:
    // Prepares `name` for reading ("-": standard input); failure() tells why it cannot be read.
    explicit InputFile(std::filesystem::path name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The name given, for messages.
    const std::filesystem::path& name() const { return name_; }
    // The name the module opens: the file itself, or its copy in memory.
    const std::filesystem::path& readable() const { return readable_; }
    // Why the input cannot be read, or nothing. A regular file is not opened here: the
    // conversion opens it, once (FileConversion).
    const std::optional<Failure>& failure() const { return failure_; }

private:
    void readIntoMemory();

    std::filesystem::path name_;
    std::filesystem::path readable_;
    std::optional<Failure> failure_;
    int memory_ = -1;
};

}  // namespace dgnconv
