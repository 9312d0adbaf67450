// What the files of a batch share, as a command's options give it.
#pragma once

#include <filesystem>
#include <optional>

#include "tools/dgnconv/files/inputs.h"

namespace dgnconv {

// A file's time bound when none is given, in seconds.
inline constexpr double kDefaultTimeoutSeconds = 300;

// Where the files come from, which share of them this run takes, how many run at once, how
// long each may take, whether progress is shown and where the report goes.
struct BatchOptions {
    unsigned jobs = 0;  // 0: one per core
    bool quiet = false;
    double timeoutSeconds = kDefaultTimeoutSeconds;  // 0: no bound
    InputOptions inputs;
    std::optional<Shard> shard;
    std::optional<std::filesystem::path> report;
};

}  // namespace dgnconv
