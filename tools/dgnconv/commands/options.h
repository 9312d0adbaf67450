// The options that several commands share, declared alike on each: where the designs come
// from, the batch, the units, the picture; and the checks of option values.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/dgnconv/batch/batch_options.h"
#include "tools/dgnconv/design/conversion.h"
#include "tools/dgnconv/design/master_units.h"

namespace dgnconv {

// A colour: #rrggbb, #rgb or a name; the background of render also takes "none".
extern const CLI::Validator kColourText;
extern const CLI::Validator kBackgroundText;
// Levels 0 to 63 and ranges of them: 3,10-14,63.
extern const CLI::Validator kLevelsText;

// The designs given: the files, -r, --files-from, --shard (its text into `shard`, read by
// finishInputs) and --report.
void addInputOptions(CLI::App& command, std::vector<std::filesystem::path>& files,
                     BatchOptions& batch, std::string& shard);
void finishInputs(BatchOptions& batch, const std::string& shard);

// -j (unless `jobs` is false), --timeout and -q, whose help is `quiet`.
void addBatchOptions(CLI::App& command, BatchOptions& batch, const char* quiet, bool jobs = true);

// --units master|design.
void addUnitsOption(CLI::App& command, Units& units);

// The options that shape a picture; `size` and `window` receive the texts of --size and
// --window, which finishPicture reads; it throws UsageError when the options contradict each
// other.
void addPictureOptions(CLI::App& command, std::string& size, std::string& window,
                       PictureOptions& picture);
void finishPicture(PictureOptions& picture, const std::string& size, const std::string& window);

}  // namespace dgnconv
