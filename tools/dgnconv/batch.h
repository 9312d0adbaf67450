// Many files converted at once, each in its own conversion on one of a few threads, with the
// outcomes handed on in the order the files were given, whatever order they finish in.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace dgnconv {

// What converting one file gave: its text for standard output and for standard error.
struct FileOutcome {
    bool ok = false;
    std::string out;
    std::string err;
};

struct BatchHooks {
    // Called on the worker's thread just before file `index` is converted.
    std::function<void(std::size_t index)> started;
    // Called on the worker's thread as soon as file `index` is converted, in any order.
    std::function<void(std::size_t index)> finished;
    // Called with every outcome exactly once, in index order, one call at a time.
    std::function<void(std::size_t index, const FileOutcome&)> deliver;
};

// Runs `convert` for every index below `count` on up to `jobs` threads (at least one) and
// returns how many outcomes failed. An exception thrown by `convert` becomes a failed outcome
// carrying its message.
std::size_t runBatch(std::size_t count, unsigned jobs,
                     const std::function<FileOutcome(std::size_t index)>& convert,
                     const BatchHooks& hooks = {});

// The default number of jobs: the machine's cores.
unsigned defaultJobs();

}  // namespace dgnconv
