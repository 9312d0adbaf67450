// Ellipse elements (type 15) into ellipses, arc elements (type 16) into circular arcs, or,
// when their axes differ, into polylines through the elliptical arc.
#include <cmath>

#include "dgn/bytes.h"
#include "elements/translators.h"
#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Arc;
using dgnbuild::Body;
using dgnbuild::Builder;
using dgnbuild::Dimension;
using dgnbuild::Ellipse;
using dgnbuild::Header;
using recording::callNames;
using recording::callsNamed;
using recording::countOf;

namespace {

// Puts one element at a time before dgnAddEllipse or dgnAddArc and checks the descriptor and the
// calls that reach the host. A test builds the element, hands it to hold(), runs translate() and
// reads the descriptor from the recorded addition; loops call restart() before each case, and
// before failCall() where a failure is planned. Most tests run in two and three dimensions,
// because the layouts differ: a 2D element has one rotation and no z, a 3D one an orientation and
// a z. The last test goes through convert() instead, to see a translator's failure end the whole
// run.
class Ellipses : public TranslatorTest {
protected:
    // Returns the single addition, or null if nothing was added, so callers test the pointer
    // before they use it. It expects success; tests of failures call the translator directly. The
    // checks inside are EXPECT because ASSERT can't be used in a function that returns a value.
    const Call* translate(int32_t (*translator)(ConversionState*))
    {
        EXPECT_EQ(translator(&state), FLT_SUCCESS);
        const auto added = objects();
        EXPECT_LE(added.size(), 1u);
        return added.empty() ? nullptr : added[0];
    }
};

TEST_F(Ellipses, EllipseKeepsCentreAndAxesAsStored)
{
    const Header header{.symbology = {.style = 6, .weight = 8, .colour = 7}};
    // Shares the symbology of the unfilled header, so one set of pen values fits every case and
    // just the brush differs. The linkage names colour 2, hence the brush's 0x00FF00 beside the
    // pen's colour 7.
    const Header filled{.symbology = header.symbology, .linkage = dgnbuild::shapeFill(2)};
    // The primary axis is the shorter one on purpose: code that sorted the axes would swap 4 and
    // 10. The case with sixteen 0xEE bytes puts a linkage that is no fill after the core, and the
    // brush must stay hollow.
    const struct {
        const char* name;
        Builder file;
        double z;
        int32_t brushStyle;
        uint32_t brushColour;
    } cases[] = {
        {"2D", Builder().ellipse({.primary = 4, .secondary = 10, .rotation = 123456,
                                  .centre = {100.5, -3.25}}, header), 0.0, VK_BRUSH_HOLLOW, 0},
        {"3D", Builder(Dimension::Three).ellipse({.primary = 4, .secondary = 10,
                                                  .orientation = {1, 2, 3, 4},
                                                  .centre = {100.5, -3.25, 7.75}}, header), 7.75,
         VK_BRUSH_HOLLOW, 0},
        {"2D, attribute index 20",
         Builder().ellipse({.primary = 4, .secondary = 10, .centre = {100.5, -3.25}},
                           {.symbology = header.symbology, .linkage = Bytes(16, 0xEE)}), 0.0,
         VK_BRUSH_HOLLOW, 0},
        {"2D, filled", Builder().ellipse({.primary = 4, .secondary = 10,
                                          .centre = {100.5, -3.25}}, filled), 0.0,
         VK_BRUSH_SOLID, 0x00FF00},
        {"3D, filled", Builder(Dimension::Three).ellipse({.primary = 4, .secondary = 10,
                                                          .centre = {100.5, -3.25, 7.75}}, filled),
         7.75, VK_BRUSH_SOLID, 0x00FF00},
    };
    // Near a global origin of 2^31 a centre needs more than the first four bytes' 24 bits.
    for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
        restart();
        // The fractions are sums of powers of two, so the values are exact. x needs 31 bits before
        // the point and 3 after it, 34 in all; y needs 35 and the primary axis 27. A reader that
        // dropped the second half of a stored number would miss each of them.
        const double x = 2147483000.125, y = -2147483000.0625, primary = 1234567.890625;
        hold(Builder(dimension).ellipse({.primary = primary, .secondary = 0.1,
                                         .centre = {x, y, 1e9 + 0.5}}));
        const Call* add = translate(dgnAddEllipse);
        ASSERT_NE(add, nullptr);
        const auto ellipse = added<EllipseDescriptor>(add);
        EXPECT_EQ(ellipse.centre.x, x);
        EXPECT_EQ(ellipse.centre.y, y);
        // The builder is given a z in both passes; in 2D it must not reach the descriptor, which
        // gets 0.
        EXPECT_EQ(ellipse.centre.z, dimension == Dimension::Three ? 1e9 + 0.5 : 0.0);
        EXPECT_EQ(ellipse.primaryRadius, primary);
        // 0.1 has no exact binary form, so this exact comparison holds only if every one of the
        // double's 53 bits survives the stored form.
        EXPECT_EQ(ellipse.secondaryRadius, 0.1);
    }
    for (const auto& c : cases) {
        restart();
        hold(c.file);
        const Call* add = translate(dgnAddEllipse);
        ASSERT_NE(add, nullptr) << c.name;
        EXPECT_EQ(add->arg(2), VK_OBJECT_ELLIPSE);
        EXPECT_TRUE(recording::initHeaderIntact(add->records.at(0))) << c.name;
        const auto ellipse = added<EllipseDescriptor>(add);
        EXPECT_EQ(ellipse.header.size, 112) << c.name;
        EXPECT_EQ(ellipse.header.type, 7) << c.name;
        EXPECT_EQ(ellipse.primaryRadius, 4.0) << c.name << ": not reordered";
        EXPECT_EQ(ellipse.secondaryRadius, 10.0) << c.name;
        EXPECT_EQ(ellipse.centre.x, 100.5) << c.name;
        EXPECT_EQ(ellipse.centre.y, -3.25) << c.name;
        EXPECT_EQ(ellipse.centre.z, c.z) << c.name;
        // Negative zero compares equal to 0.0, so the check above can't see it and the sign is
        // tested by itself.
        EXPECT_FALSE(std::signbit(ellipse.centre.z)) << c.name;
        EXPECT_EQ(ellipse.pen.style, VK_PEN_DASHDOTDOT) << c.name;
        // Widths start above weight 6: weight 8 gives 8 - 6 = 2.
        EXPECT_EQ(ellipse.pen.width, 2) << c.name;
        EXPECT_EQ(ellipse.pen.colour, 0xFFFF00u) << c.name;
        EXPECT_EQ(ellipse.brush.style, c.brushStyle) << c.name;
        EXPECT_EQ(ellipse.brush.colour, c.brushColour) << c.name;
    }
}

// A 2D ellipse is added unturned, then turned about its centre by the drawing's rotation plus
// its own, as a text is; a 3D ellipse's orientation is not read and it is not turned.
TEST_F(Ellipses, TwoDimensionalEllipsesAreTurnedByTheirRotation)
{
    // Angles are stored in units of 1/360000 degree: 9000000 / 360000 = 25 and -144000 / 360000 =
    // -0.4. The case with rotation 0 goes through the same calls as the others.
    const struct {
        int32_t rotation;
        double degrees;
    } cases[] = {{0, 0.0}, {9000000, 25.0}, {-144000, -0.4}, {32400000, 90.0}};
    std::vector<Bytes> records;
    for (const auto& c : cases) {
        restart();
        // Three different angles show which one changes: the first two must come back as they are,
        // and the third takes the ellipse's own rotation, 30 + 25 = 55 in the second case.
        recording::setRotation(VectorRotation{{1.0, 2.0, 30.0}});
        hold(Builder().ellipse({.primary = 3, .secondary = 2, .rotation = c.rotation,
                                .centre = {10.5, -4}}));
        const Call* add = translate(dgnAddEllipse);
        ASSERT_NE(add, nullptr);
        records.push_back(add->records.at(0));
        // The order matters: the object has to exist before it can be turned, and the drawing's
        // rotation has to be known before the sum is made.
        EXPECT_EQ(callNames(), (std::vector<std::string>{"vkInitObject", "vkAddLayer",
                                                         "vkSetActiveLayer", "vkAddObject",
                                                         "vkGetRotation", "vkRotateObject"}));
        const Call* turn = callsNamed("vkRotateObject").at(0);
        const auto rotation = turn->recordAs<VectorRotation>(0);
        EXPECT_EQ(rotation.angles[0], 1.0);
        EXPECT_EQ(rotation.angles[1], 2.0);
        // Compared with a small tolerance, since a sum such as 30 + -0.4 is rounded.
        EXPECT_DOUBLE_EQ(rotation.angles[2], 30.0 + c.degrees) << c.rotation;
        EXPECT_NE(add->pointer(4), nullptr) << "the new object's reference is asked back";
        EXPECT_EQ(turn->pointer(2), add->pointer(4)) << "the object added is the one turned";
        const auto centre = turn->recordAs<VectorPoint>(2);
        EXPECT_EQ(centre.x, 10.5);
        EXPECT_EQ(centre.y, -4.0);
        EXPECT_EQ(turn->arg(4), 0);
    }
    for (const Bytes& record : records)
        EXPECT_EQ(record, records[0]) << "the descriptor itself is never turned";

    restart();
    // The first orientation value would mean 25 degrees if it were taken for a 2D rotation, so a
    // mix-up of the layouts would show as a turn.
    hold(Builder(Dimension::Three).ellipse({.primary = 3, .secondary = 2,
                                            .orientation = {9000000, 1, 2, 3}}));
    ASSERT_NE(translate(dgnAddEllipse), nullptr);
    EXPECT_EQ(countOf("vkGetRotation") + countOf("vkRotateObject"), 0u);
}

// The first failure of the turned addition ends the translator with its code; nothing is
// turned after a failed addition.
TEST_F(Ellipses, TurningFailuresArePassedOn)
{
    for (const char* failing : {"vkAddObject", "vkGetRotation", "vkRotateObject"}) {
        restart();
        recording::failCall(failing, -9);
        hold(Builder().ellipse({.primary = 3, .secondary = 2, .rotation = 100}));
        EXPECT_EQ(dgnAddEllipse(&state), -9) << failing;
        // The turn is the last of the three steps, so it is reached just when it is itself the one
        // that fails. After a failed vkGetRotation there is no angle to add to.
        EXPECT_EQ(countOf("vkRotateObject"), std::string(failing) == "vkRotateObject" ? 1u : 0u)
            << failing;
    }
}

TEST_F(Ellipses, HollowIsHonoured)
{
    hold(Builder().ellipse({.primary = 3, .secondary = 2},
                           {.properties = 0x8000, .symbology = {.colour = 3}}));
    const Call* add = translate(dgnAddEllipse);
    ASSERT_NE(add, nullptr) << "an ellipse with bit 15 is still drawn, only not filled";
    const auto ellipse = added<EllipseDescriptor>(add);
    // Without a fill linkage the brush is hollow with colour 0. The element's own colour 3 goes to
    // the pen alone.
    EXPECT_EQ(ellipse.brush.style, VK_BRUSH_HOLLOW);
    EXPECT_EQ(ellipse.brush.colour, 0u);
    EXPECT_EQ(ellipse.pen.colour, 0x0000FFu);
}

// A 2D centre's two D-floats become doubles in the element buffer; a 3D centre stays as stored.
TEST_F(Ellipses, TwoDimensionalCentresAreConvertedInPlace)
{
    for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
        for (auto translator : {dgnAddEllipse, dgnAddArc}) {
            restart();
            Builder file(dimension);
            if (translator == dgnAddEllipse)
                file.ellipse({.primary = 1, .secondary = 1, .centre = {100.5, -3.25, 7}});
            else
                file.arc({.primary = 1, .secondary = 1, .centre = {100.5, -3.25, 7}});
            hold(file);
            // Kept for comparison, because the translator writes into the element. For the same
            // reason each pass builds and holds a new one: a 2D centre already converted is no
            // longer in its stored form.
            const Bytes before = element;
            ASSERT_NE(translate(translator), nullptr);
            const bool ellipse = translator == dgnAddEllipse;
            if (dimension == Dimension::Three) {
                EXPECT_EQ(element, before) << (ellipse ? "3D ellipse" : "3D arc");
                continue;
            }
            // An arc's centre lies 8 bytes further on, as its start and sweep, 4 bytes each, come
            // before the axes. The y coordinate follows x after 8 bytes.
            const size_t centre = ellipse ? 56 : 64;
            EXPECT_EQ(dgnGetDouble(&element[centre]), 100.5) << (ellipse ? "ellipse" : "arc");
            EXPECT_EQ(dgnGetDouble(&element[centre + 8]), -3.25) << (ellipse ? "ellipse" : "arc");
            // Everything in front of the centre, the axes included, must keep its stored bytes.
            EXPECT_EQ(Bytes(element.begin(), element.begin() + centre),
                      Bytes(before.begin(), before.begin() + centre));
        }
    }
}

TEST_F(Ellipses, ZeroAxesAreStillAdded)
{
    // A degenerate ellipse is still an object to the translator; it is neither skipped nor
    // reported as an error.
    hold(Builder().ellipse({.primary = 0, .secondary = 0, .centre = {5, 6}}));
    const Call* add = translate(dgnAddEllipse);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(added<EllipseDescriptor>(add).primaryRadius, 0.0);
    EXPECT_EQ(added<EllipseDescriptor>(add).secondaryRadius, 0.0);
}

TEST_F(Ellipses, CoreLengthsOfTheOtherKindAreSkipped)
{
    // The core starts with 36 bytes, so bodies of 44 and 36 make cores of 80 and 72, the 2D
    // lengths of an arc and an ellipse, each given to the other translator; 100 and 92 do the same
    // in 3D. In the last three the attribute index promises more than is held: 32 + 2 * 20 = 72
    // bytes against 52 or 70, and 32 + 2 * 34 = 100 against 80.
    const struct {
        const char* name;
        int32_t (*translator)(ConversionState*);
        Builder file;
    } cases[] = {
        {"type 15, core 80", dgnAddEllipse, Builder().element(15, Bytes(44, 0x40))},
        {"type 16, core 72", dgnAddArc, Builder().element(16, Bytes(36, 0x40))},
        {"type 15, core 100", dgnAddEllipse, Builder().element(15, Bytes(64, 0x40))},
        {"type 16, core 92", dgnAddArc, Builder().element(16, Bytes(56, 0x40))},
        // The layout's length announced by the attribute index, the element shorter.
        {"ellipse, core 72 in 52 bytes", dgnAddEllipse,
         Builder().element(15, Bytes(16, 0x40), {.attributeIndex = 20})},
        {"ellipse, core 72 in 70 bytes", dgnAddEllipse,
         Builder().element(15, Bytes(34, 0x40), {.attributeIndex = 20})},
        {"arc, core 100 in 80 bytes", dgnAddArc,
         Builder().arc({.primary = 1, .secondary = 1}, {.attributeIndex = 34})},
    };
    for (const auto& c : cases) {
        restart();
        hold(c.file);
        const Bytes before = element;
        EXPECT_EQ(c.translator(&state), FLT_SUCCESS) << c.name;
        // A length that doesn't fit counts as success with nothing drawn. It must be noticed
        // before the first host call and before the centre is converted, or the log or the element
        // would show a trace.
        EXPECT_TRUE(recording::calls().empty()) << c.name;
        EXPECT_EQ(element, before) << c.name;
    }
}

// Axes equal, or apart by no more than the last bits of their decoding (403.7649412400255 and
// 403.76494124002556, as a real sheet stores a circle): an arc of the smaller axis.
TEST_F(Ellipses, CircularArcIsAnArcOfItsAxis)
{
    const struct {
        double primary, secondary, radius;
    } cases[] = {{3, 3, 3}, {-2, -2, -2}, {0, 0, 0}, {403.76494124002556, 403.7649412400255, 403.7649412400255}};
    for (const auto& c : cases) {
        const double axis = c.radius;
        for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
            restart();
            hold(Builder(dimension).arc({.primary = c.primary, .secondary = c.secondary, .centre = {-8, 9.5, 2}}));
            const Call* add = translate(dgnAddArc);
            ASSERT_NE(add, nullptr);
            EXPECT_EQ(add->arg(2), VK_OBJECT_ARC);
            const auto arc = added<ArcDescriptor>(add);
            EXPECT_EQ(arc.header.size, 104);
            EXPECT_EQ(arc.header.type, 9);
            EXPECT_TRUE(recording::initHeaderIntact(add->records.at(0)));
            EXPECT_EQ(arc.radius, axis);
            EXPECT_EQ(arc.centre.x, -8.0);
            EXPECT_EQ(arc.centre.y, 9.5);
            EXPECT_EQ(arc.centre.z, dimension == Dimension::Three ? 2.0 : 0.0);
        }
    }
}

// An arc whose axes differ is a polyline through the arc of its ellipse: primary axis along
// the arc's own x, turned by a 2D arc's rotation (a 3D arc's orientation is not read: seen
// from above, unturned, at its centre's z), from its start parameter through its sweep,
// counter-clockwise when positive, a sweep of 0 the whole ellipse. Its chords stray from the
// ellipse by at most a quarter of a pixel when the arc fills 4096 pixels.
TEST_F(Ellipses, EllipticalArcIsAPolylineThroughItsEllipse)
{
    const struct {
        const char* what;
        double primary, secondary, start, sweep, rotation;
        Dimension dimension;
    } cases[] = {
        {"half ellipse", 2000, 1000, 0, 180, 0, Dimension::Two},
        {"primary shorter", 4, 10, 30, 90, 0, Dimension::Two},
        {"rotated", 2000, 1000, 0, 270, 30, Dimension::Two},
        {"clockwise from a negative start", 50, 20, -45, -120, 10, Dimension::Two},
        {"a sweep of 0 is the whole ellipse", 300, 100, 15, 0, 0, Dimension::Two},
        {"a sliver", 1e6, 2e5, 89, 0.01, 0, Dimension::Two},
        {"more than a turn draws one turn", 8, 5, 0, 5000, 0, Dimension::Two},
        {"one axis zero: a line back and forth", 10, 0, 0, 360, 0, Dimension::Two},
        {"3D, seen from above, unturned", 2000, 1000, 0, 270, 30, Dimension::Three},
    };
    for (const auto& c : cases) {
        restart();
        const bool is3d = c.dimension == Dimension::Three;
        const dgnbuild::RealPoint centre{2000.5, -3000, 500};
        hold(Builder(c.dimension)
                 .arc({.start = dgnbuild::angleUnits(c.start), .sweep = dgnbuild::angleUnits(c.sweep),
                       .primary = c.primary, .secondary = c.secondary,
                       .rotation = dgnbuild::angleUnits(c.rotation),
                       .orientation = {1 << 29, 1 << 28, 1 << 27, 1 << 26}, .centre = centre},
                      {.symbology = {.style = 3, .colour = 4}}));
        const Call* add = translate(dgnAddArc);
        ASSERT_NE(add, nullptr) << c.what;
        ASSERT_EQ(add->arg(2), VK_OBJECT_POLYLINE) << c.what;
        const auto polyline = added<PolylineDescriptor>(add);
        EXPECT_EQ(polyline.header.size, 60);
        EXPECT_EQ(polyline.pen.colour, 0x00FFFFu);
        EXPECT_EQ(polyline.pen.style, VK_PEN_DASH);
        const std::vector<VectorPoint> points = add->points;
        EXPECT_EQ(points.size(), static_cast<size_t>(polyline.pointCount));
        ASSERT_GE(points.size(), 2u) << c.what;

        const double sweep = c.sweep == 0 ? 360 : std::clamp(c.sweep, -360.0, 360.0);
        const double turn = (is3d ? 0 : c.rotation) * M_PI / 180;
        const double size = 2 * std::max(c.primary, c.secondary);
        // The point of the ellipse at parameter t, in degrees.
        auto at = [&](double t) {
            const double x = c.primary * std::cos(t * M_PI / 180), y = c.secondary * std::sin(t * M_PI / 180);
            return VectorPoint{centre.x + std::cos(turn) * x - std::sin(turn) * y,
                               centre.y + std::sin(turn) * x + std::cos(turn) * y, 0, 0};
        };
        // Each point is the ellipse's taken to the nearest design unit (a design's own resolution,
        // which keeps a design of many arcs compact in the drawing).
        const double unit = 0.5 + size * 1e-12;
        const VectorPoint first = at(c.start), last = at(c.start + sweep);
        EXPECT_NEAR(points.front().x, first.x, unit) << c.what;
        EXPECT_NEAR(points.front().y, first.y, unit) << c.what;
        EXPECT_NEAR(points.back().x, last.x, unit) << c.what;
        EXPECT_NEAR(points.back().y, last.y, unit) << c.what;
        // Each point is the ellipse's at a parameter that moves on by equal steps; each chord's
        // middle lies near the ellipse's point halfway.
        const double step = sweep / static_cast<double>(points.size() - 1);
        for (size_t k = 0; k < points.size(); ++k) {
            const VectorPoint expected = at(c.start + step * static_cast<double>(k));
            EXPECT_EQ(points[k].x, std::nearbyint(points[k].x)) << c.what << ", point " << k;
            EXPECT_EQ(points[k].y, std::nearbyint(points[k].y)) << c.what << ", point " << k;
            EXPECT_NEAR(points[k].x, expected.x, unit) << c.what << ", point " << k;
            EXPECT_NEAR(points[k].y, expected.y, unit) << c.what << ", point " << k;
            EXPECT_EQ(points[k].z, is3d ? centre.z : 0.0) << c.what;
            if (k == 0)
                continue;
            const VectorPoint half = at(c.start + step * (static_cast<double>(k) - 0.5));
            const double gap = std::hypot((points[k].x + points[k - 1].x) / 2 - half.x,
                                          (points[k].y + points[k - 1].y) / 2 - half.y);
            // The arc's own size: a short arc is as long as its sweep, a long one its ellipse.
            const double arcSize =
                std::max(c.primary, c.secondary) * std::min(2.0, std::fabs(sweep) * M_PI / 180);
            EXPECT_LE(gap, arcSize / 4096 / 4 + std::sqrt(2.0) * unit) << c.what << ", chord " << k;
        }
        // A few hundred points at most, however large the arc.
        EXPECT_LE(points.size(), 260u) << c.what;
    }
}

// Placed through a shared cell, an elliptical arc's points go through the placement's map, so a
// turned or stretched placement turns and stretches it with the rest of its cell.
TEST_F(Ellipses, EllipticalArcInAPlacementIsPlacedPointByPoint)
{
    Builder part;
    part.arc({.sweep = dgnbuild::angleUnits(90), .primary = 10, .secondary = 5});
    Builder file;
    file.signature()
        .sharedCellDefinition({.name = "E"}, part)
        .sharedCell({.name = "E", .matrix = {0, -2, 0, 2, 0, 0, 0, 0, 1}, .origin = {100, 200}})
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);
    const auto adds = objects();
    ASSERT_EQ(adds.size(), 1u);
    ASSERT_EQ(adds[0]->arg(2), VK_OBJECT_POLYLINE);
    const auto polyline = added<PolylineDescriptor>(adds[0]);
    const std::vector<VectorPoint> points = adds[0]->points;
    EXPECT_EQ(points.size(), static_cast<size_t>(polyline.pointCount));
    ASSERT_GE(points.size(), 2u);
    // (10, 0) and (0, 5) of the cell, turned a quarter and doubled, then moved.
    EXPECT_NEAR(points.front().x, 100.0, 1e-9);
    EXPECT_NEAR(points.front().y, 220.0, 1e-9);
    EXPECT_NEAR(points.back().x, 90.0, 1e-9);
    EXPECT_NEAR(points.back().y, 200.0, 1e-9);
}

// The start in degrees with its fraction, the sign kept; a 2D arc's start counts from its
// rotated axis, the sum taken in stored units and without overflow. A 3D arc's orientation is
// not read.
TEST_F(Ellipses, ArcStartIsDegreesFromTheRotatedAxis)
{
    // 16200000 is 45 degrees and 32400000 is 90, so the 2D start is 135 and the 3D start 45.
    // Results aren't brought into one turn: 129600000 stays 360 in 3D. Twice INT32_MAX is
    // 4294967294, too large for 32 bits, so the sum must be made in a wider type.
    const struct {
        int32_t start, rotation;
        double degrees2d, degrees3d;
    } cases[] = {
        {16380000, 0, 45.5, 45.5},
        {-16380000, 0, -45.5, -45.5},
        {359999, 0, 359999 / 360000.0, 359999 / 360000.0},
        {360000, 0, 1.0, 1.0},
        {16200000, 32400000, 135.0, 45.0},
        {200000, 200000, 400000 / 360000.0, 200000 / 360000.0},
        {129600000, -129600000, 0.0, 360.0},
        {INT32_MAX, INT32_MAX, 2.0 * INT32_MAX / 360000.0, INT32_MAX / 360000.0},
        {INT32_MIN, INT32_MIN, 2.0 * INT32_MIN / 360000.0, INT32_MIN / 360000.0},
    };
    for (const auto& c : cases) {
        for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
            restart();
            // The rotation value is also put into the orientation, so a 3D arc that read it would
            // get a different start.
            hold(Builder(dimension).arc({.start = c.start, .sweep = 0, .primary = 1,
                                         .secondary = 1, .rotation = c.rotation,
                                         .orientation = {c.rotation, c.rotation, 1, 1}}));
            const Call* add = translate(dgnAddArc);
            ASSERT_NE(add, nullptr);
            const bool is3d = dimension == Dimension::Three;
            // Exact on purpose: adding first and dividing once gives the expected double, while
            // dividing both parts and then adding could round differently.
            EXPECT_EQ(added<ArcDescriptor>(add).startAngle, is3d ? c.degrees3d : c.degrees2d)
                << (is3d ? "3D " : "2D ") << c.start << " + " << c.rotation;
        }
    }
}

// The sweep is stored as sign and magnitude: the top bit makes the other 31 bits negative. A
// nearly straight arc keeps its fraction of a degree; a stored 0 is the whole circle, as the
// format (and GDAL's reading) has it.
TEST_F(Ellipses, ArcSweepIsSignAndMagnitudeInDegrees)
{
    // 0xFFFFFFFF is the sign bit with magnitude 2147483647, about -5965 degrees. Both zeros become
    // +360, while an explicit full turn with the sign bit stays -360, so the test for zero must
    // look at the magnitude.
    const struct {
        uint32_t stored;
        double degrees;
    } cases[] = {
        {32400000, 90.0},
        {0x80000000u | 32400000, -90.0},
        {144000, 0.4},
        {0x80000000u | 144000, -0.4},
        {1, 1 / 360000.0},
        {0, 360.0},
        {0x80000000u, 360.0},          // a negative zero
        {0x7FFFFFFFu, INT32_MAX / 360000.0},
        {0xFFFFFFFFu, -INT32_MAX / 360000.0},  // as two's complement this would be -1 unit
        {0x80000000u | 129600000, -360.0},
    };
    for (const auto& c : cases) {
        for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
            restart();
            Builder file(dimension);
            file.arc({.start = 36000000, .primary = 1, .secondary = 1});
            // The sweep is written over the finished bytes at offset 40, so that patterns such as
            // the negative zero arrive exactly as listed. The cast changes the type and keeps the
            // bits.
            Bytes bytes = lastElement(file);
            const auto sweep = dgnbuild::int32Bytes(static_cast<int32_t>(c.stored));
            std::copy(sweep.begin(), sweep.end(), bytes.begin() + 40);
            hold(bytes);
            const Call* add = translate(dgnAddArc);
            ASSERT_NE(add, nullptr);
            const auto arc = added<ArcDescriptor>(add);
            EXPECT_DOUBLE_EQ(arc.sweepAngle, c.degrees) << std::hex << c.stored;
            // 36000000 / 360000 = 100. The start lies in the 4 bytes just before the sweep and
            // must not be affected by it.
            EXPECT_EQ(arc.startAngle, 100.0) << std::hex << c.stored;
        }
    }
}

TEST_F(Ellipses, ArcPenAndCallOrder)
{
    hold(Builder().arc({.primary = 1, .secondary = 1}, {.symbology = {.style = 3, .colour = 4}}));
    const Call* add = translate(dgnAddArc);
    ASSERT_NE(add, nullptr);
    // Unlike a 2D ellipse, an arc needs no vkGetRotation or vkRotateObject, because its rotation
    // is already part of the start angle.
    EXPECT_EQ(callNames(), (std::vector<std::string>{"vkInitObject", "vkAddLayer",
                                                     "vkSetActiveLayer", "vkAddObject"}));
    EXPECT_EQ(add->pointer(0), &drawing);
    EXPECT_EQ(add->pointer(1), nullptr);
    // The descriptor handed over is the very one that vkInitObject prepared.
    EXPECT_EQ(add->pointer(3), callsNamed("vkInitObject").at(0)->pointer(0));
    // Nothing is done to the arc after it is added, so no reference to it is asked back.
    EXPECT_EQ(add->pointer(4), nullptr);
    const auto arc = added<ArcDescriptor>(add);
    EXPECT_EQ(arc.pen.style, VK_PEN_DASH);
    EXPECT_EQ(arc.pen.colour, 0x00FFFFu);
}

// A failing layer step on the first element ends the run with its code; a failing
// vkAddObject is passed on too.
TEST_F(Ellipses, FailuresArePassedOn)
{
    for (const char* failing : {"vkAddLayer", "vkSetActiveLayer", "vkAddObject"}) {
        for (int kind = 0; kind < 2; ++kind) {
            restart();
            recording::failCall(failing, -13);
            Builder file;
            file.signature();
            if (kind == 0)
                file.ellipse({.primary = 1, .secondary = 1});
            else
                file.arc({.primary = 1, .secondary = 1});
            // The line is there to be missed: if the run went on after the failure, it would raise
            // the count of vkAddObject calls below.
            file.line({0, 0}, {1, 1}).endOfDesign();
            EXPECT_EQ(convert(file), -13) << failing << ", kind " << kind;
            // A layer failure comes before the object is added, hence 0. When vkAddObject itself
            // fails, its one call is that of the ellipse or arc.
            EXPECT_EQ(countOf("vkAddObject"), std::string(failing) == "vkAddObject" ? 1u : 0u)
                << failing << ", kind " << kind;
        }
    }
}

}  // namespace
