/*
 * Works out, without writing anything, which file each design goes to and in which format.
 * planOutputs() takes the cases in turn: standard output, one named file, then a folder, where
 * intoFolder() builds the names and may run a second time with the root that commonFolder() finds.
 * Plans for files pass through checked(), which refuses to let a design be replaced by its own
 * output. The functions look at the file system and keep nothing between calls; a plan that cannot
 * be made ends in a UsageError.
 */
#include "tools/dgnconv/files/output_plan.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "tools/dgnconv/files/inputs.h"

namespace dgnconv {

namespace fs = std::filesystem;

// PNG leaves the switch by its break, so the last return also serves a value outside the enum. The
// leading dot matters: formatNamed() steps over it, formatOfPath() compares with it.
const char* extensionOf(OutputFormat format)
{
    switch (format) {
    case OutputFormat::svg:
        return ".svg";
    case OutputFormat::pdf:
        return ".pdf";
    case OutputFormat::geojson:
        return ".geojson";
    case OutputFormat::png:
        break;
    }
    return ".png";
}

// Taken by value because it is lowered in place. "PDF" becomes "pdf" and meets ".pdf" + 1; ".pdf"
// itself matches nothing.
std::optional<OutputFormat> formatNamed(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (OutputFormat format : {OutputFormat::png, OutputFormat::svg, OutputFormat::pdf, OutputFormat::geojson})
        if (name == extensionOf(format) + 1)
            return format;
    return std::nullopt;
}

std::optional<OutputFormat> formatOfPath(const fs::path& path)
{
    // Only the last extension counts: plan.v2.PNG is a PNG. A name without one gives an empty
    // string, which matches no format.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (OutputFormat format : {OutputFormat::png, OutputFormat::svg, OutputFormat::pdf, OutputFormat::geojson})
        if (extension == extensionOf(format))
            return format;
    return std::nullopt;
}

namespace {

// True when writing `output` would replace `input` itself, under any of its names.
bool namesTheSameFile(const fs::path& input, const fs::path& output)
{
    std::error_code error;
    if (fs::equivalent(input, output, error) && !error)
        return true;
    error.clear();
    // equivalent() can only match files that exist, and the output may not be there yet; the names
    // are then compared with links resolved as far as the paths exist.
    const fs::path a = fs::weakly_canonical(fs::absolute(input), error);
    const fs::path b = fs::weakly_canonical(fs::absolute(output), error);
    return !error && a == b;
}

std::vector<RenderTarget> checked(std::vector<RenderTarget> targets)
{
    for (const RenderTarget& target : targets)
        if (namesTheSameFile(target.input, target.output))
            throw UsageError(target.output.string() + ": the output would overwrite the input itself");
    return targets;
}

// The path of `input` below `root`, both made absolute and lexically normal.
fs::path below(const fs::path& input, const fs::path& root)
{
    const fs::path whole = fs::absolute(input).lexically_normal();
    // An empty root, as parent_path() gives for a bare name, means the current folder.
    const fs::path base = fs::absolute(root.empty() ? "." : root).lexically_normal();
    const fs::path relative = whole.lexically_relative(base);
    // Two paths with no relative path between them leave the bare file name.
    return relative.empty() ? input.filename() : relative;
}

// The deepest folder that holds every root.
fs::path commonFolder(const std::vector<Input>& inputs)
{
    fs::path common;
    for (const Input& input : inputs) {
        const fs::path root = fs::absolute(input.root.empty() ? "." : input.root).lexically_normal();
        // Absolute POSIX paths share at least "/", so `common` is empty only before the first root
        // is taken.
        if (common.empty()) {
            common = root;
            continue;
        }
        fs::path shared;
        // Whole path elements are compared, not characters: /d/plans and /d/plans2 share /d, not
        // /d/plans.
        for (auto a = common.begin(), b = root.begin(); a != common.end() && b != root.end() && *a == *b; ++a, ++b)
            shared /= *a;
        common = shared;
    }
    return common;
}

// Each input's output in the folder `out`, keeping its path below `root` of each; nothing
// when two would be the same, with the pair in `clash`.
std::optional<std::vector<RenderTarget>> intoFolder(const std::vector<Input>& inputs, const fs::path& out,
                                                    OutputFormat format, const fs::path* sharedRoot,
                                                    std::string& clash)
{
    std::vector<RenderTarget> targets;
    std::map<fs::path, fs::path> writers;  // output -> the input that writes it
    for (const Input& input : inputs) {
        fs::path output = out / below(input.path, sharedRoot ? *sharedRoot : input.root);
        // Replaced before the clash test, so that plan.dgn and plan.DGN are seen to want the same
        // plan.png.
        output.replace_extension(extensionOf(format));
        output = output.lexically_normal();
        // emplace() leaves an entry that is already there alone, so on a clash `place` still holds
        // the earlier input for the message.
        const auto [place, fresh] = writers.emplace(output, input.path);
        if (!fresh) {
            clash = place->second.string() + " and " + input.path.string() +
                    " would both be written to " + output.string();
            return std::nullopt;
        }
        targets.push_back({input.path, output, format});
    }
    return targets;
}

}  // namespace

std::vector<RenderTarget> planOutputs(const std::vector<Input>& inputs, const fs::path& out,
                                      std::optional<OutputFormat> format, bool geojson)
{
    const char* what = geojson ? "collection" : "picture";
    // From here on `format` is always set for a collection, so the PNG defaults below apply to
    // pictures alone.
    if (geojson)
        format = OutputFormat::geojson;
    // An empty name (as an unset shell variable gives) would write into the current folder.
    if (out.empty())
        throw UsageError(std::string("-o '': an empty name; give the ") + what +
                         "'s file, a folder, or - for standard output");
    if (out == "-") {
        if (inputs.size() != 1)
            throw UsageError(std::string("-o - writes one ") + what +
                             " to standard output: give one file" +
                             (geojson ? ", or -o FOLDER for a collection per file" : ""));
        return {{inputs.front().path, out, format.value_or(OutputFormat::png)}};
    }
    std::error_code error;
    // A path ending in "/" has an empty filename, so "pics/" is a folder even before it exists,
    // while a missing "pics" is not yet known to be one.
    const bool outIsFolder = fs::is_directory(out, error) || out.filename().empty();
    // A lone design found by walking a folder does not count as named: it goes into a folder, as
    // it would among several.
    const bool oneNamed = inputs.size() == 1 && !inputs.front().found;

    // Standard input is accepted here, since `out` supplies the name it lacks.
    if (oneNamed && !outIsFolder) {
        const auto named = formatOfPath(out);
        if (geojson && named != OutputFormat::geojson)
            throw UsageError(out.string() + ": the output must end in .geojson, or be a folder");
        if (!named || (!geojson && named == OutputFormat::geojson))
            throw UsageError(out.string() +
                             ": the output must end in .png, .svg or .pdf, or be a folder");
        if (format && *format != *named)
            throw UsageError(out.string() + ": the name says " + extensionOf(*named) +
                             " but --format says " + (extensionOf(*format) + 1));
        return checked({{inputs.front().path, out, *named}});
    }

    // What remains is a folder still to be made: "pics" passes, an existing file or a name such as
    // sheet.png does not.
    if (!outIsFolder) {
        if (fs::exists(out, error))
            throw UsageError(out.string() + ": with several files the output must be a folder");
        if (formatOfPath(out))
            throw UsageError(out.string() + ": with several files the output is a folder, not a " +
                             what + "'s name");
    }
    for (const Input& input : inputs)
        if (input.path == kStandardInput)
            throw UsageError("- (standard input) has no name to keep in the folder " + out.string() +
                             ": give -o NAME" + extensionOf(format.value_or(OutputFormat::png)));
    const OutputFormat chosen = format.value_or(OutputFormat::png);
    std::string clash;
    // First each input is placed below its own root. If two outputs meet, the whole list is
    // planned again from the shared root, not just the clashing pair.
    if (auto targets = intoFolder(inputs, out, chosen, nullptr, clash))
        return checked(std::move(*targets));
    const fs::path shared = commonFolder(inputs);
    if (auto targets = intoFolder(inputs, out, chosen, &shared, clash))
        return checked(std::move(*targets));
    // Reached when even the shared root does not part them, as with plan.dgn and plan.DGN in one
    // folder; `clash` then tells of the second attempt.
    throw UsageError(clash);
}

std::vector<RenderTarget> planOutputs(const std::vector<fs::path>& inputs, const fs::path& out,
                                      std::optional<OutputFormat> format, bool geojson)
{
    std::vector<Input> named;
    // `found` stays false, so a single file may name its output, and with its own folder as root
    // only its file name is kept.
    for (const fs::path& input : inputs)
        named.push_back({input, input.parent_path()});
    return planOutputs(named, out, format, geojson);
}

bool outputUpToDate(const RenderTarget& target)
{
    if (target.output == "-" || target.input == kStandardInput)
        return false;
    std::error_code error;
    const auto written = fs::last_write_time(target.output, error);
    // A folder has a write time too, so the output must also be a regular file.
    if (error || !fs::is_regular_file(target.output, error))
        return false;
    const auto changed = fs::last_write_time(target.input, error);
    // Equal times count as up to date. An input whose time cannot be read never does.
    return !error && written >= changed;
}

}  // namespace dgnconv
