// The commands of dgnconv, as a table: each command is a file of its own (info.cpp, dump.cpp,
// render.cpp, catalogue.cpp) that declares its options and runs, and a line of the table
// (table.cpp). main() knows only the table.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <span>

#include "toolkit/host/module.h"

namespace dgnconv {

// A command's options once declared on its part of the command line, and its run.
class CommandRun {
public:
    virtual ~CommandRun() = default;
    // Once the command line is parsed, before the module is loaded: the options turned into
    // what the run takes; throws UsageError for options that contradict each other.
    virtual void finish() {}
    // Runs the command; returns the exit status.
    virtual int run(const dgnhost::Module& module) = 0;
};

struct CommandEntry {
    const char* name;
    const char* summary;
    // Declares the command's options on `command` (its name and summary already set).
    std::unique_ptr<CommandRun> (*declare)(CLI::App& command);
};

// Every command, in the order the help lists them.
std::span<const CommandEntry> commandTable();

}  // namespace dgnconv
