// An output file written under a temporary name in the folder it goes to, and given its own
// name only once it is complete: a failed or interrupted conversion leaves no half file, and
// an existing file of that name is replaced whole or not at all.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tools/dgnconv/base/failure.h"

namespace dgnconv {

// Removes the temporary outputs (".NAME.XXXXXX.part") in `folder` that no live process holds
// and that nothing has written for ten seconds: those of conversions that were killed. A
// TemporaryOutput does this once a process for each folder it writes into.
void removeStaleTemporaries(const std::filesystem::path& folder);

// Told the name of a temporary file just before it is made, and "" when none was made after
// all: a batch's worker hands on the name, so that the batch removes the file should the
// worker be lost before the file is done. Empty: nobody to tell.
using TemporaryHook = std::function<void(const std::filesystem::path& path)>;

class TemporaryOutput {
public:
    // Creates a new, empty file beside `target` with a name of its own (".NAME.XXXXXX.part")
    // and opens it for writing. It is made exclusively: never through a name that already
    // exists, nor through a symbolic link planted in the folder. `announce` is told its name
    // before it exists. failure() tells why it could not be made (kErrWriteOutput, "cannot
    // write TARGET: reason"), and nothing else may be called then.
    TemporaryOutput(std::filesystem::path target, const TemporaryHook& announce);
    const std::optional<Failure>& failure() const { return failure_; }
    // Removes the temporary file unless commit() succeeded.
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    // The open file, for writing.
    std::FILE* stream() const { return stream_; }
    const std::filesystem::path& path() const { return path_; }

    // Flushes and closes the file and gives it the target's name: nothing, or the failure as
    // failure() words it.
    std::optional<Failure> commit();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
    std::optional<Failure> failure_;
};

}  // namespace dgnconv
