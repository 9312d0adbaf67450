// The designs that the sweep tests sweep: the real samples when their folder is present, and
// the builder's every-kind designs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/inputs/every_kind.h"

namespace sweeps {

using Bytes = std::vector<uint8_t>;

struct Design {
    std::string name;
    Bytes bytes;
};

inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The real design files beside the project, in name order; empty when the folder is absent.
inline std::vector<Design> sampleDesigns()
{
    std::vector<Design> designs;
    const std::filesystem::path folder = DGN_SAMPLES_DIR;
    if (!std::filesystem::is_directory(folder))
        return designs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".dgn")
            designs.push_back({entry.path().filename().string(), readFile(entry.path())});
    std::sort(designs.begin(), designs.end(),
              [](const Design& a, const Design& b) { return a.name < b.name; });
    return designs;
}

inline std::vector<Design> everyKindDesigns()
{
    std::vector<Design> designs;
    for (auto& [name, bytes] : everykind::allKindsDesigns())
        designs.push_back({name, std::move(bytes)});
    return designs;
}

#define SKIP_WITHOUT_SAMPLES(designs)                                                           \
    if ((designs).empty())                                                                     \
    GTEST_SKIP() << "no sample designs in " DGN_SAMPLES_DIR

}  // namespace sweeps
