/*
 * Sets up the top level of the command line with CLI11 and scans the raw arguments for mistakes
 * that come before or in place of a command. The command names come from commandTable(), so the
 * wording and the check follow the table. The two scans read argv themselves and keep no state;
 * both must step over the value of --module, or a path would pass for a command.
 */
#include "tools/dgnconv/commands/command_line.h"

#include "tools/dgnconv/batch/batch_options.h"
#include "tools/dgnconv/commands/command.h"
#include "tools/dgnconv/design/module_path.h"
#include "tools/dgnconv/design/report.h"

namespace dgnconv {

void declareProgram(CLI::App& app, std::string& modulePath)
{
    app.description("dgnconv converts DGN version 7 (IGDS) design files through the filter module:\n"
                    "it reports what a file holds, lists its objects, renders it to PNG, SVG or PDF, and\n"
                    "makes a web site of many designs to find and look at in a browser.");
    app.name("dgnconv");
    app.set_version_flag("-V,--version", std::string("dgnconv ") + DGNCONV_VERSION);
    app.require_subcommand(1);
    // Subcommands inherit this when they are created, so it has to be set before they are added;
    // it lets --module also stand after the command.
    app.fallthrough();
    app.footer("Examples:\n"
               "  dgnconv render examples/site-plan.dgn -o out/site-plan.png\n"
               "  dgnconv render plans/*.dgn -o pictures --background white -j 4\n"
               "  dgnconv info --json plans/*.dgn\n"
               "  dgnconv dump examples/site-plan.dgn\n"
               "  dgnconv catalogue -r archive/ -o site    (then open site/index.html)\n"
               "  zcat plan.dgn.gz | dgnconv render - -o - > plan.png\n"
               "  dgnconv render -r archive -o pictures --skip-existing --report run.jsonl\n"
               "Run 'dgnconv COMMAND --help' for a command's options.\n"
               "Every command takes its designs alike: files, folders walked with -r, - for\n"
               "standard input, lists with --files-from, a share with --shard. A design given\n"
               "more than once (a.dgn and ./a.dgn, a folder walked twice) is taken once, where\n"
               "it came first, with a warning.\n"
               "A design that is not a regular file (a pipe, a device) is read whole into memory\n"
               "first. Each file is converted in a process of its own, and is stopped after\n"
               "--timeout seconds (default: " + numberText(kDefaultTimeoutSeconds) + ").\n"
               "Exit status: 0 when every file converted, 1 when any failed, 2 for a usage error.");
    // Set before parsing, so the default stays when --module is absent. The option keeps a
    // reference to the string, which must outlive the parse.
    modulePath = defaultModulePath().string();
    app.add_option("--module", modulePath,
                   "the filter module to load (default: the one next to dgnconv, or installed "
                   "with it)")
        ->type_name("PATH");
}

std::string commandNames(const char* last)
{
    const auto commands = commandTable();
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // The last name gets `last` in place of a comma; a single name gets neither.
        if (i > 0)
            names += i + 1 == commands.size() ? std::string(" ") + last + " " : ", ";
        names += commands[i].name;
    }
    return names;
}

std::optional<std::string> unknownLeadingOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--module") {
            // Skips the path as well; when --module is the final word, the loop just ends.
            ++i;
            continue;
        }
        if (word.rfind("--module=", 0) == 0)
            continue;
        // A lone "-" counts as a word, not an option, and ends the scan like a command does.
        if (word.empty() || word.front() != '-' || word == "-")
            return std::nullopt;
        if (word != "-h" && word != "--help" && word != "-V" && word != "--version")
            return word;
    }
    return std::nullopt;
}

// Only --module is known to take a value here: for "-j 4 info" this returns "4", while
// unknownLeadingOption returns "-j".
std::optional<std::string> unknownCommand(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--module") {
            ++i;
            continue;
        }
        // This also passes over "--module=PATH", whose value is in the same word.
        if (word.empty() || word.front() == '-')
            continue;
        for (const CommandEntry& command : commandTable())
            if (word == command.name)
                return std::nullopt;
        return word;
    }
    return std::nullopt;
}

}  // namespace dgnconv
