/*
 * Pairs each input with the picture to write for it and picks the format. planOutputs() handles
 * standard output, then one named file, then a folder in which each input keeps only its file
 * name. File plans go through checked() before they are returned, and bad combinations throw
 * UsageError. No state is kept between calls, and nothing is written.
 */
#include "tools/dgnconv/output_plan.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace dgnconv {

namespace fs = std::filesystem;

// The dot is part of the result: formatNamed() skips it, formatOfPath() needs it. PNG is also the
// answer for a value outside the enum.
const char* extensionOf(OutputFormat format)
{
    switch (format) {
    case OutputFormat::svg:
        return ".svg";
    case OutputFormat::pdf:
        return ".pdf";
    case OutputFormat::png:
        break;
    }
    return ".png";
}

std::optional<OutputFormat> formatNamed(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (OutputFormat format : {OutputFormat::png, OutputFormat::svg, OutputFormat::pdf})
        if (name == extensionOf(format) + 1)
            return format;
    return std::nullopt;
}

std::optional<OutputFormat> formatOfPath(const fs::path& path)
{
    // Lowered before comparing, so PLAN.PDF is a PDF; a path without an extension matches nothing.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (OutputFormat format : {OutputFormat::png, OutputFormat::svg, OutputFormat::pdf})
        if (extension == extensionOf(format))
            return format;
    return std::nullopt;
}

namespace {

// True when writing `output` would replace `input` itself, under any of its names.
bool namesTheSameFile(const fs::path& input, const fs::path& output)
{
    std::error_code error;
    // Catches links to the same file, but only when both paths exist; the resolved names below
    // cover an output not yet made.
    if (fs::equivalent(input, output, error) && !error)
        return true;
    error.clear();
    const fs::path a = fs::weakly_canonical(fs::absolute(input), error);
    const fs::path b = fs::weakly_canonical(fs::absolute(output), error);
    return !error && a == b;
}

// Hands the list back unchanged, so planOutputs() can check and return in one step.
std::vector<RenderTarget> checked(std::vector<RenderTarget> targets)
{
    for (const RenderTarget& target : targets)
        if (namesTheSameFile(target.input, target.output))
            throw UsageError(target.output.string() + ": the output would overwrite the input itself");
    return targets;
}

}  // namespace

std::vector<RenderTarget> planOutputs(const std::vector<fs::path>& inputs, const fs::path& out,
                                      std::optional<OutputFormat> format)
{
    if (out == "-") {
        if (inputs.size() != 1)
            throw UsageError("-o - writes one picture to standard output: give one file");
        return {{inputs.front(), out, format.value_or(OutputFormat::png)}};
    }
    std::error_code error;
    // False as well for a path that does not exist, so a single input then needs a name with a
    // known extension.
    const bool outIsFolder = fs::is_directory(out, error);

    if (inputs.size() == 1 && !outIsFolder) {
        const auto named = formatOfPath(out);
        if (!named)
            throw UsageError(out.string() +
                             ": the output must end in .png, .svg or .pdf, or be a folder");
        // --format may repeat what the name says but not contradict it: sheet.pdf with png is
        // refused.
        if (format && *format != *named)
            throw UsageError(out.string() + ": the name says " + extensionOf(*named) +
                             " but --format says " + (extensionOf(*format) + 1));
        return checked({{inputs.front(), out, *named}});
    }

    // A path that does not exist passes as a folder unless it looks like a picture's name.
    if (!outIsFolder) {
        if (fs::exists(out, error))
            throw UsageError(out.string() + ": with several files the output must be a folder");
        if (formatOfPath(out))
            throw UsageError(out.string() +
                             ": with several files the output is a folder, not a picture's name");
    }
    const OutputFormat chosen = format.value_or(OutputFormat::png);
    std::vector<RenderTarget> targets;
    std::map<fs::path, fs::path> writers;  // output -> the input that writes it
    for (const fs::path& input : inputs) {
        fs::path output = out / input.filename();
        output.replace_extension(extensionOf(chosen));
        // Folders are dropped from the name, so a/plan.dgn and b/plan.dgn both want plan.png. The
        // map keeps the first writer, and the second one throws.
        const auto [place, fresh] = writers.emplace(output, input);
        if (!fresh)
            throw UsageError(place->second.string() + " and " + input.string() +
                             " would both be written to " + output.string());
        targets.push_back({input, output, chosen});
    }
    return checked(std::move(targets));
}

}  // namespace dgnconv
