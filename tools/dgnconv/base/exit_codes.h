// dgnconv's exit status, the same for every command.
#pragma once

namespace dgnconv {

inline constexpr int kExitOk = 0;      // every file converted
inline constexpr int kExitFailed = 1;  // some file could not be converted, or no module
inline constexpr int kExitUsage = 2;   // the command line asks for something wrong

}  // namespace dgnconv
