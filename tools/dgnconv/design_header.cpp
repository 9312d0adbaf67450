/*
 * Reads the start of a design file to tell whether it is a DGN version 7 design, whether it is 3D
 * and what its working units are, and puts these into words. A file that does not begin with the
 * expected element gives no header at all; one whose first element is too short gives a header
 * without units.
 */
#include "tools/dgnconv/design_header.h"

#include <array>
#include <fstream>

namespace dgnconv {

namespace {

constexpr std::size_t kUnitsAt = 1112;

// The 16-bit halves come high half first, each with its low byte first: 00 00 E8 03 is 0x000003E8,
// or 1000. Widening before the shift keeps a high byte out of the sign bit of an int.
uint32_t middleEndian(const unsigned char* bytes)
{
    return uint32_t{bytes[1]} << 24 | uint32_t{bytes[0]} << 16 | uint32_t{bytes[3]} << 8 |
           uint32_t{bytes[2]};
}

// Keeps only visible ASCII, so padding by spaces or zeros disappears and a blank name comes out
// empty, for which unitsText uses a general word.
std::string unitName(const unsigned char* bytes)
{
    std::string name;
    for (int i = 0; i < 2; ++i)
        if (bytes[i] > ' ' && bytes[i] < 0x7F)
            name += static_cast<char>(bytes[i]);
    return name;
}

std::string named(const std::string& name, const char* fallback)
{
    return name.empty() ? fallback : name;
}

}  // namespace

std::optional<DesignHeader> readDesignHeader(const std::filesystem::path& file)
{
    std::array<unsigned char, kUnitsAt + 12> bytes{};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    // A file that cannot be opened reads 0 bytes and ends here too. The top bit of the second byte
    // is masked off before the type is compared.
    if (in.gcount() < 4 || (bytes[1] & 0x7F) != 9)
        return std::nullopt;
    DesignHeader header;
    header.threeD = (bytes[0] & 0x40) != 0;
    // The header element's own length: the words to follow, after the first two words.
    const std::size_t length = 4 + 2 * std::size_t(bytes[2] | bytes[3] << 8);
    // The units count only if they were read whole and lie inside the element. A length word of
    // 766 gives 4 + 2 * 766 = 1536 bytes, enough for the 1124 needed.
    if (in.gcount() == static_cast<std::streamsize>(bytes.size()) && length >= bytes.size()) {
        DesignUnits units;
        units.subPerMaster = middleEndian(&bytes[kUnitsAt]);
        units.designPerSub = middleEndian(&bytes[kUnitsAt + 4]);
        units.masterName = unitName(&bytes[kUnitsAt + 8]);
        units.subName = unitName(&bytes[kUnitsAt + 10]);
        header.units = units;
    }
    return header;
}

std::string formatName(const DesignHeader& header)
{
    return header.threeD ? "DGN version 7, 3D" : "DGN version 7, 2D";
}

std::string unitsText(const DesignUnits& units)
{
    const std::string master = named(units.masterName, "master unit");
    const std::string sub = named(units.subName, "sub unit");
    return "1 " + master + " = " + std::to_string(units.subPerMaster) + " " + sub + ", 1 " + sub +
           " = " + std::to_string(units.designPerSub) + " design units";
}

}  // namespace dgnconv
