// Files of a catalogue site written whole or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/files/temporary_output.h"

namespace dgnconv::catalogue {

// Writes `bytes` to `path` under a temporary name, then gives it its name: a reader never
// sees half a file. Nothing, or the failure naming the file and the system's reason.
std::optional<Failure> writeWhole(const std::filesystem::path& path, std::string_view bytes,
                                  const TemporaryHook& announce);

// As writeWhole(), but leaves a file that already holds exactly `bytes` alone (its time kept,
// for servers and caches).
std::optional<Failure> writeIfChanged(const std::filesystem::path& path, std::string_view bytes,
                                      const TemporaryHook& announce);

// Runs `step`, a change of the site through std::filesystem (making a folder, removing a
// file), which throws when it fails: nothing, or the failure of writing the site in the
// library's words (the step, the system's reason, the path).
template <typename Step>
std::optional<Failure> siteStep(Step&& step)
{
    try {
        step();
    } catch (const std::filesystem::filesystem_error& error) {
        return Failure{kErrWriteOutput, error.what()};
    }
    return std::nullopt;
}

// Reads the whole file into `bytes`; false when it cannot be read.
bool readWhole(const std::filesystem::path& path, std::string& bytes);

}  // namespace dgnconv::catalogue
