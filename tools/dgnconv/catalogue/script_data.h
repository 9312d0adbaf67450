// Data handed to the site's pages as scripts: pages opened from the disk (file://) cannot read
// JSON files, but they can run scripts that sit beside them.
#pragma once

#include <string>
#include <string_view>

#include "tools/dgnconv/design/report.h"

namespace dgnconv::catalogue {

// `window.NAME = VALUE;` and a newline. Every <, > and & and the line separators U+2028 and
// U+2029 are written as \u escapes, so that no text from a design can close a script element
// or read as markup wherever the data goes; bytes that are not UTF-8 (a file's name) become
// U+FFFD.
std::string scriptAssigning(std::string_view name, const Json& value);

// JSON text with the same escapes, for files the catalogue reads back itself.
std::string safeJson(const Json& value);

}  // namespace dgnconv::catalogue
