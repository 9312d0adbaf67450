/*
 * Turns the names given on the command line and in a list into the designs to convert.
 * gatherInputs merges both sources, checks the use of standard input, expands folders through walk
 * and finally drops repeats, so the order of the inputs is the order of the names, with each
 * folder's designs sorted. Misuse is reported by throwing UsageError. parseShard and shareOf serve
 * to split such a set over several runs.
 */
#include "tools/dgnconv/files/inputs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <system_error>

namespace dgnconv {

namespace fs = std::filesystem;

namespace {

bool isDesignName(const fs::path& path)
{
    std::string extension = path.extension().string();
    // The lambda takes an unsigned char because tolower is undefined for negative values other
    // than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".dgn";
}

// A folder's designs in name order, its sub-folders' too; links to folders are not followed,
// so that a loop of links cannot walk for ever.
void walk(const fs::path& folder, std::vector<Input>& inputs)
{
    std::error_code error;
    std::vector<fs::path> found;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        throw UsageError(folder.string() + ": cannot read the folder: " + error.message());
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            throw UsageError(folder.string() + ": cannot read the folder: " + error.message());
        std::error_code kind;
        // A folder named like a design is passed over, as is an entry whose type cannot be found
        // out.
        if (isDesignName(it->path()) && it->is_regular_file(kind))
            found.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    for (fs::path& path : found)
        inputs.push_back({std::move(path), folder, true});
}

std::string readList(const fs::path& list)
{
    if (list == kStandardInput)
        return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::ifstream in(list, std::ios::binary);
    if (!in)
        throw UsageError("--files-from " + list.string() + ": cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The path a design is known by, however it was written: absolute, without "." and "..".
fs::path identity(const fs::path& path)
{
    if (path == kStandardInput)
        return path;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // This works on the text of the path alone: links are not resolved, so two links to one file
    // count as two designs.
    return (error ? path : absolute).lexically_normal();
}

// Each design once, where it came first.
std::vector<Input> onceEach(std::vector<Input> inputs, std::vector<RepeatedInput>* repeated)
{
    std::map<fs::path, fs::path> seen;  // identity -> the name it was first given by
    std::vector<Input> once;
    for (Input& input : inputs) {
        // The map keeps the first name for each identity; a repeat is reported together with that
        // name. The path is copied into the map before the input is moved.
        const auto [first, fresh] = seen.emplace(identity(input.path), input.path);
        if (fresh)
            once.push_back(std::move(input));
        else if (repeated != nullptr)
            repeated->push_back({input.path, first->second});
    }
    return once;
}

}  // namespace

// One NUL anywhere makes NUL the separator, and names may then contain line breaks. Otherwise
// lines are split and a carriage return at the end is dropped: "a.dgn\r\n\nb.dgn" gives two names,
// as blank lines are skipped.
std::vector<fs::path> namesInList(const std::string& list)
{
    const char separator = list.find('\0') != std::string::npos ? '\0' : '\n';
    std::vector<fs::path> names;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(separator, start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, end - start);
        if (separator == '\n' && !name.empty() && name.back() == '\r')
            name.pop_back();
        if (!name.empty())
            names.emplace_back(std::move(name));
        start = end + 1;
    }
    return names;
}

std::vector<Input> gatherInputs(const std::vector<fs::path>& given, const InputOptions& options,
                                std::vector<RepeatedInput>* repeated)
{
    std::vector<fs::path> names = given;
    if (options.filesFrom) {
        const std::vector<fs::path> listed = namesInList(readList(*options.filesFrom));
        names.insert(names.end(), listed.begin(), listed.end());
    }
    const auto standardInputs = std::count(names.begin(), names.end(), kStandardInput);
    if (standardInputs > 1)
        throw UsageError("- (standard input) can be read only once");
    if (standardInputs > 0 && options.filesFrom == kStandardInput)
        throw UsageError("standard input cannot hold both the list of --files-from - and a design");

    if (names.empty())
        throw UsageError("no design given: name files, folders with -r, or a list with --files-from");
    std::vector<Input> inputs;
    for (const fs::path& name : names) {
        std::error_code error;
        // If the type cannot be determined, the name is kept as a file, so a missing file is not
        // rejected here. A file named directly need not end in .dgn.
        if (name != kStandardInput && fs::is_directory(name, error)) {
            if (!options.recursive)
                throw UsageError(name.string() + ": a folder; give -r to convert the designs in it");
            walk(name, inputs);
            continue;
        }
        inputs.push_back({name, name.parent_path()});
    }
    // Differs from the check above: names were given, but the folders among them held no designs.
    if (inputs.empty())
        throw UsageError("no design to convert: the folders hold no file ending in .dgn");
    return onceEach(std::move(inputs), repeated);
}

// Accepts "2/5" as share 2 of 5. Comparing the end pointers refuses trailing characters, as in
// "2/5x", and the range check refuses "0/5" and "6/5".
std::optional<Shard> parseShard(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    Shard shard;
    const char* begin = text.data();
    const auto first = std::from_chars(begin, begin + slash, shard.index);
    const auto second = std::from_chars(begin + slash + 1, begin + text.size(), shard.count);
    if (first.ec != std::errc() || first.ptr != begin + slash || second.ec != std::errc() ||
        second.ptr != begin + text.size() || slash == 0)
        return std::nullopt;
    if (shard.count < 1 || shard.index < 1 || shard.index > shard.count)
        return std::nullopt;
    return shard;
}

// The share depends only on the path's bytes and the count, so separate runs agree without talking
// to each other, provided they spell the path alike. The result lies in 1 to count, matching
// Shard's index; count must not be 0. The multiplication wraps, which is well defined for unsigned
// types.
uint32_t shareOf(const fs::path& path, uint32_t count)
{
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : path.native()) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return static_cast<uint32_t>(hash % count) + 1;
}

}  // namespace dgnconv
