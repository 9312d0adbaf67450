// The subcommands of dgnconv. Each returns the program's exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/host/module.h"
#include "toolkit/host/session.h"

namespace dgnconv {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileFailed = 1;  // at least one file could not be read
inline constexpr int kExitNoModule = 2;

struct InfoCommand {
    std::vector<std::string> files;
    dgnhost::InfoOptions options;
};

// Prints, per file, what fltInfo reports or the code it failed with.
int runInfo(const dgnhost::Module& module, const InfoCommand& command, std::FILE* out);

// A readable name for a result code of the module.
std::string describeResult(int32_t code);

}  // namespace dgnconv
