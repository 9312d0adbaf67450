// The designs a command is given: files named on the command line or in a list
// (--files-from), folders walked for their designs (-r), "-" for standard input; and a stable
// share of them (--shard K/N) for one of N machines given the same list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/dgnconv/files/output_plan.h"

namespace dgnconv {

// One design to convert. `root` is the folder whose tree its output keeps: the folder it was
// found in by -r, or its own folder when it was named itself.
struct Input {
    std::filesystem::path path;
    std::filesystem::path root;
    bool found = false;  // found by walking a folder
};

// The name "-": standard input, read whole into memory as any pipe is.
inline const std::filesystem::path kStandardInput = "-";

struct InputOptions {
    bool recursive = false;                        // -r: folders are walked
    std::optional<std::filesystem::path> filesFrom; // a list of names, "-" for standard input
};

// The names of a list, one a line, or separated by NUL bytes when the list holds one (as
// `find -print0` writes them); empty names are passed over, a line's CR dropped.
std::vector<std::filesystem::path> namesInList(const std::string& list);

// A design named more than once: the name it was given again by, and the one it was first
// given by.
struct RepeatedInput {
    std::filesystem::path again;
    std::filesystem::path first;
};

// Every input in the order given: a list's names after the command line's, a folder's designs
// (files ending in .dgn, in any case) in name order, its sub-folders walked too. A design
// given more than once (the same path, however written: a.dgn, ./a.dgn, a folder walked twice)
// is taken once, where it came first; each repetition goes into `repeated` when given. Throws
// UsageError for a folder without -r, a list that cannot be read, standard input named twice
// or read both as a list and as a design, and for no input at all.
std::vector<Input> gatherInputs(const std::vector<std::filesystem::path>& given,
                                const InputOptions& options,
                                std::vector<RepeatedInput>* repeated = nullptr);

// --shard K/N: the K-th of N shares, 1 <= K <= N.
struct Shard {
    uint32_t index = 1;
    uint32_t count = 1;
};
// "K/N"; nothing for anything else.
std::optional<Shard> parseShard(const std::string& text);
// The share a path falls in, from 1 to `count`: a hash of the path as given (FNV-1a, 64
// bits), so that every machine given the same list puts each file in the same share.
uint32_t shareOf(const std::filesystem::path& path, uint32_t count);

}  // namespace dgnconv
