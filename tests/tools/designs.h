// Small design files for the end-to-end tests, made with the builder.
#pragma once

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "tests/builder/dgn_builder.h"
#include "tests/builder/site_plan.h"

namespace designs {

inline constexpr dgnbuild::Rgb kRed{255, 0, 0};
inline constexpr dgnbuild::Rgb kBlue{0, 0, 255};
inline constexpr dgnbuild::Rgb kGreen{0, 255, 0};

// A 1000 x 500 design of three filled rectangles: red over blue on the left half, green on
// the right half. Fitted into 200 x 200 it is a 200 x 100 picture.
inline dgnbuild::Bytes blocks()
{
    dgnbuild::ColourTriplets colours{};
    colours[1] = kRed;
    colours[2] = kBlue;
    colours[3] = kGreen;
    dgnbuild::Builder file;
    file.signature().colourTable(colours);
    auto filled = [](int colour) {
        dgnbuild::Header header;
        header.symbology.colour = colour;
        header.linkage = dgnbuild::shapeFill(colour);
        return header;
    };
    file.shape({{0, 250}, {500, 250}, {500, 500}, {0, 500}, {0, 250}}, filled(1));
    file.shape({{0, 0}, {500, 0}, {500, 250}, {0, 250}, {0, 0}}, filled(2));
    file.shape({{500, 0}, {1000, 0}, {1000, 500}, {500, 500}, {500, 0}}, filled(3));
    file.endOfDesign();
    return file.bytes();
}

// The first half of the bundled site plan: a design cut off inside its elements.
inline dgnbuild::Bytes cutOff()
{
    dgnbuild::Bytes bytes = dgnbuild::sitePlan();
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// What dgnconv says of cutOff(): where the element that the cut runs through begins and how
// long it is (the site plan's elements, from its first, are whole up to that one).
inline std::string cutOffCause()
{
    const dgnbuild::Bytes bytes = cutOff();
    std::size_t at = 0, length = 0;
    for (;; at += length) {
        length = (bytes[at + 2] | bytes[at + 3] << 8) * 2 + 4;
        if (at + length > bytes.size())
            break;
    }
    return "damaged at byte " + std::to_string(at) + ": an element of " + std::to_string(length) +
           " bytes begins there, but the file ends at byte " + std::to_string(bytes.size());
}

// The site plan's objects before cutOff()'s cut: a shape, a line string and a line.
inline constexpr int kCutOffObjects = 3;

// What dgnconv says of cutOff() on its line: partial, where the cut is and what was drawn
// before it.
inline std::string cutOffPartial()
{
    const std::string cause = cutOffCause();
    const std::size_t colon = cause.find(": ");
    return "partial: " + cause.substr(0, colon) + ": drew " + std::to_string(kCutOffObjects) +
           " objects before it (" + cause.substr(colon + 2) + ")";
}

// A design cut inside its first element, before anything of it is read: it fails.
inline dgnbuild::Bytes cutAtItsStart()
{
    dgnbuild::Bytes bytes = dgnbuild::sitePlan();
    bytes.resize(100);
    return bytes;
}

// The start of an OLE compound document, as a DGN version 8 file begins.
inline dgnbuild::Bytes version8()
{
    dgnbuild::Bytes bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    bytes.resize(512, 0);
    return bytes;
}

// A small design that takes long to paint: `count` line strings of 101 vertices, each
// crossing itself from one side of the design to the other, at the widest pen. A thousand
// take about 20 seconds at 1024 x 1024, and four times that at 2048 x 2048.
inline dgnbuild::Bytes slow(int count = 1000)
{
    dgnbuild::Builder file;
    file.signature();
    for (int star = 0; star < count; ++star) {
        std::vector<dgnbuild::IntPoint> points;
        for (int i = 0; i < 101; ++i) {
            const double angle = (i * 47 % 101) * 2 * std::numbers::pi / 101 + star;
            points.push_back({static_cast<int32_t>(50000 + 50000 * std::cos(angle)),
                              static_cast<int32_t>(50000 + 50000 * std::sin(angle))});
        }
        dgnbuild::Header header;
        header.symbology.weight = 31;
        header.symbology.colour = star % 7 + 1;
        file.lineString(points, header);
    }
    file.endOfDesign();
    return file.bytes();
}

inline std::filesystem::path sample(const char* name)
{
    return std::filesystem::path(DGN_SAMPLES_DIR) / name;
}

// The larger real designs, named one by one.
inline std::filesystem::path real(const char* name)
{
    return std::filesystem::path(DGN_DESIGNS_DIR) / name;
}

}  // namespace designs

// Skips a test that needs the real sample files when they are not beside the project.
#define REQUIRE_SAMPLES()                                                                  \
    do {                                                                                   \
        if (!std::filesystem::is_directory(DGN_SAMPLES_DIR))                               \
            GTEST_SKIP() << "the sample design files are not at " << DGN_SAMPLES_DIR;      \
    } while (false)

// Skips a test that needs the larger real designs when they are not beside the project.
#define REQUIRE_DESIGNS()                                                                  \
    do {                                                                                   \
        if (!std::filesystem::is_directory(DGN_DESIGNS_DIR))                               \
            GTEST_SKIP() << "the real designs are not at " << DGN_DESIGNS_DIR;             \
    } while (false)
