// dgnconv's own part of the command line: its description, --module, --version and the
// footer of its help; and what it tells before the parser sees the line: an option before the
// command that is none of dgnconv's own, a word that names no command.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace dgnconv {

// Declares dgnconv's own options on `app`; --module goes into `modulePath` (the default: the
// module next to dgnconv, or installed with it).
void declareProgram(CLI::App& app, std::string& modulePath);

// The names of the commands of the table for a sentence: "info, dump, render and catalogue"
// (`last` "and"), or with "or".
std::string commandNames(const char* last);

// The first option before any command, when it is none of dgnconv's own; nothing otherwise.
std::optional<std::string> unknownLeadingOption(int argc, char** argv);

// The first word that is not an option, when it names no command; nothing otherwise.
std::optional<std::string> unknownCommand(int argc, char** argv);

}  // namespace dgnconv
