// What a design file's header says of the design itself: 2D or 3D, its units and its global
// origin. The first element of a DGN version 7 file is its type 9 header: its first byte says
// 3D by bit 6 (C8 09 for 3D, 08 09 for 2D); at byte 1112 it holds the sub units per master
// unit and the units of resolution (design units) per sub unit, each 32 bits as two
// little-endian words, high word first, followed by the two-letter names of the master and
// the sub unit; at byte 1240 the global origin, x, y and (3D) z in design units, each a VAX
// D-float. Each is read when the element is long enough to hold it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/dgnconv/base/failure.h"

namespace dgnconv {

struct DesignUnits {
    uint32_t subPerMaster = 0;
    uint32_t designPerSub = 0;  // units of resolution per sub unit
    std::string masterName;     // as the header spells it, blanks and NULs dropped
    std::string subName;
};

struct DesignHeader {
    bool threeD = false;
    std::optional<DesignUnits> units;  // none when the header is too short to hold them
    // The global origin in design units (z is 0 in 2D); none when the header is too short.
    std::optional<std::array<double, 3>> origin;
};

// The header of `file`, or nothing when the file does not begin with a header element.
std::optional<DesignHeader> readDesignHeader(const std::filesystem::path& file);
// The same from a file held open (read from its start; its position stays where it was).
std::optional<DesignHeader> readDesignHeader(const HeldFile& file);
// The same from the file's first bytes.
std::optional<DesignHeader> parseDesignHeader(const unsigned char* bytes, std::size_t size);

// "DGN version 7, 2D" or "DGN version 7, 3D".
std::string formatName(const DesignHeader& header);

// "1 M = 1000 MM, 1 MM = 80 design units".
std::string unitsText(const DesignUnits& units);

}  // namespace dgnconv
