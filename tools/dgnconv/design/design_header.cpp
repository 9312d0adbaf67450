/*
 * Decodes the leading header element of a design from raw bytes and words the result for people.
 * Both readers fetch the same fixed prefix into a zeroed buffer and pass the number of bytes
 * really obtained to parseDesignHeader, which does all the checking. A failed or short read
 * therefore needs no handling of its own: it only leaves fewer fields to fill.
 */
#include "tools/dgnconv/design/design_header.h"

#include <fstream>

#include "format/d_float.h"
#include "format/framing.h"

namespace dgnconv {

namespace {

constexpr std::size_t kUnitsAt = 1112;
constexpr std::size_t kUnitsEnd = kUnitsAt + 12;
constexpr std::size_t kOriginAt = 1240;
constexpr std::size_t kHeaderRead = kOriginAt + 24;

uint32_t middleEndian(const unsigned char* bytes)
{
    // Bytes 00 00 E8 03 give 0x000003E8, that is 1000.
    return uint32_t{bytes[1]} << 24 | uint32_t{bytes[0]} << 16 | uint32_t{bytes[3]} << 8 |
           uint32_t{bytes[2]};
}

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

std::optional<DesignHeader> parseDesignHeader(const unsigned char* bytes, std::size_t size)
{
    // The top bit of the second byte is masked off, so 09 and 89 both pass as type 9.
    if (size < DGN_FRAME_HEADER_SIZE || (bytes[1] & 0x7F) != 9)
        return std::nullopt;
    DesignHeader header;
    header.threeD = (bytes[0] & 0x40) != 0;
    // The header element's own length, from its words to follow.
    const std::size_t length = static_cast<std::size_t>(dgnElementLength(uint16_t(bytes[2] | bytes[3] << 8)));
    // Both bounds are needed: the bytes may stop before the element does, and the element may end
    // before the bytes do, where the next element's data would be taken for units or origin.
    const std::size_t held = std::min(size, length);
    if (held >= kUnitsEnd) {
        DesignUnits units;
        units.subPerMaster = middleEndian(&bytes[kUnitsAt]);
        units.designPerSub = middleEndian(&bytes[kUnitsAt + 4]);
        units.masterName = unitName(&bytes[kUnitsAt + 8]);
        units.subName = unitName(&bytes[kUnitsAt + 10]);
        header.units = units;
    }
    const std::size_t axes = header.threeD ? 3 : 2;
    // A 2D header must reach byte 1256 and a 3D one 1264; in 2D z keeps its 0.
    if (held >= kOriginAt + 8 * axes) {
        std::array<double, 3> origin{};
        for (std::size_t axis = 0; axis < axes; ++axis)
            origin[axis] = dgnVaxToDouble(&bytes[kOriginAt + 8 * axis]);
        header.origin = origin;
    }
    return header;
}

std::optional<DesignHeader> readDesignHeader(const std::filesystem::path& file)
{
    std::array<unsigned char, kHeaderRead> bytes{};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    // gcount() is 0 when the file could not be opened, so parsing then returns nothing.
    return parseDesignHeader(bytes.data(), static_cast<std::size_t>(in.gcount()));
}

std::optional<DesignHeader> readDesignHeader(const HeldFile& file)
{
    std::array<unsigned char, kHeaderRead> bytes{};
    return parseDesignHeader(bytes.data(), readHeld(file, bytes.data(), bytes.size(), 0));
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
