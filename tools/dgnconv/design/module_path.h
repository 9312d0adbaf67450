// Where dgnconv finds the filter module when --module does not say: next to itself, as in the
// build tree, or where an installation puts it relative to the program (../lib/dgnfilter).
#pragma once

#include <filesystem>

namespace dgnconv {

std::filesystem::path defaultModulePath();

}  // namespace dgnconv
