// The table of commands. A command is a file of its own that defines its declare function,
// and a line here.
#include "tools/dgnconv/commands/command.h"

namespace dgnconv {

std::unique_ptr<CommandRun> declareInfo(CLI::App& app);
std::unique_ptr<CommandRun> declareDump(CLI::App& app);
std::unique_ptr<CommandRun> declareRender(CLI::App& app);
std::unique_ptr<CommandRun> declareCatalogue(CLI::App& app);

namespace {

const CommandEntry kCommands[] = {
    {"info", "what each file holds: picture size, objects, extents", declareInfo},
    {"dump", "the drawing's objects in order, one a line", declareDump},
    {"render", "render each file to a PNG, an SVG or a PDF", declareRender},
    {"catalogue",
     "make a web site of the designs: an index of cards, a deep-zoom view of each, a search of "
     "their texts",
     declareCatalogue},
};

}  // namespace

std::span<const CommandEntry> commandTable()
{
    return kCommands;
}

}  // namespace dgnconv
