// Line strings, shapes, curves and B-spline pole elements into polylines and polygons.
#include <cmath>
#include <cstring>
#include <optional>

#include "elements/translators.h"
#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Body;
using dgnbuild::Builder;
using dgnbuild::Dimension;
using dgnbuild::Header;
using dgnbuild::IntPoint;
using recording::callNames;
using recording::callsNamed;
using recording::countOf;

namespace {

const std::vector<IntPoint> kTriangle = {{0, 0, 7}, {100, 0, 8}, {50, -80, 9}};
const std::vector<IntPoint> kWave = {{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}, {50, 5}, {60, 0}};
const std::vector<IntPoint> kPair = {{1, 2, 3}, {4, 5, 6}};

class VertexLists : public TranslatorTest {
protected:
    // Translates the current element as `type`; returns the vkAddObject call, if one was made.
    const Call* translate(int32_t type, int32_t expected = FLT_SUCCESS)
    {
        EXPECT_EQ(dgnAddLineString(&state, type), expected) << "type " << type;
        const auto added = objects();
        EXPECT_LE(added.size(), 1u);
        return added.empty() ? nullptr : added[0];
    }
};

TEST_F(VertexLists, CoreLengthAndCountSelectTheLayout)
{
    const struct {
        const char* name;
        Builder file;
        size_t length;
        std::optional<bool> is3d;  // none: skipped
        std::vector<IntPoint> vertices = kTriangle;
    } cases[] = {
        {"3 vertices, 29 words to follow", Builder().lineString(kTriangle), 62, false},
        {"3 vertices, 35 words to follow", Builder(Dimension::Three).lineString(kTriangle), 74, true},
        {"2 vertices in 62 bytes", Builder(Dimension::Three).lineString(kPair), 62, true, kPair},
        {"attribute linkage, 2D", Builder().lineString(kTriangle, {.linkage = Bytes(12, 0xEE)}), 74, false},
        {"attribute linkage, 3D",
         Builder(Dimension::Three).lineString(kTriangle, {.linkage = Bytes(4, 0xEE)}), 78, true},
        // Neither 38 + 8n nor 38 + 12n.
        {"3 vertices in 66 bytes", Builder().element(4, Body().word(3).zeros(28).data()), 66, std::nullopt},
    };
    for (const auto& c : cases) {
        restart();
        hold(c.file);
        ASSERT_EQ(element.size(), c.length) << c.name;
        const Call* add = translate(4);
        ASSERT_EQ(add != nullptr, c.is3d.has_value()) << c.name;
        if (!add)
            continue;
        const auto line = added<PolylineDescriptor>(add);
        ASSERT_EQ(add->points.size(), static_cast<size_t>(line.pointCount)) << c.name;
        const std::vector<IntPoint>& expected = c.vertices;
        ASSERT_EQ(add->points.size(), expected.size()) << c.name;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(add->points[i].x, expected[i].x) << c.name << " " << i;
            EXPECT_EQ(add->points[i].y, expected[i].y) << c.name << " " << i;
            const double z = *c.is3d ? expected[i].z : 0.0;
            EXPECT_EQ(add->points[i].z, z) << c.name << " " << i;
            EXPECT_FALSE(std::signbit(add->points[i].z)) << c.name << " " << i;
        }
    }
}

// Counts below 2 skip the element, whatever its length; so does a count of 32768 or more.
TEST_F(VertexLists, CountsBelowTwoAreSkipped)
{
    for (uint16_t count : {0x0001, 0x0000, 0xFFFF, 0x8000}) {
        for (size_t vertices : {0, 1, 2, 3}) {
            restart();
            hold(Builder().element(4, Body().word(count).zeros(8 * vertices).data()));
            EXPECT_EQ(translate(4), nullptr) << count << ", " << vertices;
            EXPECT_TRUE(recording::calls().empty()) << count << ", " << vertices;
        }
    }
}

// A count and an attribute index that announce vertices beyond the element: nothing read
// beyond it, nothing converted, the point buffer left alone.
TEST_F(VertexLists, VerticesBeyondTheElementAreSkipped)
{
    const struct {
        const char* name;
        Builder file;
    } cases[] = {
        {"10 vertices announced, 3 held",
         Builder().element(4, Body().word(10).zeros(24).data(), {.attributeIndex = (38 + 80 - 32) / 2})},
        {"3D core of 3 vertices, 2D vertices held",
         Builder().lineString(kTriangle, {.attributeIndex = (38 + 36 - 32) / 2})},
        {"count beyond the header",
         Builder().element(4, {}, {.attributeIndex = (38 + 16 - 32) / 2})},
    };
    for (const auto& c : cases) {
        restart();
        hold(c.file);
        const Bytes before = element;
        EXPECT_EQ(translate(4), nullptr) << c.name;
        EXPECT_TRUE(recording::calls().empty()) << c.name;
        EXPECT_EQ(element, before) << c.name;
    }
}

TEST_F(VertexLists, ShapeIsAPolygonFilledOrHollowWithTheSamePen)
{
    const std::vector<IntPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const dgnbuild::Symbology symbology{.style = 4, .weight = 9, .colour = 5};
    std::optional<VectorPen> firstPen;
    // Filled only with a shape-fill linkage, in its own colour; the hole bit plays no part.
    const struct {
        uint16_t properties;
        Bytes linkage;
        int32_t style;
        uint32_t colour;
    } cases[] = {
        {0x0000, {}, VK_BRUSH_HOLLOW, 0},
        {0x8000, {}, VK_BRUSH_HOLLOW, 0},
        {0x0000, dgnbuild::shapeFill(7), VK_BRUSH_SOLID, 0xFFFF00},
        {0x8000, dgnbuild::shapeFill(7), VK_BRUSH_SOLID, 0xFFFF00},
    };
    for (const auto& c : cases) {
        restart();
        hold(Builder().shape(square, {.properties = c.properties, .symbology = symbology,
                                      .linkage = c.linkage}));
        const Call* add = translate(6);
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->arg(2), VK_OBJECT_POLYGON);
        EXPECT_TRUE(recording::initHeaderIntact(add->records.at(0)));
        const auto polygon = added<PolygonDescriptor>(add);
        EXPECT_EQ(polygon.header.size, 80);
        EXPECT_EQ(polygon.header.type, 6);
        EXPECT_EQ(polygon.points, state.points);
        EXPECT_EQ(polygon.pointCount, 5) << "the closing vertex is kept";
        EXPECT_EQ(polygon.closed, 1);
        EXPECT_EQ(polygon.pen.style, VK_PEN_DASHDOT);
        EXPECT_EQ(polygon.pen.width, 3);
        EXPECT_EQ(polygon.pen.colour, 0xFF00FFu);
        EXPECT_EQ(polygon.brush.size, 16);
        EXPECT_EQ(polygon.brush.hatch, 0);
        EXPECT_EQ(polygon.brush.style, c.style) << c.properties << ", " << c.linkage.size();
        EXPECT_EQ(polygon.brush.colour, c.colour) << c.properties << ", " << c.linkage.size();
        if (firstPen) {
            EXPECT_EQ(std::memcmp(&*firstPen, &polygon.pen, sizeof polygon.pen), 0);
        }
        firstPen = polygon.pen;
        ASSERT_EQ(add->points.size(), 5u);
        EXPECT_EQ(add->points[2].x, 10.0);
        EXPECT_EQ(add->points[3].y, 10.0);
    }
}

// Line strings and pole elements with the same vertices give the same descriptor.
TEST_F(VertexLists, OpenTypesGiveIdenticalPolylines)
{
    const dgnbuild::Symbology symbology{.style = 2, .weight = 0, .colour = 2};
    Builder file;
    file.signature()
        .lineString(kTriangle, {.symbology = symbology})
        .bsplinePoles(kTriangle, {.symbology = symbology})
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);
    const auto added = objects();
    ASSERT_EQ(added.size(), 2u);
    for (const Call* add : added) {
        EXPECT_EQ(add->arg(2), VK_OBJECT_POLYLINE);
        EXPECT_EQ(add->records.at(0), added[0]->records.at(0));
        ASSERT_EQ(add->points.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(add->points[i].x, kTriangle[i].x);
            EXPECT_EQ(add->points[i].y, kTriangle[i].y);
            EXPECT_EQ(add->points[i].z, 0.0);
        }
    }
    const auto line = translator_test::added<PolylineDescriptor>(added[0]);
    EXPECT_TRUE(recording::initHeaderIntact(added[0]->records.at(0)));
    EXPECT_EQ(line.header.size, 60);
    EXPECT_EQ(line.header.type, 4);
    EXPECT_EQ(line.pointCount, 3);
    EXPECT_EQ(line.pen.style, VK_PEN_DASH);
    EXPECT_EQ(line.pen.colour, 0x00FF00u);
}

TEST_F(VertexLists, StoredIntegersBecomeExactDoubles)
{
    Body body;
    body.word(2)
        .int32(70000).int32(-5).bytes({0xFF, 0xFF, 0xFF, 0xFF})  // z = -1
        .int32(INT32_MIN).int32(INT32_MAX).int32(0);
    hold(Builder().element(21, body.data()));
    const Call* add = translate(21);
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->points.size(), 2u);
    EXPECT_EQ(add->points[0].x, 70000.0);
    EXPECT_EQ(add->points[0].y, -5.0);
    EXPECT_EQ(add->points[0].z, -1.0);
    EXPECT_EQ(add->points[1].x, -2147483648.0);
    EXPECT_EQ(add->points[1].y, 2147483647.0);
    EXPECT_EQ(add->points[1].z, 0.0);
}

TEST_F(VertexLists, CallOrderPutsTheLayerBeforeTheDescriptor)
{
    hold(Builder().shape(kTriangle));
    ASSERT_NE(translate(6), nullptr);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"ikAlloc", "vkAddLayer", "vkSetActiveLayer",
                                                     "vkInitObject", "vkAddObject"}));
    const Call* add = objects().at(0);
    EXPECT_EQ(add->pointer(0), &drawing);
    EXPECT_EQ(add->pointer(1), nullptr);
    EXPECT_EQ(add->pointer(3), callsNamed("vkInitObject").at(0)->pointer(0));
    EXPECT_EQ(add->pointer(4), nullptr);
}

TEST_F(VertexLists, FailuresEndTheElement)
{
    // The point buffer cannot be had.
    recording::failAlloc(1);
    hold(Builder().lineString(kTriangle));
    EXPECT_EQ(translate(4, FLT_ERR_NO_MEMORY), nullptr);
    EXPECT_EQ(countOf("vkAddLayer"), 0u);

    for (const char* failing : {"vkAddLayer", "vkSetActiveLayer", "vkAddObject"}) {
        restart();
        recording::failCall(failing, -202);
        hold(Builder().curve(kWave));
        translate(11, -202);
        EXPECT_EQ(countOf("vkAddObject"), std::string(failing) == "vkAddObject" ? 1u : 0u)
            << failing;
    }
}

// The drawn curve from vertex i to vertex i + 1 of `v` at parameter t, in x or y: the cubic
// through both whose tangents are the chord between them times the slope at each end, a slope
// being the Akima mean of the four neighbouring chords' unit vectors in that coordinate.
double akimaSpan(const std::vector<dgnbuild::IntPoint>& v, size_t i, double t, bool y)
{
    auto c = [&](size_t j) { return static_cast<double>(y ? v[j].y : v[j].x); };
    auto chord = [&](size_t j) {
        return std::hypot(static_cast<double>(v[j + 1].x - v[j].x), static_cast<double>(v[j + 1].y - v[j].y));
    };
    auto m = [&](size_t j) { return (c(j + 1) - c(j)) / chord(j); };
    auto slope = [&](size_t k) {
        const double w1 = std::fabs(m(k + 1) - m(k)), w2 = std::fabs(m(k - 1) - m(k - 2));
        return w1 + w2 > 0 ? (w1 * m(k - 1) + w2 * m(k)) / (w1 + w2) : (m(k - 1) + m(k)) / 2;
    };
    const double r = chord(i), t0 = r * slope(i), t1 = r * slope(i + 1);
    return (2 * t * t * t - 3 * t * t + 1) * c(i) + (t * t * t - 2 * t * t + t) * t0 +
           (-2 * t * t * t + 3 * t * t) * c(i + 1) + (t * t * t - t * t) * t1;
}

// A curve passes through its vertices but the first two and the last two, which only give its
// end tangents: the polyline starts exactly at the third vertex, ends exactly at the last but
// two, and follows a gentle curve so closely that no chord would show were a span 4096 pixels
// wide (its points are whole design units, as the file's vertices are). A sharp one takes no
// more than 32 pieces a span, so that its points stay a small multiple of its vertices.
TEST_F(VertexLists, CurvesPassSmoothlyThroughTheirInnerVertices)
{
    for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
        restart();
        // A wave that rises as it goes: no tangent at a vertex is level, so that each span's
        // leaving and arriving tangent, x and y, shows in its points.
        std::vector<dgnbuild::IntPoint> wave;
        for (int i = 0; i < 9; ++i)
            wave.push_back({100000 * i, (i % 2 ? 3000 : -3000) + 700 * i, 100 * i});
        hold(Builder(dimension).curve(wave, {.symbology = {.colour = 3}}));
        const Call* add = translate(11);
        ASSERT_NE(add, nullptr);
        const std::vector<VectorPoint>& points = add->points;
        const auto descriptor = translator_test::added<PolylineDescriptor>(add);
        EXPECT_EQ(descriptor.pointCount, static_cast<int32_t>(points.size()));
        EXPECT_EQ(descriptor.pen.colour, 0x0000FFu);
        EXPECT_EQ(points.front().x, 200000.0);
        EXPECT_EQ(points.front().y, -1600.0);
        EXPECT_EQ(points.back().x, 600000.0);
        EXPECT_EQ(points.back().y, 1200.0);
        EXPECT_EQ(points.back().z, dimension == Dimension::Three ? 600.0 : 0.0);

        // Four spans alike, of equal pieces; each point on the curve to the nearest design
        // unit, each piece's middle within a quarter of a pixel of the curve at 4096 pixels to
        // the span (and the half unit of that rounding).
        ASSERT_EQ((points.size() - 1) % 4, 0u);
        const size_t pieces = (points.size() - 1) / 4;
        EXPECT_GT(pieces, 8u);
        const double span = std::hypot(100000.0, 6000.0), pixel = span / 4096;
        double worst = 0;
        for (size_t k = 0; k + 1 < points.size(); ++k) {
            const size_t i = 2 + k / pieces;  // the span from vertex i to vertex i + 1
            const double t = static_cast<double>(k % pieces) / pieces, half = 0.5 / pieces;
            auto at = [&](double u, bool y) { return akimaSpan(wave, i, u, y); };
            EXPECT_EQ(points[k].x, std::round(points[k].x)) << k;
            EXPECT_NEAR(points[k].x, at(t, false), 0.5) << k;
            EXPECT_NEAR(points[k].y, at(t, true), 0.5) << k;
            const double mx = at(t + half, false), my = at(t + half, true);
            const VectorPoint& a = points[k];
            const VectorPoint& b = points[k + 1];
            const double off = std::fabs((b.x - a.x) * (my - a.y) - (b.y - a.y) * (mx - a.x)) /
                               std::hypot(b.x - a.x, b.y - a.y);
            worst = std::max(worst, off);
        }
        EXPECT_LT(worst, pixel / 4 + std::sqrt(0.5));
        // At a crest the tangent is nearly level: the neighbours on either side stand 1,400
        // units apart over 200,000.
        EXPECT_LT(std::fabs(points[1].y - points[0].y), 0.2 * (points[1].x - points[0].x));

        // A wave as tall as its spans are long would want a hundred pieces a span.
        restart();
        for (int i = 0; i < 9; ++i)
            wave[static_cast<size_t>(i)].y = i % 2 ? 100000 : -100000;
        hold(Builder(dimension).curve(wave));
        const Call* sharp = translate(11);
        ASSERT_NE(sharp, nullptr);
        EXPECT_EQ(sharp->points.size(), 4u * 32 + 1);
    }
}

// The distance from p to the polyline.
double distanceTo(const std::vector<VectorPoint>& line, double px, double py)
{
    double best = 1e300;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const double ax = line[k].x, ay = line[k].y, dx = line[k + 1].x - ax, dy = line[k + 1].y - ay;
        const double length = dx * dx + dy * dy;
        const double t = length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
    }
    return best;
}

// Curves are drawn as GDAL strokes them, ends included. Each case holds a builder curve and
// points of GDAL's stroke of it (ogr2ogr of the same element, in design units): every one of
// them lies on the drawn polyline to within a design unit (the rounding of its points) and a
// quarter of a pixel at 4096 across the curve. End control points far away once stretched the
// end spans into spikes; near ones flattened them.
TEST_F(VertexLists, CurvesFollowGdalsStrokeToTheirEnds)
{
    const struct {
        const char* name;
        std::vector<dgnbuild::IntPoint> vertices;
        std::vector<std::pair<double, double>> gdal;
    } cases[] = {
        {"far end control points",
         {{-400, -9000}, {0, 0}, {56, 10}, {112, 14}, {168, 10}, {224, 0}, {100224, 4106}},
         {{56.0000, 10.0000}, {70.4516, 11.3529}, {84.9032, 12.6848}, {99.3548, 13.6723},
          {112.0000, 14.0000}, {124.6452, 13.7300}, {139.0968, 12.8614}, {153.5484, 11.5606},
          {168.0000, 10.0000}}},
        {"near end control points",
         {{999, 1001}, {1000, 1000}, {2000, 1600}, {3100, 1500}, {4000, 700}, {4001, 699}},
         {{2000.0000, 1600.0000}, {2116.1943, 1614.1363}, {2239.8065, 1629.2279},
          {2368.3035, 1642.1602}, {2499.1518, 1649.8188}, {2629.8183, 1649.0892},
          {2757.7696, 1636.8570}, {2880.4725, 1610.0077}, {2995.3938, 1565.4269},
          {3100.0000, 1500.0000}}},
        {"ends at an angle",
         {{0, -5000}, {0, 0}, {3000, 0}, {6000, 2000}, {9000, 2000}, {12000, 0}, {12000, -3000}},
         {{3000.0000, 0.0000}, {3708.2635, 417.0994}, {4394.1235, 969.6477},
          {5088.4800, 1521.8253}, {5822.2331, 1937.8126}, {6417.5593, 2106.4172},
          {7269.1851, 2213.7833}, {8145.4346, 2182.4859}, {9000.0000, 2000.0000}}},
        {"uneven spacing",
         {{0, 0}, {10, 40}, {60, 60}, {1500, 200}, {1580, 260}, {5000, -900}, {5100, -1000}, {9000, 4000}},
         {{60.0000, 60.0000}, {652.3594, 126.5527}, {1243.7315, 158.6017}, {1580.0000, 260.0000},
          {2047.7054, 255.0719}, {2618.8981, 152.1373}, {3209.2606, -31.6972},
          {3797.2531, -272.6126}, {4361.3354, -546.7900}, {4879.9677, -830.4106},
          {5000.0000, -900.0000}}},
        {"straight run, far ends",
         {{-90000, 0}, {0, 0}, {100, 0}, {200, 0}, {300, 0}, {300000, 0}},
         {{100.0000, 0.0000}, {133.3333, 0.0000}, {166.6667, 0.0000}, {200.0000, 0.0000}}},
        {"a loop back",
         {{0, 0}, {1000, 0}, {2000, 1000}, {1000, 2000}, {0, 1000}, {1000, 0}, {2000, -1000}, {3000, 0}},
         {{2000.0000, 1000.0000}, {1657.1429, 1420.1051}, {1314.2857, 1833.4929},
          {1000.0000, 2000.0000}, {655.9763, 1860.0581}, {224.6756, 1458.1457},
          {1.6092, 1029.3644}, {92.5489, 771.4286}, {466.4729, 428.5714}, {907.5686, 85.7143},
          {1000.0000, 0.0000}}},
    };
    for (const auto& c : cases) {
        for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
            restart();
            hold(Builder(dimension).curve(c.vertices));
            const Call* add = translate(11);
            ASSERT_NE(add, nullptr) << c.name;
            const std::vector<VectorPoint>& points = add->points;
            double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
            for (const auto& [x, y] : c.gdal) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
            const double size = std::hypot(maxX - minX, maxY - minY);
            for (const auto& [x, y] : c.gdal)
                EXPECT_LE(distanceTo(points, x, y), 1.0 + size / 4096 / 4)
                    << c.name << ": GDAL's point " << x << ", " << y;
            EXPECT_EQ(points.front().x, c.gdal.front().first) << c.name;
            EXPECT_EQ(points.back().x, c.gdal.back().first) << c.name;
        }
    }
}

// An end control point gives the end its slope, never its length: moving it along the same
// line, near or far, leaves the drawn curve as it was.
TEST_F(VertexLists, CurveEndControlPointsGiveOnlyADirection)
{
    std::vector<std::vector<VectorPoint>> drawn;
    for (const int32_t reach : {1, 10, 1000, 1000000}) {
        restart();
        hold(Builder().curve({{-3 * reach, -reach}, {0, 0}, {500, 300}, {1200, 250}, {1900, -100},
                              {2600, 40}, {2600 + 2 * reach, 40 + reach}, {2600 + 4 * reach, 40 + 5 * reach}}));
        const Call* add = translate(11);
        ASSERT_NE(add, nullptr);
        drawn.push_back(add->points);
    }
    for (size_t k = 1; k < drawn.size(); ++k) {
        ASSERT_EQ(drawn[k].size(), drawn[0].size()) << k;
        for (size_t i = 0; i < drawn[0].size(); ++i) {
            EXPECT_NEAR(drawn[k][i].x, drawn[0][i].x, 1.0) << k << ", point " << i;
            EXPECT_NEAR(drawn[k][i].y, drawn[0][i].y, 1.0) << k << ", point " << i;
        }
    }
}

// Fewer than six vertices pass through fewer than two: nothing is drawn and the point buffer
// is left alone. A straight run of vertices stays one piece between each two.
TEST_F(VertexLists, ShortAndStraightCurves)
{
    for (int n : {2, 3, 4, 5}) {
        restart();
        hold(Builder().curve(std::vector<dgnbuild::IntPoint>(kWave.begin(), kWave.begin() + n)));
        EXPECT_EQ(translate(11), nullptr) << n;
        EXPECT_EQ(recording::calls().size(), 0u) << n;
    }
    restart();
    hold(Builder().curve({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}}));
    const Call* add = translate(11);
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->points.size(), 3u);
    EXPECT_EQ(add->points[0].x, 20.0);
    EXPECT_EQ(add->points[1].x, 30.0);
    EXPECT_EQ(add->points[2].x, 40.0);
}

// A curve's points are the same whether the point buffer must first be made as large as they
// need (they are counted first) or already holds the most they could take (they are written in
// one pass): here the sharp wave leaves it at 4 x 32 + 1 points, as many as the gentle one's
// four spans could take.
TEST_F(VertexLists, ACurvesPointsDoNotDependOnWhatThePointBufferHeld)
{
    std::vector<dgnbuild::IntPoint> gentle, sharp;
    for (int i = 0; i < 9; ++i) {
        gentle.push_back({100000 * i, (i % 2 ? 3000 : -3000) + 700 * i});
        sharp.push_back({100000 * i, i % 2 ? 100000 : -100000});
    }
    restart();
    // Each curve's points, as the last object added (the state and its buffer kept).
    const auto pointsOf = [this](const std::vector<dgnbuild::IntPoint>& vertices) {
        hold(Builder().curve(vertices));
        EXPECT_EQ(dgnAddLineString(&state, 11), FLT_SUCCESS);
        const auto added = objects();
        return added.empty() ? std::vector<VectorPoint>() : added.back()->points;
    };
    const std::vector<VectorPoint> counted = pointsOf(gentle);
    ASSERT_GT(counted.size(), 4u);
    ASSERT_LT(counted.size(), 4u * 32 + 1);
    ASSERT_EQ(pointsOf(sharp).size(), 4u * 32 + 1);
    const std::vector<VectorPoint> again = pointsOf(gentle);
    ASSERT_EQ(again.size(), counted.size());
    for (size_t k = 0; k < counted.size(); ++k)
        EXPECT_TRUE(std::memcmp(&again[k], &counted[k], sizeof(VectorPoint)) == 0) << k;
}

}  // namespace
