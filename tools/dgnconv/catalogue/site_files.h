// Files of a catalogue site written whole or not at all.
#pragma once

#include <filesystem>
#include <string_view>

#include "tools/dgnconv/files/temporary_output.h"

namespace dgnconv::catalogue {

// Writes `bytes` to `path` under a temporary name, then gives it its name: a reader never
// sees half a file. Throws std::runtime_error naming the file and the system's reason.
void writeWhole(const std::filesystem::path& path, std::string_view bytes,
                const TemporaryHook& announce);

// As writeWhole(), but leaves a file that already holds exactly `bytes` alone (its time kept,
// for servers and caches). Returns whether it wrote.
bool writeIfChanged(const std::filesystem::path& path, std::string_view bytes,
                    const TemporaryHook& announce);

// Reads the whole file into `bytes`; false when it cannot be read.
bool readWhole(const std::filesystem::path& path, std::string& bytes);

}  // namespace dgnconv::catalogue
