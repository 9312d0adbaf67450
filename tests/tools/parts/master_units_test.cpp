// The design header's units and global origin, and coordinates turned into master units.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "format/d_float.h"
#include "tests/builder/dgn_builder.h"
#include "tools/dgnconv/design/design_header.h"
#include "tools/dgnconv/design/master_units.h"

using namespace dgnconv;

namespace {

using Bytes = dgnbuild::Bytes;

// The D-float bytes of samp27's global origin, -2137483648, as the file holds them.
constexpr std::array<unsigned char, 8> kSheetOrigin{0xfe, 0xcf, 0xd3, 0xce, 0, 0, 0, 0};

// A header element of `body` bytes with units at 1112 and the origin at 1240 written in.
Bytes headerWith(dgnbuild::Dimension dimension, std::size_t body, uint32_t subPerMaster,
                 uint32_t designPerSub, const char* names, const std::array<double, 3>& origin)
{
    dgnbuild::Builder file;
    file.use(dimension).signature(body).endOfDesign();
    Bytes bytes = file.bytes();
    const auto put32 = [&](std::size_t at, uint32_t value) {
        const auto word = dgnbuild::int32Bytes(static_cast<int32_t>(value));
        std::copy(word.begin(), word.end(), bytes.begin() + at);
    };
    if (bytes.size() >= 1124) {
        put32(1112, subPerMaster);
        put32(1116, designPerSub);
        std::memcpy(&bytes[1120], names, 4);
    }
    for (std::size_t axis = 0; axis < 3 && bytes.size() >= 1248 + 8 * axis; ++axis) {
        const auto value = dgnbuild::dfloatBytes(origin[axis]);
        std::copy(value.begin(), value.end(), bytes.begin() + 1240 + 8 * axis);
    }
    return bytes;
}

}  // namespace

// The header's numbers are read by the module's own D-float decoder: the global origin that
// dgnconv gives is the one the module's elements are measured from, bit for bit, the low words
// and an exponent of 0 with a fraction (a "dirty zero") included.
TEST(DesignHeader, TheOriginReadsAsTheModuleReadsItsNumbers)
{
    const struct {
        std::array<unsigned char, 8> bytes;
        double value;
    } cases[] = {
        {kSheetOrigin, -2137483648.0},
        {{0x80, 0x40, 0, 0, 0, 0, 0, 0}, 1.0},
        {{0x80, 0x40, 0, 0, 0, 0, 0x08, 0x00}, 1.0 + std::ldexp(1.0, -52)},  // the low words count
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0, 0x80, 0, 0, 0, 0, 0, 0}, 0.0},  // "negative zero"
        {{0, 0, 0x12, 0x34, 0, 0, 0, 0}, std::ldexp(1.0 + std::ldexp(double(0x3412), -23), -129)},
    };
    for (const auto& c : cases) {
        Bytes bytes = headerWith(dgnbuild::Dimension::Two, 1500, 1000, 80, "M\0MM", {});
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + 1240);
        const auto header = parseDesignHeader(bytes.data(), bytes.size());
        ASSERT_TRUE(header && header->origin);
        EXPECT_EQ((*header->origin)[0], c.value) << std::hexfloat << c.value;
        EXPECT_EQ((*header->origin)[0], dgnVaxToDouble(c.bytes.data()));
    }
    for (double value : {0.5, -3.25, 1000.5, -249879416.0, 6e6, 1.0 / 1024}) {
        const auto header = parseDesignHeader(headerWith(dgnbuild::Dimension::Two, 1500, 1000, 80, "M\0MM",
                                                         {value, 0, 0}).data(), 1500 + 4);
        ASSERT_TRUE(header && header->origin);
        EXPECT_EQ((*header->origin)[0], value);
    }
}

TEST(DesignHeader, UnitsAndOriginAreReadWhenTheHeaderHoldsThem)
{
    using dgnbuild::Dimension;
    const std::array<double, 3> origin{-500, 1000.5, 250};
    const struct {
        const char* what;
        Dimension dimension;
        std::size_t body;
        bool units;
        bool hasOrigin;
        std::array<double, 3> origin;
    } cases[] = {
        {"2D: x and y, no z", Dimension::Two, 1500, true, true, {-500, 1000.5, 0}},
        {"3D: x, y and z", Dimension::Three, 1500, true, true, origin},
        {"units but too short for the origin", Dimension::Two, 1100, true, false, {}},
        {"too short for the units", Dimension::Two, 1000, false, false, {}},
    };
    for (const auto& c : cases) {
        const Bytes bytes = headerWith(c.dimension, c.body, 1000, 80, "M\0MM", origin);
        const auto header = parseDesignHeader(bytes.data(), bytes.size());
        ASSERT_TRUE(header) << c.what;
        EXPECT_EQ(header->threeD, c.dimension == Dimension::Three) << c.what;
        ASSERT_EQ(header->units.has_value(), c.units) << c.what;
        if (c.units) {
            EXPECT_EQ(header->units->subPerMaster, 1000u) << c.what;
            EXPECT_EQ(header->units->designPerSub, 80u) << c.what;
            EXPECT_EQ(header->units->masterName, "M") << c.what;
            EXPECT_EQ(header->units->subName, "MM") << c.what;
        }
        ASSERT_EQ(header->origin.has_value(), c.hasOrigin) << c.what;
        if (c.hasOrigin)
            EXPECT_EQ(*header->origin, c.origin) << c.what;
    }
    // The file may end before its header says it does: only what was read counts.
    const Bytes whole = headerWith(Dimension::Two, 1500, 1000, 80, "M\0MM", origin);
    const auto cut = parseDesignHeader(whole.data(), 1200);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->units);
    EXPECT_FALSE(cut->origin);
    const unsigned char line[4] = {0x01, 0x03, 0, 0};
    EXPECT_FALSE(parseDesignHeader(line, sizeof line)) << "not a header element";
}

TEST(CoordinateFrame, MasterUnitsTakeTheOriginOffAndDivideOnce)
{
    // samp27: 10 sub units per master unit, 100 design units per sub unit, origin
    // (-2137483648, -2137483648). GDAL reads its first line as (10002.625 10015.01 ...).
    DesignHeader sheet;
    sheet.units = DesignUnits{10, 100, "'", ""};
    sheet.origin = std::array<double, 3>{-2137483648.0, -2137483648.0, 0};
    const CoordinateFrame frame = CoordinateFrame::of(sheet, Units::master);
    EXPECT_EQ(frame.units(), Units::master);
    EXPECT_EQ(frame.designPerUnit(), 1000);
    EXPECT_EQ(frame.label(), "master units (')");
    const Point3 point = frame.point({-2127481023, -2127468638, 0});
    EXPECT_EQ(point.x, 10002.625);
    EXPECT_EQ(point.y, 10015.01);
    // A window given in master units is the stored box it names.
    const std::array<double, 4> window{10000.176, 9999.944, 10026.732, 10015.711};
    const auto stored = frame.boxToDesign(window);
    EXPECT_EQ(stored, (std::array<double, 4>{-2127483472, -2127483704, -2127456916, -2127467937}));
    EXPECT_EQ(frame.x(stored[0]), window[0]);
    EXPECT_EQ(frame.y(stored[3]), window[3]);
    // samp27's origin has x equal to y: an origin whose x and y differ shows each taken off
    // its own coordinate, for positions and windows alike.
    const CoordinateFrame apart(1000, {-500000, 2000000, 0}, "m");
    EXPECT_EQ(apart.boxToDesign({1, 2, 3, 4}), (std::array<double, 4>{-499000, 2002000, -497000, 2004000}));
    const Point3 placed = apart.point({-499000, 2002000, 0});
    EXPECT_EQ(placed.x, 1);
    EXPECT_EQ(placed.y, 2);

    // Lengths are divided, angles and pens kept; z takes the origin's z off.
    const CoordinateFrame solid(80000, {0, 0, 8000}, "M");
    DrawingObject arc;
    arc.kind = ObjectKind::arc;
    arc.centre = {80000, -40000, 16000};
    arc.radius = 40000;
    arc.start = 30;
    arc.sweep = 90;
    arc.pen.width = 3;
    const DrawingObject shown = solid.object(arc);
    EXPECT_EQ(shown.centre.x, 1);
    EXPECT_EQ(shown.centre.y, -0.5);
    EXPECT_EQ(shown.centre.z, 0.1);
    EXPECT_EQ(shown.radius, 0.5);
    EXPECT_EQ(shown.start, 30);
    EXPECT_EQ(shown.sweep, 90);
    EXPECT_EQ(shown.pen.width, 3);
}

TEST(CoordinateFrame, DesignUnitsWhenAskedOrWhenTheHeaderGivesNoUnits)
{
    DesignHeader noUnits;
    DesignHeader zero;
    zero.units = DesignUnits{0, 80, "M", "MM"};
    DesignHeader good;
    good.units = DesignUnits{1000, 80, "", ""};
    const struct {
        const char* what;
        std::optional<DesignHeader> header;
        Units wanted;
        Units got;
        const char* label;
    } cases[] = {
        {"no header", std::nullopt, Units::master, Units::design, "design units"},
        {"a header without units", noUnits, Units::master, Units::design, "design units"},
        {"zero sub units per master unit", zero, Units::master, Units::design, "design units"},
        {"asked for design units", good, Units::design, Units::design, "design units"},
        {"a nameless master unit, no origin", good, Units::master, Units::master, "master units"},
    };
    for (const auto& c : cases) {
        const CoordinateFrame frame = CoordinateFrame::of(c.header, c.wanted);
        EXPECT_EQ(frame.units(), c.got) << c.what;
        EXPECT_EQ(frame.label(), c.label) << c.what;
        const double expected = c.got == Units::design ? 123456 : 123456.0 / 80000;
        EXPECT_EQ(frame.x(123456), expected) << c.what;
    }
}
