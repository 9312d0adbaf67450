// Designs that hold every element kind the module reads, in 2D and in 3D, with and without
// attribute linkage: seeds for the fuzzers and inputs for the sweep tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/builder/dgn_builder.h"

namespace everykind {

using dgnbuild::Builder;
using dgnbuild::Bytes;
using dgnbuild::Dimension;
using dgnbuild::Header;
using dgnbuild::IntPoint;

// A user linkage of four words after an element's core.
inline const Bytes kLinkage = {0x07, 0x10, 0xD0, 0xAF, 0x01, 0x00, 0x02, 0x00};

inline dgnbuild::ColourTriplets rainbow()
{
    dgnbuild::ColourTriplets colours{};
    // Red equals the index, so no two entries are alike. The third channel wraps at 256: entry 37
    // gives 259, stored as 3, beside 37 and 218.
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                      static_cast<uint8_t>(i * 7)};
    return colours;
}

inline Header styled(bool linked, int colour, uint16_t properties = 0)
{
    Header header;
    // The remainders hold the first number to 0..7 and the second to 0..31 while the colour goes
    // in whole: colour 9 gives {1, 9, 9}.
    header.symbology = {colour % 8, colour % 32, colour};
    header.properties = properties;
    if (linked)
        header.linkage = kLinkage;
    return header;
}

// The first point is repeated at the end, which closes the outline.
inline const std::vector<IntPoint> kSquare = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
inline const std::vector<IntPoint> kZigzag = {
    {-500, 0, 10}, {0, 700, 20}, {500, -300, 30}, {900, 400, -40}};
// A curve is drawn through its vertices but the first two and the last two.
inline const std::vector<IntPoint> kCurve = {{-900, 300, 0},  {-500, 0, 10},  {0, 700, 20},
                                             {500, -300, 30}, {900, 400, -40}, {1300, 0, -50},
                                             {1600, 200, -60}};

// One element kind, written in the builder's current dimension.
struct Kind {
    const char* name;
    // A plain function pointer: the lambdas below convert to it only because they capture nothing,
    // so whatever an entry needs must come from the builder, the header or the constants above.
    void (*write)(Builder&, const Header&);
};

// Each entry writes all it depends on, cell definitions included, because single() uses it alone.
// allKinds() puts them all in one design, so cell names must differ between entries, and it
// colours them by position, so an entry inserted here shifts the colours after it.
inline const Kind kKinds[] = {
    {"line", [](Builder& b, const Header& h) { b.line({-100, -200, 5}, {3000, 1500, -5}, h); }},
    {"line-string", [](Builder& b, const Header& h) { b.lineString(kZigzag, h); }},
    {"shape", [](Builder& b, const Header& h) { b.shape(kSquare, h); }},
    {"hollow-shape",
     [](Builder& b, const Header& h) {
         // The header is shared and const, so the bit is added to a copy; or-ing it in keeps the
         // caller's other properties.
         Header hollow = h;
         hollow.properties |= 0x8000;
         b.shape(kSquare, hollow);
     }},
    {"filled-shape",
     [](Builder& b, const Header& h) {
         Header filled = h;
         const Bytes fill = dgnbuild::shapeFill(5);
         // The fill is appended rather than assigned, so a linked design carries the user linkage
         // first and the fill after it, and an unlinked one the fill alone.
         filled.linkage.insert(filled.linkage.end(), fill.begin(), fill.end());
         b.shape(kSquare, filled);
     }},
    {"curve", [](Builder& b, const Header& h) { b.curve(kCurve, h); }},
    {"bspline-poles", [](Builder& b, const Header& h) { b.bsplinePoles(kZigzag, h); }},
    {"ellipse",
     [](Builder& b, const Header& h) {
         b.ellipse({.primary = 400, .secondary = 250, .rotation = dgnbuild::angleUnits(30),
                    .centre = {500, 500, 50}},
                   h);
     }},
    {"arc",
     [](Builder& b, const Header& h) {
         // A negative sweep with unequal axes: from 45 degrees back through 270, ending at -225,
         // the same direction as 135.
         b.arc({.start = dgnbuild::angleUnits(45), .sweep = dgnbuild::angleUnits(-270),
                .primary = 300, .secondary = 200, .centre = {100, 100, 10}},
               h);
     }},
    {"text",
     [](Builder& b, const Header& h) {
         b.text({.justification = 7, .lengthMultiplier = 500, .heightMultiplier = 600,
                 .rotation = dgnbuild::angleUnits(15), .origin = {200, 300, 40},
                 .characters = "Site"},
                h);
     }},
    {"text-odd",
     [](Builder& b, const Header& h) {
         // Three characters, where the entry above has four: an odd count needs a pad byte to fill
         // its last word.
         b.text({.justification = 14, .lengthMultiplier = 300, .heightMultiplier = 300,
                 .origin = {-50, 60, 0}, .characters = "odd"},
                h);
     }},
    {"shared-cell",
     [](Builder& b, const Header& h) {
         // The parts take the dimension of the outer builder, since their bytes are placed inside
         // its design.
         Builder parts(b.dimension());
         parts.line({0, 0, 0}, {100, 50, 0}, h);
         b.sharedCellDefinition({.name = "MARK"}, parts, {}, h);
         // A quarter turn at twice the size. Read by rows, the line's end (100, 50) becomes (-100,
         // 200), and the origin moves it to (200, 600).
         b.sharedCell({.name = "MARK", .matrix = {0, -2, 0, 2, 0, 0, 0, 0, 2}, .origin = {300, 400, 5}},
                      h);
     }},
    {"complex-chain",
     [](Builder& b, const Header& h) {
         Builder parts(b.dimension());
         // The components do not meet: the line ends at (0, 0) and the zigzag starts at (-500, 0),
         // so the chain has a jump in it.
         parts.line({-300, -300, 0}, {0, 0, 0}, h).lineString(kZigzag, h).curve(kCurve, h);
         b.complexChain(parts, {}, h);
     }},
    {"filled-complex-shape",
     [](Builder& b, const Header& h) {
         Builder parts(b.dimension());
         // These do meet: the line string ends at (800, 400), where the half circle about (400,
         // 400) starts; that ends at (0, 400), and the last line returns to (0, 0).
         parts.lineString({{0, 0}, {800, 0}, {800, 400}}, h)
             .arc({.start = 0, .sweep = dgnbuild::angleUnits(180), .primary = 400, .secondary = 400,
                   .centre = {400, 400, 0}},
                  h)
             .line({0, 400}, {0, 0}, h);
         Header filled = h;
         const Bytes fill = dgnbuild::shapeFill(6);
         filled.linkage.insert(filled.linkage.end(), fill.begin(), fill.end());
         b.complexShape(parts, {}, filled);
     }},
    {"complex-shape-cell",
     [](Builder& b, const Header& h) {
         // Two levels of nesting: a complex shape with its own components, held in turn by a cell
         // definition.
         Builder shape(b.dimension());
         shape.lineString({{0, 0}, {100, 0}, {100, 100}}, h).lineString({{100, 100}, {0, 100}, {0, 0}}, h);
         Builder parts(b.dimension());
         parts.complexShape(shape, {}, h);
         b.sharedCellDefinition({.name = "BOX"}, parts, {}, h);
         b.sharedCell({.name = "BOX", .origin = {-700, 900, 0}}, h);
     }},
    {"colour-table", [](Builder& b, const Header& h) { b.colourTable(rainbow(), h); }},
};

inline std::string suffix(Dimension dimension, bool linked)
{
    return std::string(dimension == Dimension::Two ? "2d" : "3d") + (linked ? "-linked" : "");
}

// A design of one element of the kind, ended by the marker.
inline Bytes single(const Kind& kind, Dimension dimension, bool linked)
{
    Builder design(dimension);
    design.signature();
    // The signature must come before the element and the marker after it.
    kind.write(design, styled(linked, 1));
    design.endOfDesign();
    return design.bytes();
}

// A design of every kind in turn, each in a colour of its own, ended by the marker.
inline Bytes allKinds(Dimension dimension, bool linked)
{
    Builder design(dimension);
    design.signature();
    // Counts from 1, so the sixteen kinds take colours 1 to 16.
    int colour = 1;
    for (const Kind& kind : kKinds)
        kind.write(design, styled(linked, colour++));
    design.endOfDesign();
    return design.bytes();
}

// The four every-kind designs, named "all-kinds-2d", "all-kinds-3d-linked" and so on.
inline std::vector<std::pair<std::string, Bytes>> allKindsDesigns()
{
    std::vector<std::pair<std::string, Bytes>> designs;
    for (Dimension dimension : {Dimension::Two, Dimension::Three})
        for (bool linked : {false, true})
            designs.emplace_back("all-kinds-" + suffix(dimension, linked),
                                 allKinds(dimension, linked));
    return designs;
}

}  // namespace everykind
