// How the vector kernel keeps what it is given: points in a compact form that must give back
// the very bytes it was handed, and the extents, layer and kind counts kept as objects come
// and turn, which must equal what a pass over every object gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/toolkit/vector_fixture.h"
#include "toolkit/vkx/drawing_memory.h"

using namespace vectortest;

namespace {

bool sameBytes(const VectorPoint& a, const VectorPoint& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Extents as a pass over every object's own bounds unites them, in order.
void expectExtentsOfEveryObject(TestDrawing& drawing)
{
    const VkxDrawingInfo info = drawing.info();
    ASSERT_GT(info.objectCount, 0);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int32_t i = 0; i < info.objectCount; ++i) {
        const VkxObjectInfo o = drawing.object(i);
        minX = i == 0 ? o.boundsMinX : std::min(minX, o.boundsMinX);
        minY = i == 0 ? o.boundsMinY : std::min(minY, o.boundsMinY);
        maxX = i == 0 ? o.boundsMaxX : std::max(maxX, o.boundsMaxX);
        maxY = i == 0 ? o.boundsMaxY : std::max(maxY, o.boundsMaxY);
    }
    EXPECT_EQ(info.empty, 0);
    EXPECT_EQ(info.minX, minX);
    EXPECT_EQ(info.minY, minY);
    EXPECT_EQ(info.maxX, maxX);
    EXPECT_EQ(info.maxY, maxY);
}

VectorRotation aboutZ(double degrees)
{
    return VectorRotation{{0.0, 0.0, degrees}};
}

}  // namespace

TEST(VectorStore, PointsComeBackByteForByteWhateverTheirForm)
{
    const double big = 2147483648.0;  // one past the largest int32_t
    const struct {
        const char* what;
        std::vector<VectorPoint> points;
    } cases[] = {
        {"whole numbers in plan", {point(0, 0), point(-2147483648.0, 2147483647.0), point(7, -9)}},
        {"whole heights", {point(1, 2, 3), point(4, 5, -2147483648.0), point(6, 7)}},
        {"a negative zero", {point(1, 2), point(-0.0, 5)}},
        {"a negative zero height", {point(1, 2), point(3, 4, -0.0)}},
        {"a fraction", {point(1, 2), point(3.5, 4)}},
        {"a fractional height", {point(1, 2, 0.25)}},
        {"beyond 32 bits", {point(big, 0), point(0, -big - 1)}},
        {"16-bit steps at their limits",
         {point(100000, -5), point(100000 + 32767, -5 - 32768), point(100000, -5)}},
        {"16-bit steps that walk far from the first point",
         {point(0, 0), point(32767, -32768), point(65534, -65536), point(98301, -98304),
          point(131068, -131072)}},
        {"a step just past 16 bits", {point(0, 0), point(32768, 1)}},
        {"a step just past 16 bits down", {point(7, 7), point(7, 7 - 32769)}},
        {"16-bit steps at the ends of 32 bits",
         {point(2147483647.0, -2147483648.0), point(2147483647.0 - 32768, -2147483648.0 + 32767)}},
        {"24-bit steps at their limits",
         {point(-3, 9), point(-3 + 8388607, 9 - 8388608), point(-3, 9), point(-3 - 8388608, 9),
          point(-3 - 8388608 + 1, 10)}},
        {"a step just past 24 bits", {point(0, 0), point(8388608, 0), point(8388608, 1)}},
        {"a step just past 24 bits down", {point(5, 0), point(6, 1), point(6, 1 - 8388609)}},
        {"24-bit steps at the ends of 32 bits",
         {point(-2147483648.0, 2147483647.0), point(-2147483648.0 + 8388607, 2147483647.0 - 8388608),
          point(-2147483648.0, 2147483647.0)}},

        {"a D-float's range", {point(1.7e38, -1.7e38, 1e-300)}},
    };
    TestDrawing drawing;
    drawing.addActiveLayer();
    for (const auto& c : cases) {
        std::vector<VectorPoint> points = c.points;
        PolylineDescriptor d = polyline(points.data(), static_cast<int32_t>(points.size()));
        ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &d), VK_SUCCESS) << c.what;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const VkxObjectInfo o = drawing.object(static_cast<int32_t>(i));
        ASSERT_EQ(o.pointCount, static_cast<int32_t>(cases[i].points.size()));
        for (int32_t p = 0; p < o.pointCount; ++p)
            EXPECT_TRUE(sameBytes(o.points[p], cases[i].points[static_cast<size_t>(p)]))
                << "point " << p;
    }
}

TEST(VectorStore, APointsReservedFieldIsNotKept)
{
    // A translator leaves it as its point buffer held it; it comes back 0 in every form.
    TestDrawing drawing;
    drawing.addActiveLayer();
    std::vector<VectorPoint> points = {{1, 2, 0, 7}, {1, 2, 3, -1}, {1.5, 2, 0, 99}};
    for (VectorPoint& p : points) {
        PolylineDescriptor d = polyline(&p, 1);
        ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &d), VK_SUCCESS);
    }
    for (int32_t i = 0; i < 3; ++i) {
        VectorPoint expected = points[static_cast<size_t>(i)];
        expected.reserved = 0;
        EXPECT_TRUE(sameBytes(drawing.object(i).points[0], expected)) << "object " << i;
    }
}

TEST(VectorStore, ManyAndLongObjectsKeepTheirPointsAcrossTheStoresBlocks)
{
    // Enough objects to fill many blocks of the store, some of them longer than a block.
    TestDrawing drawing;
    drawing.addActiveLayer();
    auto pointOf = [](int object, int i) {
        return point(object * 1000 + i, -object, object % 3 == 0 ? i : 0);
    };
    auto lengthOf = [](int object) { return object % 97 == 0 ? 20000 : 1 + object % 40; };
    constexpr int kObjects = 3000;
    for (int object = 0; object < kObjects; ++object) {
        std::vector<VectorPoint> points;
        for (int i = 0; i < lengthOf(object); ++i)
            points.push_back(pointOf(object, i));
        if (object % 5 == 0)
            points.back().x += 0.5;  // the whole object keeps full VectorPoints
        PolylineDescriptor d = polyline(points.data(), static_cast<int32_t>(points.size()));
        ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &d), VK_SUCCESS);
    }
    for (int object = 0; object < kObjects; ++object) {
        const VkxObjectInfo o = drawing.object(object);
        ASSERT_EQ(o.pointCount, lengthOf(object));
        for (int i = 0; i < o.pointCount; ++i) {
            VectorPoint expected = pointOf(object, i);
            if (object % 5 == 0 && i + 1 == o.pointCount)
                expected.x += 0.5;
            ASSERT_TRUE(sameBytes(o.points[i], expected)) << "object " << object << " point " << i;
        }
    }
}

TEST(VectorStore, ADrawingOfManyLargeChunksKeepsEveryObjectApart)
{
    // Some 20 MB of points and tens of blocks of records, so that the store's largest chunks
    // (mapped whole, the records' blocks among the points) are used many times over: an
    // object whose memory overlapped another's, or a chunk given back too soon, would change
    // a point here.
    TestDrawing drawing;
    drawing.addActiveLayer();
    auto pointOf = [](int object, int i) {
        const double fraction = object % 4 == 0 ? 0.25 : 0.0;  // full VectorPoints
        return point(object + fraction, i - object, object % 7 == 0 ? i + 1 : 0);
    };
    auto lengthOf = [](int object) { return 1 + object % 31; };
    constexpr int kObjects = 150000;
    std::vector<VectorPoint> points;
    for (int object = 0; object < kObjects; ++object) {
        points.clear();
        for (int i = 0; i < lengthOf(object); ++i)
            points.push_back(pointOf(object, i));
        PolylineDescriptor d = polyline(points.data(), static_cast<int32_t>(points.size()));
        ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &d), VK_SUCCESS) << "object " << object;
    }
    ASSERT_EQ(drawing.info().objectCount, kObjects);
    for (int object = 0; object < kObjects; ++object) {
        const VkxObjectInfo o = drawing.object(object);
        ASSERT_EQ(o.kind, VK_OBJECT_POLYLINE) << "object " << object;
        ASSERT_EQ(o.pointCount, lengthOf(object)) << "object " << object;
        for (int i = 0; i < o.pointCount; ++i)
            ASSERT_TRUE(sameBytes(o.points[i], pointOf(object, i)))
                << "object " << object << " point " << i;
    }
}

// With the memory of freed drawings kept (vkxKeepDrawingMemory), threads that make and free
// large drawings one after another take each other's chunks: every drawing still holds
// exactly its own objects, whatever the chunks held before, and no chunk serves two drawings.
TEST(VectorStore, DrawingsMadeInKeptMemoryKeepEveryObjectApart)
{
    ASSERT_EQ(vkxKeepDrawingMemory(64), VK_SUCCESS);
    constexpr int kThreads = 4, kRounds = 3, kObjects = 25000;
    auto pointOf = [](int thread, int round, int object, int i) {
        return point(thread * 1e6 + round * 1e5 + object + 0.25, i - object, i + thread);
    };
    std::atomic<int> wrong{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    TestDrawing drawing;  // some 4 MB of points: two large chunks and more
                    drawing.addActiveLayer();
                    std::vector<VectorPoint> points;
                    for (int object = 0; object < kObjects; ++object) {
                        points.clear();
                        for (int i = 0; i < 1 + object % 11; ++i)
                            points.push_back(pointOf(t, round, object, i));
                        PolylineDescriptor d =
                            polyline(points.data(), static_cast<int32_t>(points.size()));
                        if (drawing.add(VK_OBJECT_POLYLINE, &d) != VK_SUCCESS)
                            ++wrong;
                    }
                    for (int object = 0; object < kObjects; ++object) {
                        const VkxObjectInfo o = drawing.object(object);
                        bool same = o.pointCount == 1 + object % 11;
                        for (int i = 0; same && i < o.pointCount; ++i)
                            same = sameBytes(o.points[i], pointOf(t, round, object, i));
                        wrong += !same;
                    }
                }
            });
        }
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(vkxKeepDrawingMemory(0), VK_SUCCESS);
}

TEST(VectorStore, TurningKeepsThePointsAsTheTurnComputesThem)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    std::vector<VectorPoint> points = {point(10, 0), point(20, 5, 3)};
    PolylineDescriptor d = polyline(points.data(), 2);
    VectorObjectRef ref{};
    ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &d, &ref), VK_SUCCESS);

    // Whole numbers turned by 30 degrees about a fractional centre are fractions; turned back
    // by -30 they are whatever the arithmetic gives, kept exactly.
    const VectorPoint centre = point(0.5, 0.25);
    for (double degrees : {30.0, -30.0, 90.0}) {
        SCOPED_TRACE(degrees);
        const VectorRotation turn = aboutZ(degrees);
        ASSERT_EQ(vkRotateObject(drawing.get(), &turn, &ref, &centre, 0), VK_SUCCESS);
        const double angle = degrees * M_PI / 180.0;
        const double c = std::cos(angle), s = std::sin(angle);
        for (VectorPoint& p : points) {
            const double dx = p.x - centre.x, dy = p.y - centre.y;
            p.x = centre.x + dx * c - dy * s;
            p.y = centre.y + dx * s + dy * c;
        }
        const VkxObjectInfo o = drawing.object(0);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(sameBytes(o.points[i], points[static_cast<size_t>(i)])) << "point " << i;
    }
    EXPECT_EQ(drawing.object(0).rotation.angles[2], 90.0);
}

// A turn gives an object room for its rotation: where it lay, when it is the object just
// added (a conversion turns each text as it adds it), or elsewhere, when it is an earlier one;
// and, when its points move off whole numbers, room for another form. Every other field stays
// as added, and an object turned either way reads back as its twin turned the other way.
TEST(VectorStore, TurningKeepsEveryOtherFieldWhereverTheObjectsRoomComesFrom)
{
    struct Fields {
        int32_t kind, layer, pointCount, textLength, alignment, hasBrush, closed;
        double radii[2], angles[2], height, width;
        std::string text, face;
        VectorPen pen;
        VectorBrush brush;
        std::vector<VectorPoint> points;
        VectorRotation rotation;
    };
    const auto fieldsOf = [](TestDrawing& drawing, int32_t index) {
        const VkxObjectInfo o = drawing.object(index);
        Fields f{o.kind, o.layer, o.pointCount, o.textLength, o.alignment, o.hasBrush, o.closed,
                 {o.radii[0], o.radii[1]}, {o.angles[0], o.angles[1]}, o.height, o.width,
                 o.text ? o.text : "", o.fontFace ? o.fontFace : "", o.pen, o.brush,
                 std::vector<VectorPoint>(o.points, o.points + o.pointCount), o.rotation};
        return f;
    };
    const auto expectSameBut = [](const Fields& a, const Fields& b, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.layer, b.layer);
        EXPECT_EQ(a.pointCount, b.pointCount);
        EXPECT_EQ(a.textLength, b.textLength);
        EXPECT_EQ(a.alignment, b.alignment);
        EXPECT_EQ(a.hasBrush, b.hasBrush);
        EXPECT_EQ(a.closed, b.closed);
        EXPECT_EQ(std::memcmp(a.radii, b.radii, sizeof a.radii), 0);
        EXPECT_EQ(std::memcmp(a.angles, b.angles, sizeof a.angles), 0);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.face, b.face);
        EXPECT_EQ(std::memcmp(&a.pen, &b.pen, sizeof a.pen), 0);
        EXPECT_EQ(std::memcmp(&a.brush, &b.brush, sizeof a.brush), 0);
    };

    // By nothing in plan about the objects' own first point (no point moves), by a quarter
    // about the origin (the points stay whole numbers), by 30 degrees off it (they do not).
    const struct {
        const char* what;
        VectorPoint centre;
        double degrees;
    } turns[] = {{"in place", point(10, 20), 0.0}, {"to whole numbers", point(0, 0), 90.0},
                 {"off whole numbers", point(0.5, 0), 30.0}};
    for (const auto& t : turns) {
        TestDrawing drawing;
        drawing.addActiveLayer();
        VectorPoint vertices[] = {point(10, 20), point(30, 20), point(30, 50)};
        const auto addOne = [&](int32_t type) {
            VectorObjectRef ref{};
            LineDescriptor l = line(vertices[0], vertices[1]);
            PolylineDescriptor pl = polyline(vertices, 3);
            PolygonDescriptor pg = polygon(vertices, 3, solid(0x123456));
            EllipseDescriptor e = ellipse(vertices[0], 7.5, 2.25);
            ArcDescriptor a = arc(vertices[0], 4, 15, 200);
            TextDescriptor x = text(vertices[0], "turned text", 6.5, 3.25);
            x.alignment = VK_ALIGN_CENTRE;
            void* descriptors[] = {&l, &pl, &pg, &e, &a, &x};
            const int32_t types[] = {VK_OBJECT_LINE, VK_OBJECT_POLYLINE, VK_OBJECT_POLYGON,
                                     VK_OBJECT_ELLIPSE, VK_OBJECT_ARC, VK_OBJECT_TEXT};
            for (int k = 0; k < 6; ++k) {
                if (types[k] == type) {
                    EXPECT_EQ(drawing.add(type, descriptors[k], &ref), VK_SUCCESS);
                }
            }
            return ref;
        };
        for (int32_t type : {VK_OBJECT_LINE, VK_OBJECT_POLYLINE, VK_OBJECT_POLYGON,
                             VK_OBJECT_ELLIPSE, VK_OBJECT_ARC, VK_OBJECT_TEXT}) {
            SCOPED_TRACE(t.what);
            const VectorObjectRef earlier = addOne(type);
            const VectorObjectRef last = addOne(type);
            const Fields added = fieldsOf(drawing, static_cast<int32_t>(earlier.id - 1));
            VectorRotation rotation = aboutZ(t.degrees);
            rotation.angles[0] = 30.0;  // a rotation that is no turn in plan is kept all the same
            ASSERT_EQ(vkRotateObject(drawing.get(), &rotation, &last, &t.centre, 0), VK_SUCCESS);
            ASSERT_EQ(vkRotateObject(drawing.get(), &rotation, &earlier, &t.centre, 0), VK_SUCCESS);
            const Fields one = fieldsOf(drawing, static_cast<int32_t>(earlier.id - 1));
            const Fields other = fieldsOf(drawing, static_cast<int32_t>(last.id - 1));
            expectSameBut(added, one, "the earlier object");
            expectSameBut(added, other, "the object just added");
            for (const Fields* f : {&one, &other}) {
                EXPECT_EQ(f->rotation.angles[0], 30.0);
                EXPECT_EQ(f->rotation.angles[2], t.degrees);
            }
            ASSERT_EQ(one.points.size(), other.points.size());
            for (size_t i = 0; i < one.points.size(); ++i)
                EXPECT_TRUE(sameBytes(one.points[i], other.points[i])) << "point " << i;
            if (t.degrees == 0.0) {
                for (size_t i = 0; i < one.points.size(); ++i)
                    EXPECT_TRUE(sameBytes(one.points[i], added.points[i])) << "point " << i;
            }
        }
    }
}

TEST(VectorStore, ATurnThatMovesNoPointStillAddsToTheRotation)
{
    // Turned about its own origin by angles that leave its plan alone, a text keeps its point
    // and its box, and its rotation sums every turn.
    TestDrawing drawing;
    drawing.addActiveLayer();
    TextDescriptor t = text(point(30, 40), "GATE");
    VectorObjectRef ref{};
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t, &ref), VK_SUCCESS);
    const VkxObjectInfo before = drawing.object(0);
    for (const VectorRotation& turn : {VectorRotation{{10.0, 0.0, 0.0}},
                                       VectorRotation{{0.0, -4.0, 0.0}}, VectorRotation{}}) {
        ASSERT_EQ(vkRotateObject(drawing.get(), &turn, &ref, &t.origin, 0), VK_SUCCESS);
    }
    const VkxObjectInfo after = drawing.object(0);
    EXPECT_EQ(after.rotation.angles[0], 10.0);
    EXPECT_EQ(after.rotation.angles[1], -4.0);
    EXPECT_EQ(after.rotation.angles[2], 0.0);
    EXPECT_TRUE(sameBytes(after.points[0], before.points[0]));
    EXPECT_EQ(after.boundsMaxX, before.boundsMaxX);
    expectExtentsOfEveryObject(drawing);
}

TEST(VectorStore, ExtentsFollowAddedAndTurnedObjectsAsAPassWould)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    EXPECT_EQ(drawing.info().empty, 1);

    LineDescriptor wide = line(point(-100, 0), point(100, 0));
    VectorObjectRef wideRef{};
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &wide, &wideRef), VK_SUCCESS);
    EllipseDescriptor e = ellipse(point(5, 5), 8, 2);
    ASSERT_EQ(drawing.add(VK_OBJECT_ELLIPSE, &e), VK_SUCCESS);
    expectExtentsOfEveryObject(drawing);

    // The last object turned, as a conversion turns every text it adds.
    TextDescriptor t = text(point(0, 40), "NORTH");
    VectorObjectRef textRef{};
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t, &textRef), VK_SUCCESS);
    for (double degrees : {0.0, 90.0, 45.0}) {
        SCOPED_TRACE(degrees);
        const VectorRotation turn = aboutZ(degrees);
        ASSERT_EQ(vkRotateObject(drawing.get(), &turn, &textRef, &t.origin, 0), VK_SUCCESS);
        expectExtentsOfEveryObject(drawing);
    }

    // An earlier object turned: the line that made the extents' width now stands upright, and
    // the extents shrink to what the others and it now reach.
    const VectorRotation upright = aboutZ(90);
    const VectorPoint origin = point(0, 0);
    ASSERT_EQ(vkRotateObject(drawing.get(), &upright, &wideRef, &origin, 0), VK_SUCCESS);
    expectExtentsOfEveryObject(drawing);
    EXPECT_LT(drawing.info().maxX, 100);

    // Objects added after it extend the extents again.
    LineDescriptor far = line(point(500, 500), point(501, 501));
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &far), VK_SUCCESS);
    expectExtentsOfEveryObject(drawing);
    EXPECT_EQ(drawing.info().maxX, 501);
}

// A turned ellipse is bounded by the box of its turned axes: 40 by 10 half-axes turned by a
// quarter stand 10 wide and 40 tall; by 30 degrees the box is sqrt(a^2 c^2 + b^2 s^2) and
// sqrt(a^2 s^2 + b^2 c^2) each side.
TEST(VectorStore, ATurnedEllipseIsBoundedByItsTurnedAxes)
{
    const struct {
        double degrees, halfWidth, halfHeight;
    } cases[] = {{90, 10, 40}, {30, std::sqrt(1600 * 0.75 + 100 * 0.25), std::sqrt(1600 * 0.25 + 100 * 0.75)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        TestDrawing drawing;
        drawing.addActiveLayer();
        EllipseDescriptor e = ellipse(point(100, 200), 40, 10);
        VectorObjectRef ref{};
        ASSERT_EQ(drawing.add(VK_OBJECT_ELLIPSE, &e, &ref), VK_SUCCESS);
        const VectorRotation turn = aboutZ(c.degrees);
        ASSERT_EQ(vkRotateObject(drawing.get(), &turn, &ref, &e.centre, 0), VK_SUCCESS);
        const VkxDrawingInfo info = drawing.info();
        EXPECT_NEAR(info.minX, 100 - c.halfWidth, 1e-9);
        EXPECT_NEAR(info.maxX, 100 + c.halfWidth, 1e-9);
        EXPECT_NEAR(info.minY, 200 - c.halfHeight, 1e-9);
        EXPECT_NEAR(info.maxY, 200 + c.halfHeight, 1e-9);
        EXPECT_EQ(drawing.object(0).rotation.angles[2], c.degrees);
    }
}

TEST(VectorStore, CountsOfEachKindAndLayerAreKeptAsObjectsCome)
{
    TestDrawing drawing;
    const VectorLayerRef first = drawing.addActiveLayer("first");
    LineDescriptor l = line(point(0, 0), point(1, 1));
    ArcDescriptor a = arc(point(0, 0), 5, 0, 90);
    TextDescriptor t = text(point(0, 0), "A");
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_ARC, &a), VK_SUCCESS);
    const VectorLayerRef second = drawing.addActiveLayer("second");
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t), VK_SUCCESS);
    ASSERT_EQ(vkAddObject(drawing.get(), &first, VK_OBJECT_TEXT, &t, nullptr), VK_SUCCESS);
    LineDescriptor bad = line(point(std::numeric_limits<double>::infinity(), 0), point(1, 1));
    EXPECT_NE(drawing.add(VK_OBJECT_LINE, &bad), VK_SUCCESS);  // refused: not counted

    const VkxDrawingInfo info = drawing.info();
    EXPECT_EQ(info.objectCount, 5);
    EXPECT_EQ(info.objectsOfKind[VK_OBJECT_LINE], 2);
    EXPECT_EQ(info.objectsOfKind[VK_OBJECT_ARC], 1);
    EXPECT_EQ(info.objectsOfKind[VK_OBJECT_TEXT], 2);
    EXPECT_EQ(info.objectsOfKind[VK_OBJECT_POLYLINE], 0);
    VkxLayerInfo layer{};
    ASSERT_EQ(vkxGetLayer(drawing.get(), static_cast<int32_t>(first.id) - 1, &layer), VK_SUCCESS);
    EXPECT_EQ(layer.objectCount, 4);
    ASSERT_EQ(vkxGetLayer(drawing.get(), static_cast<int32_t>(second.id) - 1, &layer), VK_SUCCESS);
    EXPECT_EQ(layer.objectCount, 1);
}
