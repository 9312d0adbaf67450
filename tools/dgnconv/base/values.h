// The values a person types on the command line for a picture: a size, a colour, levels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace dgnconv {

struct PictureSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The largest width or height accepted on the command line.
inline constexpr int32_t kMaxSide = 100000;

// Whether the imaging kernel can hold a picture of this size: no side over 32767 and at most
// 2 GiB of 32-bit pixels (its IK_ERR_TOO_LARGE rule). `info` and `render` refuse alike.
bool pictureFits(int32_t width, int32_t height);

// "800x600" (an upper-case X too); nothing for anything else, or a side outside 1..kMaxSide.
std::optional<PictureSize> parseSize(const std::string& text);

// "XMIN,YMIN,XMAX,YMAX": four numbers, the minimum below the maximum in each direction;
// nothing otherwise.
std::optional<std::array<double, 4>> parseWindow(const std::string& text);

// A colour as the kernels take it, 0x00BBGGRR, from "#rrggbb", "rrggbb", "#rgb" or a name
// (black, white, grey or gray, red, green, blue, yellow, cyan, magenta); nothing otherwise.
std::optional<uint32_t> parseColour(const std::string& text);

// The names parseColour takes: "black, white, grey, ...".
std::string colourNames();

// A kernel colour 0x00BBGGRR as "#rrggbb".
std::string colourText(uint32_t colour);

// A set of a design's levels, 0 to 63: bit n for level n.
using LevelSet = uint64_t;
inline constexpr int kLevelCount = 64;

// "3,10-14,63": levels and ranges of levels (low-high, both included), separated by commas;
// nothing for anything else: an empty item, a level outside 0..63, a range whose low end is
// above its high end.
std::optional<LevelSet> parseLevels(const std::string& text);

// The levels of a set as "3, 10-14, 63", runs of three or more as ranges.
std::string levelsText(LevelSet levels);

}  // namespace dgnconv
