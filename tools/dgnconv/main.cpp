// dgnconv: a command-line host of the DGN filter module.
//
//     dgnconv info FILE...           what the module reports for each design file
//     dgnconv --module PATH info ... use another build of the module
#include <CLI/CLI.hpp>

#include <cstdio>

#include "commands.h"

int main(int argc, char** argv)
{
    CLI::App app{"dgnconv: reads DGN version 7 design files through the filter module"};
    app.set_version_flag("--version", std::string("dgnconv ") + DGN_VERSION);
    app.require_subcommand(1);
    app.fallthrough();

    std::string modulePath = dgnhost::moduleNextToProgram().string();
    app.add_option("--module", modulePath, "the filter module to load")
        ->capture_default_str();

    dgnconv::InfoCommand info;
    CLI::App* infoCommand = app.add_subcommand("info", "print the picture information of each file");
    infoCommand->add_option("files", info.files, "design files")->required();
    infoCommand->add_option("--width", info.options.width, "requested width (below 1: 400)");
    infoCommand->add_option("--height", info.options.height, "requested height (below 1: 400)");
    infoCommand->add_option("--sizing-mode", info.options.sizingMode,
                            "1 keeps the requested size; other values fit it to the drawing")
        ->capture_default_str();

    CLI11_PARSE(app, argc, argv);

    try {
        const dgnhost::Module module(modulePath);
        if (*infoCommand)
            return dgnconv::runInfo(module, info, stdout);
    } catch (const dgnhost::ModuleError& error) {
        std::fprintf(stderr, "dgnconv: %s\n", error.what());
        return dgnconv::kExitNoModule;
    }
    return dgnconv::kExitOk;
}
