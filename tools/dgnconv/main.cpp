// dgnconv: converts DGN version 7 design files through the filter module, as the toolkit's
// host does. Its commands are a table (commands/command.h); main() parses the command line,
// loads the module and runs the command given.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "tools/dgnconv/base/exit_codes.h"
#include "tools/dgnconv/commands/command.h"
#include "tools/dgnconv/commands/command_line.h"
#include "tools/dgnconv/base/failure.h"

using namespace dgnconv;

// Every command is declared before the line is parsed, then the one that was given is finished and
// run. `commands` owns the CommandRun objects until main() ends, so `chosen` can be a plain
// pointer into it.
int main(int argc, char** argv)
{
    CLI::App app;
    std::string modulePath;
    declareProgram(app, modulePath);
    std::vector<std::pair<CLI::App*, std::unique_ptr<CommandRun>>> commands;
    for (const CommandEntry& entry : commandTable()) {
        CLI::App* command = app.add_subcommand(entry.name, entry.summary);
        commands.emplace_back(command, entry.declare(*command));
    }

    // A bare call gets the help on standard output, yet still ends with the usage status.
    if (argc == 1) {
        std::fputs(app.help().c_str(), stdout);
        return kExitUsage;
    }
    // These two checks come before app.parse(), so that their own messages are given instead of
    // the parser's.
    if (const auto option = unknownLeadingOption(argc, argv)) {
        std::fprintf(stderr, "dgnconv: %s is no option of dgnconv itself; its options are --module,\n"
                             "--help and --version, and a command's own follow the command\n"
                             "(%s): dgnconv COMMAND --help lists them.\n",
                     option->c_str(), commandNames("or").c_str());
        return kExitUsage;
    }
    if (const auto word = unknownCommand(argc, argv)) {
        std::fprintf(stderr, "dgnconv: '%s' is no command; the commands are %s\n"
                             "Run with --help for more information.\n",
                     word->c_str(), commandNames("and").c_str());
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ExtrasError& error) {
        // An option a command does not have: name the command whose options to look at.
        std::string name = "COMMAND";
        // The parser has already marked the command it reached, so its name can be put in the
        // hint; COMMAND stays when there was none.
        for (const auto& [command, run] : commands)
            if (command->parsed())
                name = command->get_name();
        std::fprintf(stderr, "dgnconv: %s\nRun 'dgnconv %s --help' for its options.\n", error.what(),
                     name.c_str());
        return kExitUsage;
    } catch (const CLI::ParseError& error) {
        // CLI11 also reports --help by throwing. exit() prints the text and returns 0 for such a
        // request; other statuses become the usage status.
        const int status = app.exit(error);
        return status == 0 ? kExitOk : kExitUsage;
    }

    try {
        CommandRun* chosen = nullptr;
        for (const auto& [command, run] : commands)
            if (*command)
                chosen = run.get();
        // Comes before the module is loaded, so a UsageError thrown here is reported without
        // touching the module.
        chosen->finish();
        const dgnhost::Module module(modulePath);
        return chosen->run(module);
    } catch (const dgnhost::ModuleError& error) {
        std::fprintf(stderr, "dgnconv: %s\n", error.what());
        return kExitFailed;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "dgnconv: %s\n", error.what());
        return kExitUsage;
    } catch (const std::exception& error) {
        // Handlers are tried in order, so this general one must stay last; placed earlier, it
        // could take a UsageError and change its exit status.
        std::fprintf(stderr, "dgnconv: %s\n", error.what());
        return kExitFailed;
    }
}
