// Complex chains (type 12) and complex shapes (type 14): the header and the components its word
// count frames make one object; a count that does not frame them leaves the components drawn
// on their own; in a shared-cell definition alike.
#include <cmath>

#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using dgnbuild::Dimension;
using dgnbuild::Header;
using recording::callsNamed;

namespace {

class ComplexElements : public TranslatorTest {
protected:
    static std::vector<int32_t> kinds()
    {
        std::vector<int32_t> out;
        for (const Call* add : objects())
            out.push_back(add->arg(2));
        return out;
    }
    static std::vector<std::string> warnings()
    {
        std::vector<std::string> out;
        for (const Call* call : callsNamed("vkxAddWarning"))
            out.emplace_back(call->records.at(0).begin(), call->records.at(0).end());
        return out;
    }
};

const Header kRed{.symbology = {.colour = 3}};
const Header kGreen{.symbology = {.colour = 2}};

// Two line strings that meet: the outline goes round them once, the shared vertex once.
Builder twoHalves(Dimension dimension)
{
    Builder parts(dimension);
    parts.lineString({{0, 0, 1}, {1000, 0, 1}, {1000, 500, 1}}, kGreen)
        .lineString({{1000, 500, 1}, {0, 500, 1}, {0, 0, 1}}, kGreen);
    return parts;
}

TEST_F(ComplexElements, AShapeAndItsComponentsAreOnePolygonFilledAsItsHeaderSays)
{
    for (const Dimension dimension : {Dimension::Two, Dimension::Three}) {
        for (const bool filled : {true, false}) {
            Header header = kRed;
            if (filled)
                header.linkage = dgnbuild::shapeFill(7);
            Builder file(dimension);
            file.signature().complexShape(twoHalves(dimension), {}, header).line({5, 5}, {6, 6});
            restart();
            ASSERT_EQ(convert(file.endOfDesign()), FLT_SUCCESS);
            ASSERT_EQ(kinds(), (std::vector<int32_t>{VK_OBJECT_POLYGON, VK_OBJECT_LINE}));
            const Call* add = objects()[0];
            const auto polygon = added<PolygonDescriptor>(add);
            EXPECT_EQ(polygon.header.size, 80);
            EXPECT_EQ(polygon.pen.colour, 0x0000FFu) << "the header's colour, not its parts'";
            EXPECT_EQ(polygon.brush.style, filled ? VK_BRUSH_SOLID : VK_BRUSH_HOLLOW);
            if (filled)
                EXPECT_EQ(polygon.brush.colour, 0xFFFF00u);
            EXPECT_EQ(polygon.closed, 1);
            const double z = dimension == Dimension::Three ? 1.0 : 0.0;
            const std::vector<VectorPoint> expected = {
                {0, 0, z, 0}, {1000, 0, z, 0}, {1000, 500, z, 0}, {0, 500, z, 0}, {0, 0, z, 0}};
            ASSERT_EQ(add->points.size(), expected.size());
            EXPECT_EQ(polygon.pointCount, 5);
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(add->points[i].x, expected[i].x) << i;
                EXPECT_EQ(add->points[i].y, expected[i].y) << i;
                EXPECT_EQ(add->points[i].z, expected[i].z) << i;
            }
            EXPECT_TRUE(warnings().empty());
        }
    }
}

// A chain of a line, an arc and a curve: one polyline through them in order, the arc stroked
// along its circle, the curve through its drawn vertices.
TEST_F(ComplexElements, AChainAndItsComponentsAreOnePolyline)
{
    Builder parts;
    parts.line({-1000, 0}, {0, 0})
        .arc({.start = dgnbuild::angleUnits(180), .sweep = dgnbuild::angleUnits(-180),
              .primary = 500, .secondary = 500, .centre = {500, 0}})
        .curve({{800, -200}, {900, -100}, {1000, 0}, {1500, 300}, {2000, 0}, {2100, -100}, {2200, 0}});
    Builder file;
    file.signature().complexChain(parts, {}, kRed);
    ASSERT_EQ(convert(file.endOfDesign()), FLT_SUCCESS);
    ASSERT_EQ(kinds(), (std::vector<int32_t>{VK_OBJECT_POLYLINE}));
    const std::vector<VectorPoint>& points = objects()[0]->points;
    ASSERT_GT(points.size(), 20u);
    EXPECT_EQ(points.front().x, -1000.0);
    EXPECT_EQ(points.back().x, 2000.0);
    EXPECT_EQ(points.back().y, 0.0);
    size_t onCircle = 0, beyond = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        EXPECT_FALSE(points[i].x == points[i - 1].x && points[i].y == points[i - 1].y) << "twice: " << i;
        if (points[i].x <= 1000.0 + 1e-9 && points[i].x >= 0.0 - 1e-9 && points[i].y > 1e-9) {
            EXPECT_NEAR(std::hypot(points[i].x - 500, points[i].y), 500.0, 1e-6) << i;
            ++onCircle;
        }
        beyond += points[i].x > 1000.0;
    }
    EXPECT_GT(onCircle, 10u) << "the arc, over the top from (0, 0) to (1000, 0)";
    EXPECT_GT(beyond, 5u) << "the curve after it";
}

// Word counts that do not frame the components exactly, each followed by a line of the
// design's own: the components already kept are drawn as they are drawn on their own, and the
// run goes on. A count the design's end cuts off loses the complex element, as an element the
// file's end cuts is lost.
TEST_F(ComplexElements, BadCountsDrawThePartsOnTheirOwnOrNothingWhenCutOff)
{
    // The exact count of the two 2D halves after a 40-byte header: 1 word of the header, then
    // 31 words a half (3 vertices of 4 words, 19 words before them).
    const uint16_t exact = 1 + 2 * 31;
    const struct {
        const char* what;
        std::optional<uint16_t> words;
        bool lineInside;  // a plain line between the two halves
        bool endsInside;  // the design ends after the first half
        std::vector<int32_t> kinds;
        std::vector<std::string> warned;
    } cases[] = {
        {"exact", exact, false, false, {VK_OBJECT_POLYGON, VK_OBJECT_LINE}, {}},
        {"ends inside the second half", exact - 2, false, false,
         {VK_OBJECT_POLYLINE, VK_OBJECT_POLYLINE, VK_OBJECT_LINE}, {"complex-unframed"}},
        {"passes the halves: the line is no component", exact + 30, false, false,
         {VK_OBJECT_POLYLINE, VK_OBJECT_POLYLINE, VK_OBJECT_LINE}, {"complex-unframed"}},
        {"a line not complex between the halves", exact, true, false,
         {VK_OBJECT_POLYLINE, VK_OBJECT_LINE, VK_OBJECT_POLYLINE, VK_OBJECT_LINE}, {"complex-unframed"}},
        {"no more than the header", 1, false, false,
         {VK_OBJECT_POLYLINE, VK_OBJECT_POLYLINE, VK_OBJECT_LINE}, {}},
        {"less than the header", 0, false, false,
         {VK_OBJECT_POLYLINE, VK_OBJECT_POLYLINE, VK_OBJECT_LINE}, {}},
        {"cut off by the design's end", exact, false, true, {}, {"complex-cut-off"}},
    };
    for (const auto& c : cases) {
        Builder halves = twoHalves(Dimension::Two);
        Builder parts;
        parts.lineString({{0, 0}, {1000, 0}, {1000, 500}}, kGreen);
        Builder file;
        file.signature();
        if (c.lineInside || c.endsInside) {
            file.complexShape(parts, c.words, kRed);
            if (c.lineInside)
                file.line({7, 7}, {8, 8});
            Builder second;
            second.lineString({{1000, 500}, {0, 500}, {0, 0}}, kGreen);
            const Bytes rest = second.bytes();
            Bytes marked = rest;
            marked[0] |= 0x80;
            if (!c.endsInside)
                file.raw(marked);
        } else {
            file.complexShape(halves, c.words, kRed);
        }
        if (!c.endsInside)
            file.line({5, 5}, {6, 6});
        restart();
        ASSERT_EQ(convert(file.endOfDesign()), FLT_SUCCESS) << c.what;
        EXPECT_EQ(kinds(), c.kinds) << c.what;
        EXPECT_EQ(warnings(), c.warned) << c.what;
        for (const Call* add : objects())
            if (add->arg(2) == VK_OBJECT_POLYLINE)
                EXPECT_EQ(added<PolylineDescriptor>(add).pen.colour, 0x00FF00u) << c.what << ": its own colour";
    }
}

// A deleted component still counts in its header's words, and adds no points.
TEST_F(ComplexElements, ADeletedComponentCountsAndDrawsNothing)
{
    Builder parts;
    parts.lineString({{0, 0}, {10, 0}})
        .lineString({{10, 0}, {99, 99}}, {.deleted = true})
        .lineString({{10, 0}, {10, 10}});
    Builder file;
    file.signature().complexChain(parts);
    ASSERT_EQ(convert(file.endOfDesign()), FLT_SUCCESS);
    ASSERT_EQ(kinds(), (std::vector<int32_t>{VK_OBJECT_POLYLINE}));
    EXPECT_EQ(objects()[0]->points.size(), 3u);
}

// In a shared-cell definition a complex shape is framed within the definition's elements and
// drawn as one polygon wherever the cell is placed; a complex element whose count the
// definition's end cuts off draws nothing there.
TEST_F(ComplexElements, InASharedCellDefinitionAlike)
{
    for (const Dimension dimension : {Dimension::Two, Dimension::Three}) {
        Header filled = kRed;
        filled.linkage = dgnbuild::shapeFill(4);
        Builder parts(dimension);
        parts.complexShape(twoHalves(dimension), {}, filled).line({0, 0}, {1, 1});
        Builder cut(dimension);
        cut.complexChain(twoHalves(dimension), 200);  // more than the definition holds
        Builder file(dimension);
        file.signature()
            .sharedCellDefinition({.name = "BOX"}, parts)
            .sharedCellDefinition({.name = "CUT"}, cut)
            .sharedCell({.name = "BOX", .origin = {10000, 20000, 0}})
            .sharedCell({.name = "BOX", .matrix = {0, -1, 0, 1, 0, 0, 0, 0, 1}, .origin = {-5000, 0, 0}})
            .sharedCell({.name = "CUT"});
        restart();
        ASSERT_EQ(convert(file.endOfDesign()), FLT_SUCCESS);
        EXPECT_EQ(kinds(), (std::vector<int32_t>{VK_OBJECT_POLYGON, VK_OBJECT_LINE, VK_OBJECT_POLYGON,
                                                 VK_OBJECT_LINE}));
        const auto adds = objects();
        ASSERT_EQ(adds.size(), 4u);
        EXPECT_EQ(added<PolygonDescriptor>(adds[0]).brush.colour, 0x00FFFFu);
        ASSERT_EQ(adds[0]->points.size(), 5u);
        EXPECT_EQ(adds[0]->points[2].x, 11000.0);
        EXPECT_EQ(adds[0]->points[2].y, 20500.0);
        // Turned a quarter: (1000, 500) of the cell lies at (-5500, 1000).
        ASSERT_EQ(adds[2]->points.size(), 5u);
        EXPECT_NEAR(adds[2]->points[2].x, -5500.0, 1e-9);
        EXPECT_NEAR(adds[2]->points[2].y, 1000.0, 1e-9);
    }
}

// With a layer per level, the one object goes to its header's level; components drawn on their
// own go to their own levels.
TEST_F(ComplexElements, TheObjectIsOnItsHeadersLevel)
{
    drawing.layerRule = VK_LAYERS_BY_LEVEL;
    Builder parts;
    parts.lineString({{0, 0}, {10, 0}}, {.level = 5}).lineString({{10, 0}, {10, 10}}, {.level = 6});
    Builder file;
    file.signature()
        .complexChain(parts, {}, {.level = 12})
        .complexChain(parts, 40, {.level = 12})  // a count that ends inside its second part
        .line({0, 0}, {1, 1}, {.level = 7});
    ASSERT_EQ(convert(file.endOfDesign()), FLT_SUCCESS);
    std::vector<std::string> layers;
    for (const Call* add : callsNamed("vkAddLayer"))
        layers.emplace_back(add->recordAs<LayerDescriptor>(0).name);
    EXPECT_EQ(layers, (std::vector<std::string>{"level 12", "level 5", "level 6", "level 7"}));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{VK_OBJECT_POLYLINE, VK_OBJECT_POLYLINE, VK_OBJECT_POLYLINE,
                                             VK_OBJECT_LINE}));
}

}  // namespace
