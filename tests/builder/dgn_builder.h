// Builds DGN version 7 design files byte by byte, for tests, benchmarks and the bundled example.
//
//     dgnbuild::Builder file;                         // 2D; Builder(dgnbuild::Dimension::Three)
//     file.signature()
//         .line({0, 0}, {1000, 500}, {.symbology = {.colour = 3}})
//         .text({.justification = 7, .origin = {10, 20}, .characters = "A1"})
//         .endOfDesign();
//     file.write("plan.dgn");                          // or file.bytes()
//
// Encodings: 16-bit words little-endian; 32-bit integers as two such words, high word first;
// reals as VAX D-floats. Every element method computes the words to follow from what it
// writes; Header can override the fields a malformed element needs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dgnbuild {

using Bytes = std::vector<uint8_t>;

// Encodings of single values.
std::array<uint8_t, 2> wordBytes(uint16_t value);
std::array<uint8_t, 4> int32Bytes(int32_t value);  // high word first
// A VAX D-float of `value`, exact: its 55 fraction bits hold a double's 52. Throws
// std::invalid_argument outside its range.
std::array<uint8_t, 8> dfloatBytes(double value);
// An angle in degrees as the format's 1/360000 degree units, rounded to the nearest unit.
int32_t angleUnits(double degrees);

enum class Dimension { Two, Three };

struct Symbology {
    int style = 0;   // 0..7
    int weight = 0;  // 0..31
    int colour = 0;  // 0..255
    uint16_t word() const;
};

// The common element header. Defaults give a plain element on level 1.
struct Header {
    int level = 1;
    bool deleted = false;
    bool complex = false;  // bit 7 of the first word: a part of a complex element or definition
    uint16_t graphicGroup = 0;
    uint16_t properties = 0;
    Symbology symbology{};
    std::array<int32_t, 6> range{};
    // Attribute linkage appended after the core: sets properties bit 11 and makes the
    // attribute index give the core length. Must be a whole number of words.
    Bytes linkage{};
    std::optional<int16_t> attributeIndex{};   // replaces the computed index (sets bit 11)
    std::optional<uint16_t> wordsToFollow{};   // replaces the computed count
};

struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;  // written in 3D only
};

struct RealPoint {
    double x = 0;
    double y = 0;
    double z = 0;  // written in 3D only
};

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
// A colour table indexed by colour. The file stores colour 255 first (bytes 38-40), which is
// also the design's background, then colours 0 to 254 from byte 41.
using ColourTriplets = std::array<Rgb, 256>;
inline constexpr int kBackgroundColour = 255;

// A shape-fill attribute linkage (user linkage type 0x0041) filling in `colour`, for
// `Header::linkage`: 16 bytes, the fill colour index at its byte 8.
Bytes shapeFill(int colour);

struct Ellipse {
    double primary = 0;
    double secondary = 0;
    int32_t rotation = 0;                   // 2D, 1/360000 degree
    std::array<int32_t, 4> orientation{};   // 3D
    RealPoint centre{};
};

struct Arc {
    int32_t start = 0;  // 1/360000 degree
    int32_t sweep = 0;  // written as sign and magnitude, the top bit the sign
    double primary = 0;
    double secondary = 0;
    int32_t rotation = 0;
    std::array<int32_t, 4> orientation{};
    RealPoint centre{};
};

struct Text {
    uint8_t font = 0;
    uint8_t justification = 0;
    int32_t lengthMultiplier = 0;
    int32_t heightMultiplier = 0;
    int32_t rotation = 0;                   // 2D, 1/360000 degree
    std::array<int32_t, 4> orientation{};   // 3D
    IntPoint origin{};
    std::string characters{};                 // at most 255 bytes, any values
    std::optional<uint8_t> count{};           // replaces characters.size() in the count byte
};

// A shared-cell definition (type 34) or placement (type 35). `matrix` maps the group's points
// to the design's, row by row (2 x 2 of it in 2D): design = origin + matrix x point.
struct SharedCell {
    std::string name{};                     // at most 16 bytes
    std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    IntPoint origin{};                      // a placement's
    std::array<int32_t, 6> range{};         // the group's box, x y z low then high (2D: x y)
    uint32_t number = 0;
};

// Element types the builder names.
enum ElementType : int {
    kColourTable = 5,
    kLine = 3,
    kLineString = 4,
    kShape = 6,
    kSignature = 9,
    kCurve = 11,
    kComplexChain = 12,
    kComplexShape = 14,
    kEllipse = 15,
    kArc = 16,
    kText = 17,
    kBsplinePoles = 21,
    kSharedCellDefinition = 34,
    kSharedCell = 35,
};

class Builder {
public:
    explicit Builder(Dimension dimension = Dimension::Two) : dimension_(dimension) {}

    // Elements after this use the given layout (a file may mix them).
    Builder& use(Dimension dimension);
    Dimension dimension() const { return dimension_; }

    // The design file's first element: type 9 on level 8 (2D word 0x0908, 3D 0x09C8), with
    // `bodyBytes` zero bytes after the header words.
    Builder& signature(size_t bodyBytes = 0);

    Builder& colourTable(const ColourTriplets& triplets, Header header = {});
    Builder& line(IntPoint start, IntPoint end, Header header = {});
    // Types 4, 6, 11 and 21: a vertex count, then the vertices.
    Builder& vertices(int type, const std::vector<IntPoint>& points, Header header = {});
    Builder& lineString(const std::vector<IntPoint>& points, Header header = {});
    Builder& shape(const std::vector<IntPoint>& points, Header header = {});
    Builder& curve(const std::vector<IntPoint>& points, Header header = {});
    Builder& bsplinePoles(const std::vector<IntPoint>& points, Header header = {});
    Builder& ellipse(const Ellipse& ellipse, Header header = {});
    Builder& arc(const Arc& arc, Header header = {});
    // An odd character count gets one pad byte, so the element stays whole words.
    Builder& text(const Text& text, Header header = {});
    // A shared-cell definition, then its elements: those of `elements` (their signature and end
    // marker left out by not writing them), each marked complex. The definition's word count
    // covers them all unless `words` replaces it.
    Builder& sharedCellDefinition(const SharedCell& cell, const Builder& elements,
                                  std::optional<uint16_t> words = {}, Header header = {});
    Builder& sharedCell(const SharedCell& cell, Header header = {});
    // A complex chain (type 12) or complex shape (type 14) header, then its components: the
    // elements of `components`, each marked complex. The header's word count (from its byte
    // 38 on) covers them all unless `words` replaces it; a shape-fill linkage goes in `header`.
    Builder& complexChain(const Builder& components, std::optional<uint16_t> words = {},
                          Header header = {});
    Builder& complexShape(const Builder& components, std::optional<uint16_t> words = {},
                          Header header = {});

    // Any element: the 36-byte header, then `body` (padded to whole words), then the linkage.
    Builder& element(int type, const Bytes& body, Header header = {});
    // An element of only its two header words, with 0 words to follow.
    Builder& zeroWords(int type, int level = 1, bool deleted = false);
    // The end-of-design marker: one word whose type bits are all set.
    Builder& endOfDesign(uint16_t marker = 0xFFFF);
    Builder& words(const std::vector<uint16_t>& words);
    Builder& raw(const Bytes& bytes);

    const Bytes& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }
    // Offset of the first byte of the most recent element.
    size_t lastElementOffset() const { return lastElement_; }
    // Makes the element at `offset` the most recent one again (a header after its parts).
    void markLastElement(size_t offset) { lastElement_ = offset; }
    void write(const std::filesystem::path& path) const;

private:
    Dimension dimension_;
    Bytes bytes_;
    size_t lastElement_ = 0;
};

// Appends encodings to a body under construction.
class Body {
public:
    Body& u8(uint8_t value);
    Body& word(uint16_t value);
    Body& int32(int32_t value);
    Body& dfloat(double value);
    Body& point(const IntPoint& point, Dimension dimension);
    Body& point(const RealPoint& point, Dimension dimension);
    Body& bytes(const Bytes& bytes);
    Body& zeros(size_t count);
    const Bytes& data() const { return data_; }

private:
    Bytes data_;
};

}  // namespace dgnbuild
