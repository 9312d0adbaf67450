// dgnconv: converts DGN version 7 design files through the filter module, as the toolkit's
// host does.
//
//     dgnconv info FILE... [--json]          what the module reports, what the drawing holds
//     dgnconv dump FILE... [--json]          the drawing's objects, one a line
//     dgnconv render FILE... -o OUT          PNG, SVG or PDF pictures
//     dgnconv catalogue INPUT... -o SITE     a web site of the designs: cards, deep zoom, search
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "tools/dgnconv/commands/catalogue.h"
#include "tools/dgnconv/commands/commands.h"
#include "tools/dgnconv/design/module_path.h"
#include "tools/dgnconv/design/report.h"
#include "tools/dgnconv/base/values.h"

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
                                 : "expected #rrggbb, #rgb or a colour name (" + colourNames() +
                                       "), not " + text;
    },
    "");

// --background of render also takes "none".
const CLI::Validator kBackgroundText(
    [](std::string& text) {
        return text == "none" || parseColour(text)
                   ? std::string()
                   : "expected #rrggbb, #rgb, a colour name (" + colourNames() + ") or none, not " + text;
    },
    "");

const CLI::Validator kJobsText(
    [](std::string& text) {
        unsigned jobs = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
        if (error == std::errc::invalid_argument || end != text.data() + text.size() || text.empty())
            return "expected a number of files converted at once, not " + text;
        if (error != std::errc() || jobs < 1 || jobs > 1024)
            return "expected 1 to 1024 files converted at once, not " + text;
        return std::string();
    },
    "");

const CLI::Validator kSecondsText(
    [](std::string& text) {
        double seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
            seconds > 1e9)
            return "expected a number of seconds (0 for no bound), not " + text;
        return std::string();
    },
    "");

void addTimeoutOption(CLI::App& command, double& seconds)
{
    command.add_option("--timeout", seconds,
                       "a file that takes longer than this fails with its own line and the others "
                       "go on; 0 for no bound (default: " +
                           numberText(kDefaultTimeoutSeconds) + ")")
        ->check(kSecondsText)
        ->type_name("SECONDS");
}

const CLI::Validator kWindowText(
    [](std::string& text) {
        return parseWindow(text) ? std::string()
                                 : "expected XMIN,YMIN,XMAX,YMAX, each minimum below its "
                                   "maximum, not " + text;
    },
    "");

void addUnitsOption(CLI::App& command, Units& units)
{
    static const std::map<std::string, Units> kNames{{"master", Units::master},
                                                     {"design", Units::design}};
    command.add_option("--units", units,
                       "coordinates in the design's master units, its global origin taken off "
                       "(master, the default, as other programs give them), or in design units "
                       "as the file stores them (design)")
        ->transform(CLI::CheckedTransformer(kNames, CLI::ignore_case).description(""))
        ->type_name("master|design");
}

// The options that shape a picture; `size` and `window` receive the texts of --size and
// --window.
void addPictureOptions(CLI::App& command, std::string& size, std::string& window,
                       PictureOptions& picture)
{
    command.add_option("--size", size, "the picture's size in pixels; the drawing is fitted inside it")
        ->check(kSizeText)
        ->type_name("WxH")
        ->capture_default_str();
    command.add_flag("--exact", picture.exact, "keep --size as given instead of fitting it to the drawing");
    command.add_option("--window", window,
                       "show only this part of the design, fitted to the size (in --units, as "
                       "info's extents)")
        ->check(kWindowText)
        ->type_name("XMIN,YMIN,XMAX,YMAX");
    command.add_option("--margin", picture.margin,
                       "pixels of background kept around the drawing, inside the size (default: 0)")
        ->check(CLI::Range(0, 10000).description(""))
        ->type_name("PIXELS");
}

// The picture options once parsed: false, with the reason, when they contradict each other.
bool finishPicture(PictureOptions& picture, const std::string& size, const std::string& window,
                   std::string& reason)
{
    picture.size = *parseSize(size);
    if (!window.empty())
        picture.window = parseWindow(window);
    // At least one pixel of the drawing inside the margins.
    const int32_t side = std::min(picture.size.width, picture.size.height);
    if (picture.margin > 0 && 2 * picture.margin >= side) {
        reason = "--margin " + std::to_string(picture.margin) + " leaves no room in --size " + size +
                 ": two margins take " + std::to_string(2 * picture.margin) + " of its " +
                 std::to_string(side) + " pixels";
        return false;
    }
    return true;
}

const CLI::Validator kShardText(
    [](std::string& text) {
        return parseShard(text) ? std::string()
                                : "expected K/N, this run's share K of N (1 <= K <= N), not " + text;
    },
    "");

// Where the designs come from and which of them this run takes; `files` receives the names
// given.
void addInputOptions(CLI::App& command, std::vector<std::filesystem::path>& files,
                     BatchOptions& batch, std::string& shard)
{
    command.add_option("files", files, "design files, folders with -r, - for standard input")
        ->type_name("FILE");
    command.add_flag("-r,--recursive", batch.inputs.recursive,
                     "walk folders given as inputs for their designs (files ending in .dgn)");
    command.add_option("--files-from", batch.inputs.filesFrom,
                       "read more names from this list, one a line or NUL-separated (- for "
                       "standard input)")
        ->type_name("FILE");
    command.add_option("--shard", shard,
                       "take only share K of N of the inputs, by a hash of each path: N runs "
                       "given the same list share the work, none twice, none left out")
        ->check(kShardText)
        ->type_name("K/N");
    command.add_option("--report", batch.report,
                       "write one JSON line a file: input, output, outcome, code, words, "
                       "seconds, objects, bytes")
        ->type_name("FILE");
}

void addBatchOptions(CLI::App& command, BatchOptions& batch, const char* quiet, bool jobs = true)
{
    if (jobs)
        command.add_option("-j,--jobs", batch.jobs,
                           "files converted at once, each in a process of its own (default: one "
                           "per core)")
            ->check(kJobsText)
            ->type_name("N");
    addTimeoutOption(command, batch.timeoutSeconds);
    command.add_flag("-q,--quiet", batch.quiet, quiet);
}

// The first option before any command, when it is none of dgnconv's own; nothing otherwise.
std::optional<std::string> unknownLeadingOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--module") {
            ++i;
            continue;
        }
        if (word.rfind("--module=", 0) == 0)
            continue;
        if (word.empty() || word.front() != '-' || word == "-")
            return std::nullopt;
        if (word != "-h" && word != "--help" && word != "-V" && word != "--version")
            return word;
    }
    return std::nullopt;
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
        if (word == "info" || word == "dump" || word == "render" || word == "catalogue")
            return std::nullopt;
        return word;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"dgnconv converts DGN version 7 (IGDS) design files through the filter module:\n"
                 "it reports what a file holds, lists its objects, renders it to PNG, SVG or PDF, and\n"
                 "makes a web site of many designs to find and look at in a browser."};
    app.name("dgnconv");
    app.set_version_flag("-V,--version", std::string("dgnconv ") + DGNCONV_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    app.footer("Examples:\n"
               "  dgnconv render examples/site-plan.dgn -o out/site-plan.png\n"
               "  dgnconv render plans/*.dgn -o pictures --background white -j 4\n"
               "  dgnconv info --json plans/*.dgn\n"
               "  dgnconv dump examples/site-plan.dgn\n"
               "  dgnconv catalogue archive/ -o site    (then open site/index.html)\n"
               "  zcat plan.dgn.gz | dgnconv render - -o - > plan.png\n"
               "  dgnconv render -r archive -o pictures --skip-existing --report run.jsonl\n"
               "Run 'dgnconv COMMAND --help' for a command's options.\n"
               "A design that is not a regular file (a pipe, a device) is read whole into memory\n"
               "first. Each file is converted in a process of its own, and is stopped after\n"
               "--timeout seconds (default: " + numberText(kDefaultTimeoutSeconds) + ").\n"
               "Exit status: 0 when every file converted, 1 when any failed, 2 for a usage error.");

    std::string modulePath = defaultModulePath().string();
    app.add_option("--module", modulePath,
                   "the filter module to load (default: the one next to dgnconv, or installed "
                   "with it)")
        ->type_name("PATH");

    InfoCommand info;
    std::string infoSize = "1024x1024";
    std::string infoWindow;
    CLI::App* infoApp = app.add_subcommand("info", "what each file holds: picture size, objects, extents");
    std::string infoShard;
    addInputOptions(*infoApp, info.files, info.batch, infoShard);
    infoApp->add_flag("--json", info.json, "one JSON object per file, one a line");
    addUnitsOption(*infoApp, info.units);
    addPictureOptions(*infoApp, infoSize, infoWindow, info.picture);
    addBatchOptions(*infoApp, info.batch, "no progress bar and no summary");
    infoApp->footer("A file that fails gets one line on standard error naming it and the cause;\n"
                    "the other files go on. With --json a failed file is {\"file\", \"result\", \"error\"}.");

    DumpCommand dump;
    CLI::App* dumpApp = app.add_subcommand("dump", "the drawing's objects in order, one a line");
    std::string dumpShard;
    addInputOptions(*dumpApp, dump.files, dump.batch, dumpShard);
    dumpApp->add_flag("--json", dump.json, "one JSON object per object");
    addUnitsOption(*dumpApp, dump.units);
    addBatchOptions(*dumpApp, dump.batch, "no progress bar and no summary", false);
    dumpApp->footer("Positions and lengths are master units (design units with --units design),\n"
                    "angles degrees, pen widths pixels; colours #rrggbb. A file cut off lists\n"
                    "the objects read before the cut, then tells the failure. With several files\n"
                    "each line begins with its file's name, or with --json each file's objects\n"
                    "follow a line {\"file\": NAME}.");

    RenderCommand render;
    std::string renderSize = "1024x1024";
    std::string renderWindow;
    std::string background;
    std::string format;
    bool noAntialias = false;
    CLI::App* renderApp = app.add_subcommand(
        "render", "render each file to a PNG, an SVG or a PDF");
    std::string renderShard;
    addInputOptions(*renderApp, render.files, render.batch, renderShard);
    renderApp->add_flag("--skip-existing", render.skipExisting,
                        "keep an output that is newer than its input (counted as skipped), so "
                        "that a stopped batch resumes where it was");
    renderApp->add_option("-o,--output", render.out,
                          "the picture (.png, .svg or .pdf); with several files, a folder; "
                          "- for standard output (one file)")
        ->required()
        ->type_name("OUT");
    addPictureOptions(*renderApp, renderSize, renderWindow, render.picture);
    addUnitsOption(*renderApp, render.units);
    renderApp->add_option("--background", background,
                          "paint the drawing on this colour instead of black: #rrggbb, #rgb or a "
                          "name (" + colourNames() + "); none for no background at all (a PNG "
                          "with transparency, SVG and PDF pages without one)")
        ->check(kBackgroundText)
        ->type_name("COLOUR");
    renderApp->add_flag("--no-antialias", noAntialias, "paint without anti-aliasing");
    renderApp->add_option("--png-level", render.picture.pngLevel,
                          "PNG compression, 0 (fastest) to 9 (smallest file); default 4")
        ->check(CLI::Range(0, 9).description(""))
        ->type_name("N");
    renderApp->add_option("--format", format,
                          "the format of pictures written into a folder or to standard output "
                          "(default: png)")
        ->check(CLI::IsMember({"png", "svg", "pdf"}).description(""))
        ->type_name("png|svg|pdf");
    addBatchOptions(*renderApp, render.batch, "no progress bar and no line per picture written");
    renderApp->footer("Files keep their names in a folder: plans/a.dgn -o out gives out/a.png; a folder\n"
                      "walked with -r keeps its tree below it (-r plans -o out: plans/x/a.dgn gives\n"
                      "out/x/a.png), and inputs of the same name keep their folders. -o DIR/ with one\n"
                      "file writes into DIR. PNG rows go from the module straight into the file; a\n"
                      "failed or stopped file leaves no picture.");

    CatalogueCommand catalogue;
    catalogue.version = DGNCONV_VERSION;
    std::string catalogueBackground;
    CLI::App* catalogueApp = app.add_subcommand(
        "catalogue", "make a web site of the designs: an index of cards, a deep-zoom view of "
                     "each, a search of their texts");
    catalogueApp->add_option("inputs", catalogue.inputs,
                             "design files, and folders searched (with their subfolders) for *.dgn")
        ->required()
        ->type_name("INPUT");
    catalogueApp->add_option("-o,--output", catalogue.site,
                             "the site's folder: new, empty, or a catalogue made before (then "
                             "brought up to date)")
        ->required()
        ->type_name("SITE");
    catalogueApp->add_option("--tile-size", catalogue.tileSize,
                             "the side of the deep-zoom tiles in pixels, even (default: 256)")
        ->check(CLI::Range(64, 1024).description(""))
        ->check(CLI::Validator(
            [](std::string& text) {
                return std::stoi(text) % 2 == 0 ? std::string()
                                                : "expected an even number of pixels, not " + text;
            },
            ""))
        ->type_name("PIXELS");
    catalogueApp->add_option("--largest-side", catalogue.largestSide,
                             "the deepest zoom level's longer side at most, in pixels: levels go "
                             "down to where a design's finest detail shows, or to this "
                             "(default: 8192)")
        ->check(CLI::Range(64, 32768).description(""))
        ->type_name("PIXELS");
    catalogueApp->add_option("--background", catalogueBackground,
                             "paint the designs on this colour instead of black")
        ->check(kColourText)
        ->type_name("COLOUR");
    addBatchOptions(*catalogueApp, catalogue.batch, "no progress bar and no line per design made");
    catalogueApp->footer(
        "The site works opened straight from the disk (SITE/index.html) or served as it is by\n"
        "any static web server; publish it by copying the folder. Run again with the same\n"
        "SITE to bring it up to date: designs that did not change are kept, changed ones made\n"
        "again, and those no longer among the inputs removed. A design that fails gets a card\n"
        "saying why, and the rest of the site stands.\n"
        "Examples:\n"
        "  dgnconv catalogue archive/ -o site\n"
        "  dgnconv catalogue plans/*.dgn -o /var/www/plans -j 8 --largest-side 16384");

    if (argc == 1) {
        std::fputs(app.help().c_str(), stdout);
        return kExitUsage;
    }
    if (const auto option = unknownLeadingOption(argc, argv)) {
        std::fprintf(stderr, "dgnconv: %s is no option of dgnconv itself; its options are --module,\n"
                             "--help and --version, and a command's own follow the command\n"
                             "(info, dump, render or catalogue): dgnconv COMMAND --help lists them.\n",
                     option->c_str());
        return kExitUsage;
    }
    if (const auto word = unknownCommand(argc, argv)) {
        std::fprintf(stderr, "dgnconv: '%s' is no command; the commands are info, dump, render and "
                             "catalogue\n"
                             "Run with --help for more information.\n", word->c_str());
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ExtrasError& error) {
        // An option a command does not have: name the command whose options to look at.
        std::string command = "COMMAND";
        for (const CLI::App* sub : {infoApp, dumpApp, renderApp, catalogueApp})
            if (sub->parsed())
                command = sub->get_name();
        std::fprintf(stderr, "dgnconv: %s\nRun 'dgnconv %s --help' for its options.\n", error.what(),
                     command.c_str());
        return kExitUsage;
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kExitOk : kExitUsage;
    }
    if (!renderShard.empty())
        render.batch.shard = parseShard(renderShard);
    if (!infoShard.empty())
        info.batch.shard = parseShard(infoShard);
    if (!dumpShard.empty())
        dump.batch.shard = parseShard(dumpShard);

    std::string contradiction;
    if (!finishPicture(info.picture, infoSize, infoWindow, contradiction) ||
        !finishPicture(render.picture, renderSize, renderWindow, contradiction)) {
        std::fprintf(stderr, "dgnconv: %s\n", contradiction.c_str());
        return kExitUsage;
    }
    render.picture.antialias = !noAntialias;
    if (background == "none")
        render.picture.transparent = true;
    else if (!background.empty())
        render.picture.background = parseColour(background);
    if (!format.empty())
        render.format = formatNamed(format);
    if (!catalogueBackground.empty())
        catalogue.background = parseColour(catalogueBackground);
    if (catalogue.largestSide < catalogue.tileSize) {
        std::fprintf(stderr, "dgnconv: --largest-side %d is smaller than --tile-size %d\n",
                     catalogue.largestSide, catalogue.tileSize);
        return kExitUsage;
    }

    try {
        const dgnhost::Module module(modulePath);
        if (*infoApp)
            return runInfo(module, info);
        if (*dumpApp)
            return runDump(module, dump);
        if (*catalogueApp)
            return runCatalogue(module, catalogue);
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
