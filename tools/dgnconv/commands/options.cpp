/*
 * Declares options on a CLI11 command and checks their texts while the command line is parsed, so
 * that a bad value is refused before any work starts. Each option is bound by reference to a
 * variable of the caller, which must stay in place until the parse is over. Size, window and shard
 * are kept as text at first; finishPicture and finishInputs then turn them into fields, running
 * the same parsers as the checks did. Callers therefore declare, parse and finish, in that order.
 */
#include "tools/dgnconv/commands/options.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "tools/dgnconv/base/values.h"
#include "tools/dgnconv/design/report.h"
#include "tools/dgnconv/files/output_plan.h"

namespace dgnconv {

namespace {

// CLI11 takes an empty answer as a pass and anything else as the error to show. The parsed value
// is dropped here; finishPicture parses the text again to get it.
const CLI::Validator kSizeText(
    [](std::string& text) {
        return parseSize(text) ? std::string()
                               : "expected WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxSide) +
                                     ", not " + text;
    },
    "");

}  // namespace

const CLI::Validator kColourText(
    [](std::string& text) {
        return parseColour(text) ? std::string()
                                 : "expected #rrggbb, #rgb or a colour name (" + colourNames() +
                                       "), not " + text;
    },
    "");

// The word none is compared exactly, in lower case, and has to be let through beside the colours
// because it stands for no background; the code that reads the option must test for it before
// parseColour.
const CLI::Validator kBackgroundText(
    [](std::string& text) {
        return text == "none" || parseColour(text)
                   ? std::string()
                   : "expected #rrggbb, #rgb, a colour name (" + colourNames() + ") or none, not " + text;
    },
    "");

const CLI::Validator kLevelsText(
    [](std::string& text) {
        return parseLevels(text) ? std::string()
                                 : "expected levels 0 to 63 and ranges of them, as 3,10-14,63, "
                                   "not " + text;
    },
    "");

namespace {

const CLI::Validator kJobsText(
    [](std::string& text) {
        unsigned jobs = 0;
        // from_chars takes no leading space or plus sign and ignores the locale. For 4x it stops
        // at the x, so `end` falls short of the text's end and the first message is given; -1 gets
        // the same one, since an unsigned number takes no minus sign.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
        if (error == std::errc::invalid_argument || end != text.data() + text.size() || text.empty())
            return "expected a number of files converted at once, not " + text;
        // What is left here is all digits. 5000000000 overflows a 32-bit unsigned and comes back
        // as result_out_of_range, so it gets the message about the range, as 0 and 1025 do.
        if (error != std::errc() || jobs < 1 || jobs > 1024)
            return "expected 1 to 1024 files converted at once, not " + text;
        return std::string();
    },
    "");

const CLI::Validator kSecondsText(
    [](std::string& text) {
        double seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // Written as !(seconds >= 0) so that nan, which from_chars accepts, is refused along with
        // negative numbers; inf parses too and falls to the upper limit. 0 and 1.5 pass.
        if (error != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
            seconds > 1e9)
            return "expected a number of seconds (0 for no bound), not " + text;
        return std::string();
    },
    "");

// CLI11 leaves `seconds` as it was when the option is absent, so the default must already be in
// it.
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
                                   "maximum, and a width and height below 1.7e308, not " + text;
    },
    "");

}  // namespace

void addUnitsOption(CLI::App& command, Units& units)
{
    static const std::map<std::string, Units> kNames{{"master", Units::master},
                                                     {"design", Units::design}};
    // The transformer replaces the name with its Units value before CLI11 stores it, and
    // ignore_case makes Design as good as design.
    command.add_option("--units", units,
                       "coordinates in the design's master units, its global origin taken off "
                       "(master, the default, as other programs give them), or in design units "
                       "as the file stores them (design)")
        ->transform(CLI::CheckedTransformer(kNames, CLI::ignore_case).description(""))
        ->type_name("master|design");
}

void addPictureOptions(CLI::App& command, std::string& size, std::string& window,
                       PictureOptions& picture)
{
    // capture_default_str copies the text that `size` holds at this moment into the help, so the
    // caller sets its default before this call.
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
    // The upper limit also keeps the doubling in finishPicture small: two margins are at most
    // 20000.
    command.add_option("--margin", picture.margin,
                       "pixels of background kept around the drawing, inside the size (default: 0)")
        ->check(CLI::Range(0, 10000).description(""))
        ->type_name("PIXELS");
}

// Call it after a successful parse. `size` must hold a valid text even when --size was not given,
// because the result of parseSize is dereferenced unchecked; an empty `window` means the whole
// drawing and leaves picture.window alone.
void finishPicture(PictureOptions& picture, const std::string& size, const std::string& window)
{
    picture.size = *parseSize(size);
    if (!window.empty())
        picture.window = parseWindow(window);
    // At least one pixel of the drawing inside the margins.
    const int32_t side = std::min(picture.size.width, picture.size.height);
    // The shorter side decides. With --size 400x100 a margin of 50 takes 100 of 100 pixels and is
    // refused, while 49 leaves 2.
    if (picture.margin > 0 && 2 * picture.margin >= side)
        throw UsageError("--margin " + std::to_string(picture.margin) + " leaves no room in --size " +
                         size + ": two margins take " + std::to_string(2 * picture.margin) +
                         " of its " + std::to_string(side) + " pixels");
}

namespace {

const CLI::Validator kShardText(
    [](std::string& text) {
        return parseShard(text) ? std::string()
                                : "expected K/N, this run's share K of N (1 <= K <= N), not " + text;
    },
    "");

}  // namespace

void addInputOptions(CLI::App& command, std::vector<std::filesystem::path>& files,
                     BatchOptions& batch, std::string& shard)
{
    // A name without dashes makes this a positional argument. It is not marked as required, since
    // the names may come from --files-from instead.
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

// An empty text means that --shard was not given, and batch.shard then keeps what it held.
void finishInputs(BatchOptions& batch, const std::string& shard)
{
    if (!shard.empty())
        batch.shard = parseShard(shard);
}

void addBatchOptions(CLI::App& command, BatchOptions& batch, const char* quiet, bool jobs)
{
    // When `jobs` is false the option is not declared at all, so it is missing from the help too
    // and batch.jobs keeps its initial value.
    if (jobs)
        command.add_option("-j,--jobs", batch.jobs,
                           "files converted at once, each in a process of its own (default: one "
                           "per core)")
            ->check(kJobsText)
            ->type_name("N");
    addTimeoutOption(command, batch.timeoutSeconds);
    command.add_flag("-q,--quiet", batch.quiet, quiet);
}


}  // namespace dgnconv
