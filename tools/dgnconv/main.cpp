// dgnconv: converts DGN version 7 design files through the filter module, as the toolkit's
// host does.
//
//     dgnconv info FILE... [--json]          what the module reports, what the drawing holds
//     dgnconv dump FILE [--json]             the drawing's objects, one a line
//     dgnconv render FILE... -o OUT          PNG, SVG or PDF pictures
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "tools/dgnconv/commands.h"
#include "tools/dgnconv/values.h"

using namespace dgnconv;

namespace {

const CLI::Validator kSizeText(
    [](std::string& text) {
        return parseSize(text) ? std::string()
                               : "expected WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxSide) +
                                     ", not " + text;
    },
    "");

const CLI::Validator kColourText(
    [](std::string& text) {
        return parseColour(text) ? std::string()
                                 : "expected #rrggbb, #rgb or a colour name, not " + text;
    },
    "");

// The options that shape a picture; `size` receives the text of --size.
void addPictureOptions(CLI::App& command, std::string& size, PictureOptions& picture)
{
    command.add_option("--size", size, "the picture's size in pixels; the drawing is fitted inside it")
        ->check(kSizeText)
        ->type_name("WxH")
        ->capture_default_str();
    command.add_flag("--exact", picture.exact, "keep --size as given instead of fitting it to the drawing");
}

void addBatchOptions(CLI::App& command, BatchOptions& batch, const char* quiet)
{
    command.add_option("-j,--jobs", batch.jobs, "files converted at once (default: one per core)")
        ->check(CLI::Range(1u, 1024u).description(""))
        ->type_name("N");
    command.add_flag("-q,--quiet", batch.quiet, quiet);
}

// The first word that is not an option, when it names no command; nothing otherwise.
std::optional<std::string> unknownCommand(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--module") {
            ++i;
            continue;
        }
        if (word.empty() || word.front() == '-')
            continue;
        if (word == "info" || word == "dump" || word == "render")
            return std::nullopt;
        return word;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"dgnconv converts DGN version 7 (IGDS) design files through the filter module:\n"
                 "it reports what a file holds, lists its objects, and renders it to PNG, SVG or PDF."};
    app.name("dgnconv");
    app.set_version_flag("--version", std::string("dgnconv ") + DGNCONV_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    app.footer("Examples:\n"
               "  dgnconv render examples/site-plan.dgn -o out/site-plan.png\n"
               "  dgnconv render plans/*.dgn -o pictures --background white -j 4\n"
               "  dgnconv info --json plans/*.dgn\n"
               "  dgnconv dump examples/site-plan.dgn\n"
               "Run 'dgnconv COMMAND --help' for a command's options.\n"
               "Exit status: 0 when every file converted, 1 when any failed, 2 for a usage error.");

    std::string modulePath = dgnhost::moduleNextToProgram().string();
    app.add_option("--module", modulePath, "the filter module to load (default: the one next to dgnconv)")
        ->type_name("PATH");

    InfoCommand info;
    std::string infoSize = "1024x1024";
    CLI::App* infoApp = app.add_subcommand("info", "what each file holds: picture size, objects, extents");
    infoApp->add_option("files", info.files, "design files")->required()->type_name("FILE");
    infoApp->add_flag("--json", info.json, "one JSON object per file, one a line");
    addPictureOptions(*infoApp, infoSize, info.picture);
    addBatchOptions(*infoApp, info.batch, "no progress bar");
    infoApp->footer("A file that fails gets one line on standard error naming it and the cause;\n"
                    "the other files go on. With --json a failed file is {\"file\", \"result\", \"error\"}.");

    DumpCommand dump;
    CLI::App* dumpApp = app.add_subcommand("dump", "the drawing's objects in order, one a line");
    dumpApp->add_option("file", dump.file, "a design file")->required()->type_name("FILE");
    dumpApp->add_flag("--json", dump.json, "one JSON object per object");
    dumpApp->footer("Numbers are design units; colours #rrggbb. A file cut off lists the objects\n"
                    "read before the cut, then tells the failure.");

    RenderCommand render;
    std::string renderSize = "1024x1024";
    std::string background;
    std::string format;
    bool noAntialias = false;
    CLI::App* renderApp = app.add_subcommand(
        "render", "render each file to a PNG, an SVG or a PDF");
    renderApp->add_option("files", render.files, "design files")->required()->type_name("FILE");
    renderApp->add_option("-o,--output", render.out,
                          "the picture (.png, .svg or .pdf); with several files, a folder")
        ->required()
        ->type_name("OUT");
    addPictureOptions(*renderApp, renderSize, render.picture);
    renderApp->add_option("--background", background,
                          "paint the drawing on this colour instead of black (#rrggbb, #rgb or a name)")
        ->check(kColourText)
        ->type_name("COLOUR");
    renderApp->add_flag("--no-antialias", noAntialias, "paint without anti-aliasing");
    renderApp->add_option("--format", format, "the format of pictures written into a folder (default: png)")
        ->check(CLI::IsMember({"png", "svg", "pdf"}).description(""))
        ->type_name("png|svg|pdf");
    addBatchOptions(*renderApp, render.batch, "no progress bar and no line per picture written");
    renderApp->footer("Files keep their names in a folder: plans/a.dgn -o out gives out/a.png.\n"
                      "PNG rows go from the module straight into the file; a failed file leaves no picture.");

    if (argc == 1) {
        std::fputs(app.help().c_str(), stdout);
        return kExitUsage;
    }
    if (const auto word = unknownCommand(argc, argv)) {
        std::fprintf(stderr, "dgnconv: '%s' is no command; the commands are info, dump and render\n"
                             "Run with --help for more information.\n", word->c_str());
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kExitOk : kExitUsage;
    }

    info.picture.size = *parseSize(infoSize);
    render.picture.size = *parseSize(renderSize);
    render.picture.antialias = !noAntialias;
    if (!background.empty())
        render.picture.background = parseColour(background);
    if (!format.empty())
        render.format = formatOfPath("." + format);

    try {
        const dgnhost::Module module(modulePath);
        if (*infoApp)
            return runInfo(module, info);
        if (*dumpApp)
            return runDump(module, dump);
        return runRender(module, render);
    } catch (const dgnhost::ModuleError& error) {
        std::fprintf(stderr, "dgnconv: %s\n", error.what());
        return kExitFailed;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "dgnconv: %s\n", error.what());
        return kExitUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dgnconv: %s\n", error.what());
        return kExitFailed;
    }
}
