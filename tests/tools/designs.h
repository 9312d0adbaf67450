// Small design files for the end-to-end tests, made with the builder.
#pragma once

#include <filesystem>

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

// The start of an OLE compound document, as a DGN version 8 file begins.
inline dgnbuild::Bytes version8()
{
    dgnbuild::Bytes bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    bytes.resize(512, 0);
    return bytes;
}

inline std::filesystem::path sample(const char* name)
{
    return std::filesystem::path(DGN_SAMPLES_DIR) / name;
}

}  // namespace designs

// Skips a test that needs the real sample files when they are not beside the project.
#define REQUIRE_SAMPLES()                                                                  \
    do {                                                                                   \
        if (!std::filesystem::is_directory(DGN_SAMPLES_DIR))                               \
            GTEST_SKIP() << "the sample design files are not at " << DGN_SAMPLES_DIR;      \
    } while (false)
