// Rotation, extents, size fitting, view state and background of the vector kernel.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <numbers>
#include <vector>

#include "tests/toolkit/vector_fixture.h"

using namespace vectortest;

namespace {

// Absolute slack for rotated coordinates: the cosine of a right angle computed in doubles is about
// 6e-17 rather than 0, so points that should land on whole numbers miss them by a hair. It suits
// the small coordinates used here, and a test with vast ones needs a wider slack of its own.
constexpr double kTolerance = 1e-9;

void expectNear(const VectorPoint& actual, double x, double y)
{
    EXPECT_NEAR(actual.x, x, kTolerance);
    EXPECT_NEAR(actual.y, y, kTolerance);
}

void expectBounds(const VkxObjectInfo& o, double minX, double minY, double maxX, double maxY)
{
    EXPECT_NEAR(o.boundsMinX, minX, kTolerance);
    EXPECT_NEAR(o.boundsMinY, minY, kTolerance);
    EXPECT_NEAR(o.boundsMaxX, maxX, kTolerance);
    EXPECT_NEAR(o.boundsMaxY, maxY, kTolerance);
}

// The third angle is the turn in plan, in degrees counter-clockwise. The other two stay 0, so a
// test using this changes nothing but the plan angle.
VectorRotation aboutZ(double degrees)
{
    return VectorRotation{{0.0, 0.0, degrees}};
}

}  // namespace

TEST(VectorRotation, TurnsATextAboutItsOriginOnTopOfTheDrawingsRotation)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    VectorRotation base = aboutZ(15);
    // The drawing's own rotation is set before the text is added, yet the object ends at 45
    // degrees below and not 60. The kernel therefore doesn't add the 15 by itself, and the caller
    // has to include it in the angle it passes.
    ASSERT_EQ(vkSetRotation(drawing.get(), &base), VK_SUCCESS);

    // What the text translator does: add, read the drawing's rotation, add the text's angle,
    // turn the new object about its origin.
    TextDescriptor t = text(point(10, 20), "Lot 7");
    VectorObjectRef ref{};
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t, &ref), VK_SUCCESS);
    VectorRotation rotation{};
    ASSERT_EQ(vkGetRotation(drawing.get(), &rotation), VK_SUCCESS);
    EXPECT_EQ(rotation.angles[2], 15);
    rotation.angles[2] += 30;
    // 15 from the drawing plus 30 for the text makes 45. As the centre of the turn is the text's
    // own origin, the origin must stay at (10, 20) while the angle changes.
    ASSERT_EQ(vkRotateObject(drawing.get(), &rotation, &ref, &t.origin, 0), VK_SUCCESS);

    VkxObjectInfo o = drawing.object(0);
    EXPECT_EQ(o.rotation.angles[0], 0);
    EXPECT_EQ(o.rotation.angles[1], 0);
    EXPECT_EQ(o.rotation.angles[2], 45);
    expectNear(o.centre, 10, 20);

    // Turned again about another point: the origin moves and the angle grows.
    VectorRotation quarter = aboutZ(90);
    VectorPoint zero = point(0, 0);
    // A quarter turn about (0, 0) takes (x, y) to (-y, x), so the origin (10, 20) lands on (-20,
    // 10). The angle adds to the one the object already has: 45 + 90 = 135.
    ASSERT_EQ(vkRotateObject(drawing.get(), &quarter, &ref, &zero, 0), VK_SUCCESS);
    o = drawing.object(0);
    EXPECT_EQ(o.rotation.angles[2], 135);
    expectNear(o.centre, -20, 10);

    // The text's box turns with it: height 10, five characters of width 5, standing on its
    // baseline at the left as a text without an alignment does.
    double c = std::cos(135 * M_PI / 180), s = std::sin(135 * M_PI / 180);
    // Corners relative to the text's origin, before turning: five characters of width 5 give 25,
    // and the height gives 10.
    std::vector<std::pair<double, double>> corners = {{0, 0}, {25, 0}, {25, 10}, {0, 10}};
    // The limits start far outside the picture and the wrong way round, so the first corner
    // replaces all four.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (auto [dx, dy] : corners) {
        // Each corner is turned about (0, 0) and then moved to the text's origin. For (25, 0) at
        // 135 degrees, both the cosine and sine terms are 17.68 in size, giving about (-37.68,
        // 27.68). All four corners are needed, since after a turn each side of the upright box may
        // come from a different one.
        double x = -20 + dx * c - dy * s, y = 10 + dx * s + dy * c;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    expectBounds(o, minX, minY, maxX, maxY);
}

TEST(VectorRotation, TurnsEveryKindAboutTheGivenCentre)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    LineDescriptor l = line(point(2, 1), point(3, 1));
    // The polyline and the polygon are both described by this one array. The height of 7 on the
    // last vertex is there to be found again after the turn.
    VectorPoint vertices[] = {point(1, 1), point(2, 1), point(2, 2, 7)};
    PolylineDescriptor pl = polyline(vertices, 3);
    PolygonDescriptor pg = polygon(vertices, 3);
    EllipseDescriptor e = ellipse(point(3, 1), 4, 1);
    ArcDescriptor a = arc(point(1, 3), 2, 10, 80);
    // Sized before the adds, so that each call can write straight into its own element. The order
    // matches the object indices read back below.
    std::vector<VectorObjectRef> refs(5);
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l, &refs[0]), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &pl, &refs[1]), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_POLYGON, &pg, &refs[2]), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_ELLIPSE, &e, &refs[3]), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_ARC, &a, &refs[4]), VK_SUCCESS);

    // The first two angles are not 0, to show that they are recorded on the object but don't move
    // its points: the positions expected below are those of a plain quarter turn in plan.
    VectorRotation quarter{{5.0, -5.0, 90.0}};
    VectorPoint centre = point(1, 1);
    for (const VectorObjectRef& ref : refs)
        ASSERT_EQ(vkRotateObject(drawing.get(), &quarter, &ref, &centre, 0), VK_SUCCESS);

    for (int i = 0; i < 5; ++i) {
        VectorRotation r = drawing.object(i).rotation;
        EXPECT_EQ(r.angles[0], 5);
        EXPECT_EQ(r.angles[1], -5);
        EXPECT_EQ(r.angles[2], 90);
    }
    // About (1, 1) a quarter turn takes (x, y) to (2 - y, x). The line's ends (2, 1) and (3, 1) so
    // become (1, 2) and (1, 3), and the same rule gives the expected points of the other kinds.
    VkxObjectInfo o = drawing.object(0);
    expectNear(o.points[0], 1, 2);
    expectNear(o.points[1], 1, 3);
    for (int index : {1, 2}) {
        o = drawing.object(index);
        expectNear(o.points[0], 1, 1);
        expectNear(o.points[1], 1, 2);
        expectNear(o.points[2], 0, 2);
        EXPECT_EQ(o.points[2].z, 7);  // turning in plan leaves heights alone
    }
    o = drawing.object(3);
    expectNear(o.centre, 1, 3);
    // The radii aren't swapped by the turn. They stay as given, and the object's angle tells which
    // way they lie.
    EXPECT_EQ(o.radii[0], 4);
    // With radius 4 now along y and 1 along x about (1, 3), the box runs from 1 - 1 to 1 + 1
    // across and from 3 - 4 to 3 + 4 up.
    expectBounds(o, 0, -1, 2, 7);  // the primary axis now lies along y
    o = drawing.object(4);
    expectNear(o.centre, -1, 1);
    EXPECT_EQ(o.angles[0], 10);  // the start is turned by the rotation when painted
    // Drawn from 100 to 180 degrees about the turned centre.
    const double rad = std::numbers::pi / 180;
    // The end at 180 degrees gives the left and lower sides, (-3, 1), and the start at 100 degrees
    // the right and upper ones, about (-1.35, 2.97). The sweep passes no other extreme point of
    // the circle, so a box of the whole circle would fail here.
    expectBounds(o, -3, 1, -1 + 2 * std::cos(100 * rad), 1 + 2 * std::sin(100 * rad));
}

TEST(VectorRotation, RefusesEmptyReferencesAndBadRecordsLeavingObjectsAlone)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    LineDescriptor l = line(point(2, 0), point(3, 0));
    VectorObjectRef good{};
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l, &good), VK_SUCCESS);

    // A text whose add failed still gets turned by the translator: its reference is empty.
    TextDescriptor t = text(point(0, 0), nullptr);
    // The reference starts out naming the line, so the failing add has to empty it. Were it left
    // as it was, the turn below would succeed and move the line instead of a text.
    VectorObjectRef failed{good.id};
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t, &failed), VK_ERR_BAD_RECORD);
    VectorRotation r = aboutZ(90);
    VectorPoint centre = point(0, 0);
    EXPECT_EQ(vkRotateObject(drawing.get(), &r, &failed, &centre, 0), VK_ERR_EMPTY_REF);

    // An id that no object has is answered like an empty reference, and so is a null one. A
    // missing rotation or centre is a bad record instead.
    VectorObjectRef unknown{good.id + 1};
    EXPECT_EQ(vkRotateObject(drawing.get(), &r, &unknown, &centre, 0), VK_ERR_EMPTY_REF);
    EXPECT_EQ(vkRotateObject(drawing.get(), &r, nullptr, &centre, 0), VK_ERR_EMPTY_REF);
    EXPECT_EQ(vkRotateObject(drawing.get(), nullptr, &good, &centre, 0), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkRotateObject(drawing.get(), &r, &good, nullptr, 0), VK_ERR_BAD_RECORD);
    // The last argument has to be 0, and any other value tried here is refused even with a good
    // reference, rotation and centre.
    EXPECT_EQ(vkRotateObject(drawing.get(), &r, &good, &centre, 1), VK_ERR_BAD_RECORD);
    VectorRotation nan = aboutZ(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(vkRotateObject(drawing.get(), &nan, &good, &centre, 0), VK_ERR_BAD_RECORD);
    // Finite, but far beyond the 1e100 up to which the kernel keeps coordinates, so being a number
    // is not enough for a centre.
    VectorPoint far = point(1e300, 0);
    EXPECT_EQ(vkRotateObject(drawing.get(), &r, &good, &far, 0), VK_ERR_BAD_RECORD);

    // Read after all the refusals: neither the point nor the angle may show a trace of them, so a
    // record must be checked in full before the object is changed.
    VkxObjectInfo o = drawing.object(0);
    expectNear(o.points[0], 2, 0);
    EXPECT_EQ(o.rotation.angles[2], 0);
    EXPECT_EQ(vkGetRotation(drawing.get(), nullptr), VK_ERR_BAD_RECORD);
}

TEST(VectorExtents, UniteEllipsesByTheirRadiiArcsByTheirDrawnPartsAndTextsByTheirBoxes)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    // A layer alone gives a drawing no extents; it takes an object to do that.
    EXPECT_TRUE(drawing.info().empty);

    // The second radius is negative on purpose. The box takes its size without the sign, so it
    // runs from -5 to 5 and is not turned inside out.
    EllipseDescriptor e = ellipse(point(0, 0), 10, -5);
    // The second angle is a sweep and not an end: from -90 degrees it runs by 180 to 90, through
    // (103, 0). The left half is never drawn, so the box begins at x = 100 and not at 97.
    ArcDescriptor a = arc(point(100, 0), 3, -90, 180);  // the right half of its circle
    ASSERT_EQ(drawing.add(VK_OBJECT_ELLIPSE, &e), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_ARC, &a), VK_SUCCESS);
    expectBounds(drawing.object(0), -10, -5, 10, 5);
    expectBounds(drawing.object(1), 100, -3, 103, 3);

    TextDescriptor t = text(point(50, 40), "abcd", 10, 5);  // 20 wide, 10 high
    t.alignment = VK_ALIGN_LEFT + VK_ALIGN_BOTTOM;
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t), VK_SUCCESS);
    VkxDrawingInfo info = drawing.info();
    EXPECT_FALSE(info.empty);
    // Each kind supplies a side of the union: the ellipse the left and lower ones, the arc the
    // right one at 100 + 3, and the text the upper one at 40 + 10. Leaving out any of the three
    // would show.
    EXPECT_EQ(info.minX, -10);
    EXPECT_EQ(info.minY, -5);
    EXPECT_EQ(info.maxX, 103);
    EXPECT_EQ(info.maxY, 50);
}

// An arc counts by the part that is drawn: its end points and the extreme points of its
// circle that its sweep passes, either way round.
TEST(VectorExtents, AnArcCountsByItsDrawnPart)
{
    const double rad = std::numbers::pi / 180;
    // The ends of an arc reaching 10 degrees either side of 0 on a circle of radius 10, about 9.85
    // across and 1.74 up or down.
    const double c10 = 10 * std::cos(10 * rad), s10 = 10 * std::sin(10 * rad);
    // The sign of the sweep gives its direction, and a start may lie outside one turn: 730 is two
    // turns and 10 degrees, so a sweep of -20 ends at -10 and crosses 0, reaching x = 10. From
    // -100 by 20 it crosses -90 and so reaches y = -10, though neither end does. A sweep of 360 or
    // more either way takes the whole circle, and a sweep of 0 leaves a box without size.
    const struct {
        const char* name;
        double start, sweep, minX, minY, maxX, maxY;
    } cases[] = {
        {"a quarter", 0, 90, 0, 0, 10, 10},
        {"across 0 degrees", 350, 20, c10, -s10, 10, s10},
        {"across 0 degrees, clockwise", 10, -20, c10, -s10, 10, s10},
        {"a start beyond a turn", 730, -20, c10, -s10, 10, s10},
        {"a negative start", -100, 20, 10 * std::cos(-100 * rad), -10, 10 * std::cos(-80 * rad),
         10 * std::sin(-80 * rad)},
        {"half, clockwise from the top", 90, -180, 0, -10, 10, 10},
        {"a full circle", 0, 360, -10, -10, 10, 10},
        {"beyond a full circle", 45, -5965, -10, -10, 10, 10},
        {"no sweep: its start point", 90, 0, 0, 10, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDrawing drawing;
        drawing.addActiveLayer();
        ArcDescriptor a = arc(point(0, 0), 10, c.start, c.sweep);
        ASSERT_EQ(drawing.add(VK_OBJECT_ARC, &a), VK_SUCCESS);
        expectBounds(drawing.object(0), c.minX, c.minY, c.maxX, c.maxY);
    }

    // A sliver of a vast circle, beside a small plan, leaves the plan its extents.
    TestDrawing map;
    map.addActiveLayer();
    LineDescriptor road = line(point(0, 0), point(1000, 500));
    // The circle's top is at (500, 0), since the centre lies one radius below it. The sweep of
    // 0.001 degrees draws some 393 units to the left, within the road's width, and sinks by about
    // 0.0034. Counting the whole circle would put the lower side at -45 million.
    ArcDescriptor curve = arc(point(500, -22.5e6), 22.5e6, 90, 0.001);
    ASSERT_EQ(map.add(VK_OBJECT_LINE, &road), VK_SUCCESS);
    ASSERT_EQ(map.add(VK_OBJECT_ARC, &curve), VK_SUCCESS);
    VkxDrawingInfo info = map.info();
    EXPECT_EQ(info.minX, 0);
    EXPECT_EQ(info.maxX, 1000);
    EXPECT_EQ(info.maxY, 500);
    // A wider slack than kTolerance, because neighbouring doubles near 22.5 million are already
    // about 4e-9 apart.
    EXPECT_NEAR(info.minY, -22.5e6 * (1 - std::cos(0.001 * rad)), 1e-6);
}

TEST(VectorExtents, ATextsBoxFollowsItsAlignment)
{
    struct Case {
        // The alignment says which point of the box sits on the origin. Right and top, for
        // instance, puts the box to the left of and below it, from (-20, -10) to (0, 0). An unset
        // alignment, the value 3 and the sum of middle and bottom all give the same box as left
        // and bottom.
        int32_t alignment;
        double minX, minY, maxX, maxY;
    };
    // Origin (0, 0), four characters 5 wide, 10 high: a box 20 by 10.
    const Case cases[] = {
        {VK_ALIGN_UNSET, 0, 0, 20, 10},
        {3, 0, 0, 20, 10},
        {VK_ALIGN_MIDDLE + VK_ALIGN_BOTTOM, 0, 0, 20, 10},
        {VK_ALIGN_LEFT + VK_ALIGN_TOP, 0, -10, 20, 0},
        {VK_ALIGN_RIGHT + VK_ALIGN_TOP, -20, -10, 0, 0},
        {VK_ALIGN_CENTRE + VK_ALIGN_TOP, -10, -10, 10, 0},
        {VK_ALIGN_LEFT + VK_ALIGN_BOTTOM, 0, 0, 20, 10},
        {VK_ALIGN_RIGHT + VK_ALIGN_MIDDLE, -20, -5, 0, 5},
        {VK_ALIGN_CENTRE + VK_ALIGN_MIDDLE, -10, -5, 10, 5},
    };
    TestDrawing drawing;
    drawing.addActiveLayer();
    // All the texts go into one drawing, so the index has to advance once for each add to read
    // back the text just added.
    int index = 0;
    for (const Case& c : cases) {
        TextDescriptor t = text(point(0, 0), "abcd", 10, 5);
        t.alignment = c.alignment;
        ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t), VK_SUCCESS);
        SCOPED_TRACE(c.alignment);
        expectBounds(drawing.object(index++), c.minX, c.minY, c.maxX, c.maxY);
    }
    // Without a character width, the height stands in for it.
    TextDescriptor narrow = text(point(0, 0), "ab", 10, 0);
    // Two characters with the height of 10 as their width make 20, the same box as four characters
    // of width 5.
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &narrow), VK_SUCCESS);
    expectBounds(drawing.object(index), 0, 0, 20, 10);
}

namespace {

// A drawing whose extents are w by h: a polyline along the edges of that box.
void addBox(TestDrawing& drawing, double w, double h)
{
    // A drawing gets its active layer here, so a caller must not have to add one before. Tests
    // that leave this helper out keep the drawing empty.
    drawing.addActiveLayer();
    // Three corners are enough to span the box. It is placed away from (0, 0), so that a fit that
    // used the largest coordinates in place of the differences would come out wrong.
    VectorPoint corners[] = {point(-7, 3), point(-7 + w, 3), point(-7 + w, 3 + h)};
    PolylineDescriptor pl = polyline(corners, 3);
    // A failed assertion leaves this helper but not the test that called it, which then goes on
    // with an empty drawing.
    ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &pl), VK_SUCCESS);
}

}  // namespace

TEST(VectorFitSize, FitsTheDrawingsAspectInsideTheGivenSize)
{
    struct Case {
        const char* what;
        double w, h;
        int32_t mode, width, height, fittedWidth, fittedHeight;
    };
    // The smaller of the two scales wins. For 100 x 300 in 400 x 400 they are 4 and 1.33, so the
    // height fills 400 and the width becomes 133. A side without extent still gets one pixel, as
    // "flat" and "thin" show, and the mode makes no difference to the result in any row.
    const Case cases[] = {
        {"wide", 200, 100, 0, 400, 400, 400, 200},
        {"tall", 100, 300, 0, 400, 400, 133, 400},
        {"wide in a wider box", 200, 100, 0, 1000, 100, 200, 100},
        {"tall in a taller box", 100, 300, 0, 50, 900, 50, 150},
        {"same aspect", 300, 150, 0, 80, 40, 80, 40},
        {"flat", 100, 0, 0, 400, 400, 400, 1},
        {"thin", 0, 50, 0, 400, 300, 1, 300},
        {"unknown mode", 200, 100, 9, 400, 400, 400, 200},
        {"mode 1", 100, 300, 1, 400, 400, 133, 400},
        {"negative mode", 200, 100, -3, 400, 400, 400, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDrawing drawing;
        addBox(drawing, c.w, c.h);
        // The call reads the room available from these two and writes the fitted size back into
        // them, so each case needs fresh copies.
        int32_t width = c.width, height = c.height;
        ASSERT_EQ(vkFitSize(drawing.get(), c.mode, &width, &height), VK_SUCCESS);
        EXPECT_EQ(width, c.fittedWidth);
        EXPECT_EQ(height, c.fittedHeight);
    }
}

// Extents across the whole range of coordinates the kernel keeps (up to 1e100) keep their aspect.
TEST(VectorFitSize, KeepsTheAspectOfExtentsAcrossTheKernelsRange)
{
    struct Case {
        double x, y;  // the drawing is the line from (-x, -y) to (x, y)
        int32_t fittedWidth, fittedHeight;
    };
    // The extents are twice the coordinates: 2e100 by 0.5e100 is four to one, hence 400 x 100.
    // Values this large overflow a float, and multiplying a few of them together overflows a
    // double too.
    for (const Case& c : {Case{1e100, 0.25e100, 400, 100}, Case{0.25e100, 1e100, 100, 400},
                          Case{1e100, 0, 400, 1}, Case{1e100, 1e100, 400, 400}}) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.y);
        TestDrawing drawing;
        drawing.addActiveLayer();
        VectorPoint ends[] = {point(-c.x, -c.y), point(c.x, c.y)};
        PolylineDescriptor pl = polyline(ends, 2);
        ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &pl), VK_SUCCESS);
        int32_t width = 400, height = 400;
        ASSERT_EQ(vkFitSize(drawing.get(), 0, &width, &height), VK_SUCCESS);
        EXPECT_EQ(width, c.fittedWidth);
        EXPECT_EQ(height, c.fittedHeight);
    }
}

// A host's frame is fitted as it is painted: its window in place of the extents (an empty
// drawing's too), inside the size less the margins, which then come around it; margins that
// leave no room keep the size.
TEST(VectorFitSize, FitsAFramesWindowInsideItsMargins)
{
    struct Case {
        const char* what;
        bool objects;
        std::optional<std::array<double, 4>> window;
        int32_t margin, width, height, fittedWidth, fittedHeight;
    };
    // The margin is taken off both sides before the fit and put back after it. In the first row
    // 420 - 20 leaves 400, the 200 x 100 extents fit as 400 x 200, and the margins make that 420 x
    // 220. With a margin of 200, a 400 x 300 size has no width left and less than no height, so it
    // stays as it was.
    const Case cases[] = {
        {"margins around the extents", true, std::nullopt, 10, 420, 420, 420, 220},
        {"a tall window of a wide drawing", true, std::array{0.0, 0.0, 10.0, 30.0}, 0, 400, 400, 133, 400},
        {"a window and margins", true, std::array{0.0, 0.0, 40.0, 10.0}, 5, 410, 410, 410, 110},
        {"a window of an empty drawing", false, std::array{0.0, 0.0, 30.0, 10.0}, 2, 304, 304, 304, 104},
        {"margins that leave no room", true, std::nullopt, 200, 400, 300, 400, 300},
        {"margins around an empty drawing", false, std::nullopt, 8, 400, 300, 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDrawing drawing;
        if (c.objects)
            addBox(drawing, 200, 100);
        // A null window stands for the drawing's own extents, while the margin applies either way.
        ASSERT_EQ(vkxSetFrame(drawing.get(), c.window ? c.window->data() : nullptr, c.margin),
                  VK_SUCCESS);
        int32_t width = c.width, height = c.height;
        ASSERT_EQ(vkFitSize(drawing.get(), 0, &width, &height), VK_SUCCESS);
        EXPECT_EQ(width, c.fittedWidth);
        EXPECT_EQ(height, c.fittedHeight);
    }
}

TEST(VectorFitSize, LeavesTheSizeOfEmptyDrawingsAndPointsAloneAndRefusesBadSizes)
{
    TestDrawing empty;
    int32_t width = 400, height = 300;
    ASSERT_EQ(vkFitSize(empty.get(), 0, &width, &height), VK_SUCCESS);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);

    TestDrawing dot;
    // All three vertices coincide, so neither side has a length and there is no aspect to keep.
    // That differs from a flat drawing, which has one side to scale by.
    addBox(dot, 0, 0);
    ASSERT_EQ(vkFitSize(dot.get(), 0, &width, &height), VK_SUCCESS);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);

    EXPECT_EQ(vkFitSize(dot.get(), 0, nullptr, &height), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkFitSize(dot.get(), 0, &width, nullptr), VK_ERR_BAD_RECORD);
    int32_t zero = 0;
    // The height is still a good 300 here, so it is the width of 0 that is refused, and the
    // refusal leaves it at 0.
    EXPECT_EQ(vkFitSize(dot.get(), 0, &zero, &height), VK_ERR_BAD_RECORD);
    EXPECT_EQ(zero, 0);
}

TEST(VectorViewState, KeepsWhatTheSettersGiveAndNullPutsTheDefaultBack)
{
    TestDrawing drawing;
    VectorPoint offset = point(5, -6, 7);
    VectorRotation rotation{{1, 2, 3}};
    // The first member holds the record's own size, which the setter checks before it accepts the
    // camera.
    VectorCamera camera{sizeof(VectorCamera), 2.0, 10, 20};
    VectorViewOrigin origin{-3, 4};
    uint32_t grey = 0x808080;
    ASSERT_EQ(vkSetTranslation(drawing.get(), &offset, nullptr), VK_SUCCESS);
    ASSERT_EQ(vkSetRotation(drawing.get(), &rotation), VK_SUCCESS);
    ASSERT_EQ(vkSetCamera(drawing.get(), &camera), VK_SUCCESS);
    ASSERT_EQ(vkSetViewOrigin(drawing.get(), &origin), VK_SUCCESS);
    ASSERT_EQ(vkxSetBackground(drawing.get(), &grey), VK_SUCCESS);

    VkxDrawingInfo info = drawing.info();
    EXPECT_EQ(info.hasTranslation, 1);
    EXPECT_EQ(info.translation.y, -6);
    EXPECT_EQ(info.rotation.angles[1], 2);
    EXPECT_EQ(info.hasCamera, 1);
    EXPECT_EQ(info.camera.zoom, 2.0);
    EXPECT_EQ(info.camera.centreY, 20);
    EXPECT_EQ(info.viewOrigin.x, -3);
    EXPECT_EQ(info.viewOrigin.y, 4);
    EXPECT_EQ(info.hasBackground, 1);
    EXPECT_EQ(info.background, grey);

    // Bad records change nothing.
    VectorCamera noZoom{sizeof(VectorCamera), 0.0, 0, 0};
    // The zoom is valid here, so the wrong size alone must be enough for a refusal.
    VectorCamera wrongSize{12, 1.0, 0, 0};
    VectorPoint nan = point(std::numeric_limits<double>::quiet_NaN(), 0);
    VectorRotation huge{{0, 1e200, 0}};
    // One bit above the 24 that a colour may use.
    uint32_t notAColour = 0x01000000;
    EXPECT_EQ(vkSetCamera(drawing.get(), &noZoom), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkSetCamera(drawing.get(), &wrongSize), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkSetTranslation(drawing.get(), &nan, nullptr), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkSetRotation(drawing.get(), &huge), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkxSetBackground(drawing.get(), &notAColour), VK_ERR_BAD_RECORD);
    // Read again after all five refusals, to find the values of the first round still in place.
    info = drawing.info();
    EXPECT_EQ(info.camera.zoom, 2.0);
    EXPECT_EQ(info.translation.x, 5);
    EXPECT_EQ(info.rotation.angles[2], 3);
    EXPECT_EQ(info.background, grey);

    // What a conversion does at its end, and the painter's own reset of the view.
    ASSERT_EQ(vkSetTranslation(drawing.get(), nullptr, nullptr), VK_SUCCESS);
    ASSERT_EQ(vkSetRotation(drawing.get(), nullptr), VK_SUCCESS);
    ASSERT_EQ(vkSetCamera(drawing.get(), nullptr), VK_SUCCESS);
    ASSERT_EQ(vkSetViewOrigin(drawing.get(), nullptr), VK_SUCCESS);
    ASSERT_EQ(vkxSetBackground(drawing.get(), nullptr), VK_SUCCESS);
    info = drawing.info();
    // Translation, camera and background have a flag that tells unset from set. The rotation and
    // the view origin are checked by value, their default being 0.
    EXPECT_EQ(info.hasTranslation, 0);
    EXPECT_EQ(info.rotation.angles[0], 0);
    EXPECT_EQ(info.rotation.angles[1], 0);
    EXPECT_EQ(info.rotation.angles[2], 0);
    EXPECT_EQ(info.hasCamera, 0);
    EXPECT_EQ(info.viewOrigin.x, 0);
    EXPECT_EQ(info.viewOrigin.y, 0);
    EXPECT_EQ(info.hasBackground, 0);
}
