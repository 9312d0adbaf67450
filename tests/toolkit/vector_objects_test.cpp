// Objects and layers of the vector kernel: what is added is what is read back, copies are
// deep, layers behave as conversions use them, and bad records are refused whole.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/toolkit/vector_fixture.h"
#include "toolkit/vector/drawing/turns.h"

using namespace vectortest;

namespace {

// Compared exactly, without a tolerance: coordinates are to come back as the very doubles that
// went in.
void expectPoint(const VectorPoint& actual, const VectorPoint& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// The pen's record size is left out; what counts is what the pen draws with.
void expectPen(const VectorPen& actual, const VectorPen& expected)
{
    EXPECT_EQ(actual.style, expected.style);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.colour, expected.colour);
}

}  // namespace

TEST(VectorInitObject, SetsOnlyTheCommonHeaderAfterSizeAndType)
{
    // As large as a text descriptor and filled with 0xEE, so that a byte the call leaves alone can
    // be told from one it sets to zero. Bytes 0 to 7 and those from 32 on must keep the fill, 8 to
    // 11 take the stamp, and 12 to 31 become zero. Size and type are therefore the caller's to
    // set.
    unsigned char bytes[sizeof(TextDescriptor)];
    std::memset(bytes, 0xEE, sizeof bytes);
    ASSERT_EQ(vkInitObject(bytes), VK_SUCCESS);
    for (size_t i = 0; i < sizeof bytes; ++i) {
        if (i < 8 || i >= 32) {
            EXPECT_EQ(bytes[i], 0xEE) << "byte " << i;
        }
    }
    uint32_t stamp;
    // Copied out rather than read through a cast pointer, as a byte array need not be aligned for
    // a 32-bit value.
    std::memcpy(&stamp, bytes + 8, sizeof stamp);
    EXPECT_EQ(stamp, VK_OBJECT_STAMP);
    for (size_t i = 12; i < 32; ++i)
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(vkInitObject(nullptr), VK_ERR_BAD_RECORD);
}

// One object of each of the six kinds, with values chosen to differ from one another, so that a
// field read back from the wrong place shows.
TEST(VectorObjects, EveryKindReadsBackAsAdded)
{
    TestDrawing drawing;
    drawing.addActiveLayer("walls");

    LineDescriptor l = line(point(1, 2, 3), point(-4, 5.5, 0), pen(VK_PEN_DOT, 3, 0x123456));
    VectorPoint vertices[] = {point(0, 0), point(10, 0), point(10, 10, 2)};
    PolylineDescriptor pl = polyline(vertices, 3, pen(VK_PEN_DASHDOTDOT, 1, 0xABCDEF));
    PolygonDescriptor pg = polygon(vertices, 3, hollow());
    EllipseDescriptor e = ellipse(point(7, 8, 9), 30, -4);
    ArcDescriptor a = arc(point(-1, -2), 6, 45, -90);
    TextDescriptor t = text(point(100, 200, 1), "Gate A", 12, 6);
    t.alignment = VK_ALIGN_CENTRE + VK_ALIGN_BOTTOM;

    VectorObjectRef refs[6]{};
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l, &refs[0]), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &pl, &refs[1]), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_POLYGON, &pg, &refs[2]), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_ELLIPSE, &e, &refs[3]), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_ARC, &a, &refs[4]), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t, &refs[5]), VK_SUCCESS);
    // An id of 0 is the empty reference, so no object may have it. The inner loop compares each id
    // with those before it, which covers the 15 pairs of six.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(refs[i].id, 0u);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(refs[i].id, refs[j].id);
    }
    ASSERT_EQ(drawing.info().objectCount, 6);

    // Objects are read by index from 0, in the order they were added: the line is 0 and the text
    // is 5.
    VkxObjectInfo o = drawing.object(0);
    EXPECT_EQ(o.kind, VK_OBJECT_LINE);
    EXPECT_STREQ(o.layerName, "walls");
    ASSERT_EQ(o.pointCount, 2);
    expectPoint(o.points[0], l.start);
    expectPoint(o.points[1], l.end);
    expectPen(o.pen, l.pen);
    EXPECT_EQ(o.hasBrush, 0);
    EXPECT_EQ(o.alignment, VK_ALIGN_UNSET);

    // The polyline and the polygon were made from the same three vertices. The polygon still
    // reports three points: its closing side is told by the closed flag, not by the first point
    // given again.
    for (int index : {1, 2}) {
        o = drawing.object(index);
        EXPECT_EQ(o.kind, index == 1 ? VK_OBJECT_POLYLINE : VK_OBJECT_POLYGON);
        ASSERT_EQ(o.pointCount, 3);
        for (int i = 0; i < 3; ++i)
            expectPoint(o.points[i], vertices[i]);
    }
    expectPen(drawing.object(1).pen, pl.pen);
    o = drawing.object(2);
    EXPECT_EQ(o.hasBrush, 1);
    EXPECT_EQ(o.brush.style, VK_BRUSH_HOLLOW);
    EXPECT_EQ(o.closed, 1);

    o = drawing.object(3);
    EXPECT_EQ(o.kind, VK_OBJECT_ELLIPSE);
    expectPoint(o.centre, e.centre);
    EXPECT_EQ(o.radii[0], 30);
    EXPECT_EQ(o.radii[1], -4);  // passed through as given; bounds use its size
    EXPECT_EQ(o.hasBrush, 1);

    o = drawing.object(4);
    EXPECT_EQ(o.kind, VK_OBJECT_ARC);
    expectPoint(o.centre, a.centre);
    // The arc's one radius is read from the first entry. Its angles are the start and the sweep,
    // not the start and the end: from 45, a sweep of -90 stays -90 and is not turned into an end
    // at -45.
    EXPECT_EQ(o.radii[0], 6);
    EXPECT_EQ(o.angles[0], 45);
    EXPECT_EQ(o.angles[1], -90);
    EXPECT_EQ(o.hasBrush, 0);

    o = drawing.object(5);
    EXPECT_EQ(o.kind, VK_OBJECT_TEXT);
    // A text has no centre of its own: its origin is reported in that field.
    expectPoint(o.centre, t.origin);
    EXPECT_STREQ(o.text, "Gate A");
    // The length counts the characters without the terminator: "Gate A" is 6.
    EXPECT_EQ(o.textLength, 6);
    EXPECT_EQ(o.alignment, VK_ALIGN_CENTRE + VK_ALIGN_BOTTOM);
    EXPECT_EQ(o.height, 12);
    EXPECT_EQ(o.width, 6);
    EXPECT_STREQ(o.fontFace, "Arial");
    EXPECT_EQ(o.brush.colour, 0xFF0000u);
    // No rotation was set on this drawing, so the text carries none.
    for (double angle : o.rotation.angles)
        EXPECT_EQ(angle, 0.0);
}

TEST(VectorObjects, TextAlignmentIsUnsetUntilChosenAndUnknownCodesStayUnset)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    // The two tables run in step. The codes that are kept are 0, 1 or 2 plus 0, 4 or 8, as 9 is 8
    // + 1 and 10 is 8 + 2. The codes 3, 12, 16 and -7 cannot be made that way and read back as
    // unset.
    const int32_t given[] = {VK_ALIGN_UNSET, 0, 1, 2, 4, 5, 6, 8, 9, 10, 3, 12, 16, -7};
    const int32_t kept[] = {VK_ALIGN_UNSET, 0, 1, 2, 4, 5, 6, 8, 9, 10,
                            VK_ALIGN_UNSET, VK_ALIGN_UNSET, VK_ALIGN_UNSET, VK_ALIGN_UNSET};
    TextDescriptor fresh = text(point(0, 0), "x");
    EXPECT_EQ(fresh.alignment, VK_ALIGN_UNSET);
    for (size_t i = 0; i < std::size(given); ++i) {
        TextDescriptor t = text(point(0, 0), "x");
        t.alignment = given[i];
        // An unknown alignment does not make the record a bad one: the text is still added.
        ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t), VK_SUCCESS);
        // One text is added in each round, so the object just added has the index i.
        EXPECT_EQ(drawing.object(static_cast<int32_t>(i)).alignment, kept[i]) << given[i];
    }
}

TEST(VectorObjects, EveryValueADesignCanHoldIsKept)
{
    // The largest D-float, the 32-bit limits and a text size of 6 times the largest
    // multiplier: absurd for a drawing, but a file may carry them, and one such element must
    // not fail a whole conversion.
    const double largest = std::ldexp(2.0 - std::ldexp(1.0, -23), 126);
    TestDrawing drawing;
    drawing.addActiveLayer();
    // Centre and radius are both at the limit, about 1.7e38, so the ellipse's left edge lies at
    // twice that, further out than any value given. Doubles hold that with ease.
    EllipseDescriptor e = ellipse(point(-largest, largest), largest, largest);
    LineDescriptor l = line(point(INT32_MIN, INT32_MIN), point(INT32_MAX, INT32_MAX));
    // Multiplied as doubles: 6 times the smallest 32-bit integer is -12884901888, which would
    // overflow an int.
    TextDescriptor t = text(point(0, 0), "big", 6.0 * INT32_MIN, 6.0 * INT32_MAX);
    ASSERT_EQ(drawing.add(VK_OBJECT_ELLIPSE, &e), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t), VK_SUCCESS);
    const VkxDrawingInfo info = drawing.info();
    EXPECT_EQ(info.objectCount, 3);
    EXPECT_EQ(drawing.object(0).radii[0], largest);
    EXPECT_TRUE(std::isfinite(info.minX) && std::isfinite(info.maxY));
    // The bounds take in the radius as well as the centre, hence twice the value. The kernel does
    // refuse larger numbers: 1e200 and 1e300 are among the bad records below.
    EXPECT_LE(info.minX, -2 * largest);
}

TEST(VectorObjects, CopiesAreDeep)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    // The last vertex repeats the first on purpose. Both objects must report four points further
    // down, so the repeated one is neither dropped nor merged.
    std::vector<VectorPoint> vertices = {point(1, 1), point(2, 3), point(5, 8), point(1, 1)};
    char characters[] = "North";
    PolylineDescriptor pl = polyline(vertices.data(), 4);
    PolygonDescriptor pg = polygon(vertices.data(), 4);
    TextDescriptor t = text(point(3, 4), characters);
    ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &pl), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_POLYGON, &pg), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t), VK_SUCCESS);

    // The caller reuses all of its storage, as the filter does with its buffers.
    const std::vector<VectorPoint> original = vertices;
    // Overwritten first and released after, so that a kernel that had kept the pointer would not
    // find the old values there. The expected points were copied out just before.
    for (VectorPoint& v : vertices)
        v = point(-99, -99, -99);
    vertices.clear();
    // clear() alone keeps the vector's storage; this asks for it to be given back.
    vertices.shrink_to_fit();
    // One byte less than the array, which leaves the terminator: a kept pointer would read
    // "ZZZZZ", not run past the end.
    std::memset(characters, 'Z', sizeof characters - 1);
    // The descriptor itself is spoiled too, since the font's face name lies inside the record and
    // not behind a pointer.
    std::memset(static_cast<void*>(&t), 0xCD, sizeof t);
    std::memset(static_cast<void*>(&pl), 0xCD, sizeof pl);

    for (int index : {0, 1}) {
        VkxObjectInfo o = drawing.object(index);
        ASSERT_EQ(o.pointCount, 4);
        for (int i = 0; i < 4; ++i)
            expectPoint(o.points[i], original[i]);
    }
    VkxObjectInfo o = drawing.object(2);
    EXPECT_STREQ(o.text, "North");
    EXPECT_STREQ(o.fontFace, "Arial");
    expectPoint(o.centre, point(3, 4));

    // A face name that fills its whole field is cut to a C string of the field's length.
    TextDescriptor full = text(point(0, 0), "x");
    // The field is left without a terminator. One character of LF_FACESIZE has to give way to it,
    // so the name read back is one shorter than the field.
    std::memset(full.font.lfFaceName, 'F', sizeof full.font.lfFaceName);
    ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &full), VK_SUCCESS);
    EXPECT_EQ(std::string(drawing.object(3).fontFace), std::string(LF_FACESIZE - 1, 'F'));
}

TEST(VectorObjects, ManyObjectsKeepTheirOwnPointsAndTexts)
{
    // Enough objects to make every pool grow several times.
    TestDrawing drawing;
    drawing.addActiveLayer();
    for (int i = 0; i < 2000; ++i) {
        // Vertices and label live for one round of the loop, so the 2000 polylines and 2000 texts
        // depend on the kernel's own copies, and those must survive the growth of what holds them.
        VectorPoint vertices[3] = {point(i, 0), point(i, 1), point(i, 2)};
        std::string label = "t" + std::to_string(i);
        PolylineDescriptor pl = polyline(vertices, 3);
        TextDescriptor t = text(point(i, -1), label.c_str());
        ASSERT_EQ(drawing.add(VK_OBJECT_POLYLINE, &pl), VK_SUCCESS);
        ASSERT_EQ(drawing.add(VK_OBJECT_TEXT, &t), VK_SUCCESS);
    }
    // A sample of 21 pairs, from i = 0 to 1940. Polyline i is object 2i and its text is 2i + 1:
    // for i = 97, object 194 ends at (97, 2) and object 195 reads "t97".
    for (int i = 0; i < 2000; i += 97) {
        VkxObjectInfo pl = drawing.object(2 * i);
        ASSERT_EQ(pl.pointCount, 3);
        EXPECT_EQ(pl.points[2].x, i);
        EXPECT_EQ(pl.points[2].y, 2);
        EXPECT_EQ(std::string(drawing.object(2 * i + 1).text), "t" + std::to_string(i));
    }
}

TEST(VectorLayers, TwoConversionsEachAddTheirOwnLayerOfTheSameName)
{
    TestDrawing drawing;
    LineDescriptor l = line(point(0, 0), point(1, 1));

    // Beginning a drawing keeps the layers and objects already there and clears only which layer
    // is active. The second call below shows both: the add right after it is refused, yet the
    // first line is still counted at the end.
    ASSERT_EQ(vkBeginDrawing(drawing.get()), VK_SUCCESS);
    VectorLayerRef first = drawing.addActiveLayer("0");
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_SUCCESS);

    // A new conversion into the same drawing: nothing is active until its own layer is.
    ASSERT_EQ(vkBeginDrawing(drawing.get()), VK_SUCCESS);
    EXPECT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_ERR_NO_LAYER);
    VectorLayerRef second = drawing.addActiveLayer("0");
    // Layers are told apart by id, not by name: a second "0" is a new layer, not the first one
    // found again.
    EXPECT_NE(first.id, second.id);
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_SUCCESS);
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_SUCCESS);

    VkxDrawingInfo info = drawing.info();
    ASSERT_EQ(info.layerCount, 2);
    // Three, not four: the line that was refused for want of a layer left nothing behind.
    EXPECT_EQ(info.objectCount, 3);
    // This is the layer's index from 0, the one vkxGetLayer takes, and not the id in its
    // reference.
    EXPECT_EQ(info.activeLayer, 1);
    VkxLayerInfo layers[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(vkxGetLayer(drawing.get(), i, &layers[i]), VK_SUCCESS);
        EXPECT_STREQ(layers[i].name, "0");
        EXPECT_EQ(layers[i].visible, 1);
    }
    EXPECT_EQ(layers[0].objectCount, 1);
    EXPECT_EQ(layers[1].objectCount, 2);
    EXPECT_EQ(drawing.object(0).layer, 0);
    EXPECT_EQ(drawing.object(2).layer, 1);
}

TEST(VectorLayers, ObjectsGoToTheActiveOrTheNamedLayer)
{
    TestDrawing drawing;
    LineDescriptor l = line(point(0, 0), point(1, 1));
    // A fresh drawing has no layer, and an add does not make one by itself.
    EXPECT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_ERR_NO_LAYER);

    VectorLayerRef hidden = drawing.addLayer("hidden", 0);
    VectorLayerRef shown = drawing.addActiveLayer("shown");
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_SUCCESS);
    // A layer named in the call goes before the active one, and naming it does not make it active.
    // The next two calls try it the other way round, with "hidden" active and "shown" named. That
    // a layer is not visible does not keep objects out of it.
    ASSERT_EQ(vkAddObject(drawing.get(), &hidden, VK_OBJECT_LINE, &l, nullptr), VK_SUCCESS);
    ASSERT_EQ(vkSetActiveLayer(drawing.get(), &hidden), VK_SUCCESS);
    ASSERT_EQ(vkAddObject(drawing.get(), &shown, VK_OBJECT_LINE, &l, nullptr), VK_SUCCESS);

    EXPECT_STREQ(drawing.object(0).layerName, "shown");
    EXPECT_STREQ(drawing.object(1).layerName, "hidden");
    EXPECT_STREQ(drawing.object(2).layerName, "shown");
    VkxLayerInfo layer{};
    ASSERT_EQ(vkxGetLayer(drawing.get(), 0, &layer), VK_SUCCESS);
    EXPECT_EQ(layer.visible, 0);

    // Empty and unknown layer references, and bad layer records.
    for (uint32_t id : {0u, 3u, 0xFFFFFFFFu}) {
        // Two layers exist, and none of the three ids is one of theirs. The layer "hidden" is
        // active all this time, so the refused add also shows that a bad reference does not fall
        // back on the active layer.
        VectorLayerRef bad{id};
        EXPECT_EQ(vkSetActiveLayer(drawing.get(), &bad), VK_ERR_EMPTY_REF) << id;
        EXPECT_EQ(vkAddObject(drawing.get(), &bad, VK_OBJECT_LINE, &l, nullptr), VK_ERR_EMPTY_REF);
    }
    // No reference is as good as an empty one here, unlike in vkAddObject, where the handle tests
    // pass null for the layer.
    EXPECT_EQ(vkSetActiveLayer(drawing.get(), nullptr), VK_ERR_EMPTY_REF);
    LayerDescriptor wrong{};
    wrong.size = 56;
    VectorLayerRef ref{};
    EXPECT_EQ(vkAddLayer(drawing.get(), &wrong, &ref, 0), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkAddLayer(drawing.get(), nullptr, &ref, 0), VK_ERR_BAD_RECORD);
    // The counts are those from before the refusals: none of the refused calls left a layer or an
    // object.
    EXPECT_EQ(drawing.info().layerCount, 2);
    EXPECT_EQ(drawing.info().objectCount, 3);
}

TEST(VectorLayers, ANameFillingTheWholeFieldIsCutAtItsEnd)
{
    TestDrawing drawing;
    LayerDescriptor layer;
    std::memset(&layer, 'n', sizeof layer);  // no terminator, and the bytes after it set
    // Set after the fill, which has overwritten it: with a wrong size the record would be refused
    // before its name mattered.
    layer.size = sizeof layer;
    layer.visible = 1;
    VectorLayerRef ref{};
    ASSERT_EQ(vkAddLayer(drawing.get(), &layer, &ref, 0), VK_SUCCESS);
    VkxLayerInfo info{};
    ASSERT_EQ(vkxGetLayer(drawing.get(), 0, &info), VK_SUCCESS);
    // All 40 characters of the field are kept and end there, though the bytes after it are nonzero
    // too. A face name, by contrast, loses its last character to the terminator.
    EXPECT_EQ(std::string(info.name), std::string(40, 'n'));
}

// Each case spoils one thing of a good record; the kernel must refuse it and keep nothing.
struct BadRecord {
    const char* what;
    // Builds the spoiled descriptor, adds it to the drawing it is given and returns the kernel's
    // answer. It runs inside the test, long after the table of cases was made.
    std::function<int32_t(TestDrawing&)> add;
};

// GoogleTest finds this by the type of its argument, so that a failing case is shown by its words
// and not as raw bytes.
void PrintTo(const BadRecord& record, std::ostream* out)
{
    *out << record.what;
}

class VectorBadRecords : public ::testing::TestWithParam<BadRecord> {};

TEST_P(VectorBadRecords, AreRefusedWithACodeAndNothingIsStored)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    // Starts at a value that is not 0, so the 0 found at the end can only have been written by the
    // refused add.
    VectorObjectRef ref{77};
    // The drawing has an active layer by now. Without one, the add could be refused for that
    // instead of for the spoiled record.
    int32_t result = GetParam().add(drawing);
    EXPECT_EQ(result, VK_ERR_BAD_RECORD);
    EXPECT_EQ(drawing.info().objectCount, 0);
    EXPECT_TRUE(drawing.info().empty);
    // A refused add leaves the caller's reference empty.
    LineDescriptor l = line(point(0, 0), point(1, 1));
    // The case's own function gives no reference, so a second bad record, a line of size 0, is
    // used to look at what becomes of one.
    l.header.size = 0;
    EXPECT_EQ(drawing.add(VK_OBJECT_LINE, &l, &ref), VK_ERR_BAD_RECORD);
    EXPECT_EQ(ref.id, 0u);
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// At namespace scope because the polyline and polygon descriptors keep a pointer to these points
// after the function that made them has returned.
VectorPoint somePoints[] = {point(0, 0), point(1, 1), point(2, 0)};

// The descriptor type is named by the caller, since it cannot be deduced from the arguments. The
// object type is passed apart from the one in the record's header, so a case can make the two
// disagree.
template <typename Descriptor, typename Make, typename Spoil>
BadRecord bad(const char* what, int32_t type, Make make, Spoil spoil)
{
    // Captured by copy: the function outlives this call, and so the parameters.
    return {what, [=](TestDrawing& drawing) {
                Descriptor d = make();
                // A fresh good record each time, spoiled in one place and then added. For "size
                // too small" that is a good line whose header size becomes 107.
                spoil(d);
                return drawing.add(type, &d);
            }};
}

// These makers must give records the kernel accepts. If one of them were bad by itself, its cases
// would pass whatever their spoiling did.
auto aLine = [] { return line(point(0, 0), point(1, 1)); };
auto aPolyline = [] { return polyline(somePoints, 3); };
auto aPolygon = [] { return polygon(somePoints, 3); };
auto anEllipse = [] { return ellipse(point(0, 0), 2, 1); };
auto anArc = [] { return arc(point(0, 0), 2, 0, 90); };
auto aText = [] { return text(point(0, 0), "abc"); };

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, VectorBadRecords,
    ::testing::Values(
        BadRecord{"null descriptor", [](TestDrawing& d) { return d.add(VK_OBJECT_LINE, nullptr); }},
        bad<LineDescriptor>("size too small", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.header.size = 107; }),
        bad<LineDescriptor>("size of another kind", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.header.size = sizeof(ArcDescriptor); }),
        bad<LineDescriptor>("type argument differs", VK_OBJECT_POLYLINE, aLine, [](auto&) {}),
        bad<LineDescriptor>("descriptor type differs", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.header.type = VK_OBJECT_ARC; }),
        bad<LineDescriptor>("unknown type", 3, aLine, [](auto& d) { d.header.type = 3; }),
        bad<LineDescriptor>("not prepared by vkInitObject", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.header.stamp = 0; }),
        bad<LineDescriptor>("NaN coordinate", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.end.y = kNaN; }),
        bad<LineDescriptor>("huge coordinate", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.start.z = 1e300; }),
        bad<LineDescriptor>("infinite height of whole x and y", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.end.z = kInf; }),
        bad<LineDescriptor>("pen record size", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.pen.size = 0; }),
        bad<LineDescriptor>("pen style", VK_OBJECT_LINE, aLine, [](auto& d) { d.pen.style = 6; }),
        bad<LineDescriptor>("negative pen width", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.pen.width = -1; }),
        bad<LineDescriptor>("absurd pen width", VK_OBJECT_LINE, aLine,
                            [](auto& d) { d.pen.width = 1 << 30; }),
        bad<PolylineDescriptor>("negative point count", VK_OBJECT_POLYLINE, aPolyline,
                                [](auto& d) { d.pointCount = -3; }),
        bad<PolylineDescriptor>("no points", VK_OBJECT_POLYLINE, aPolyline,
                                [](auto& d) { d.pointCount = 0; }),
        bad<PolylineDescriptor>("null points", VK_OBJECT_POLYLINE, aPolyline,
                                [](auto& d) { d.points = nullptr; }),
        bad<PolygonDescriptor>("null polygon points", VK_OBJECT_POLYGON, aPolygon,
                               [](auto& d) { d.points = nullptr; }),
        bad<PolygonDescriptor>("brush style", VK_OBJECT_POLYGON, aPolygon,
                               [](auto& d) { d.brush.style = 2; }),
        bad<PolygonDescriptor>("brush record size", VK_OBJECT_POLYGON, aPolygon,
                               [](auto& d) { d.brush.size = 20; }),
        BadRecord{"NaN among the vertices",
                  [](TestDrawing& drawing) {
                      // The bad vertex is the middle one, so looking at just the first or the last
                      // would miss it. The array is the case's own, as the shared points must stay
                      // good for the other cases.
                      VectorPoint vertices[] = {point(0, 0), point(kNaN, 1), point(2, 2)};
                      PolygonDescriptor d = polygon(vertices, 3);
                      return drawing.add(VK_OBJECT_POLYGON, &d);
                  }},
        bad<EllipseDescriptor>("infinite radius", VK_OBJECT_ELLIPSE, anEllipse,
                               [](auto& d) { d.secondaryRadius = kInf; }),
        bad<EllipseDescriptor>("huge centre", VK_OBJECT_ELLIPSE, anEllipse,
                               [](auto& d) { d.centre.x = -1e200; }),
        bad<ArcDescriptor>("NaN sweep", VK_OBJECT_ARC, anArc,
                           [](auto& d) { d.sweepAngle = kNaN; }),
        bad<ArcDescriptor>("NaN radius", VK_OBJECT_ARC, anArc, [](auto& d) { d.radius = kNaN; }),
        bad<TextDescriptor>("null text", VK_OBJECT_TEXT, aText, [](auto& d) { d.text = nullptr; }),
        bad<TextDescriptor>("NaN height", VK_OBJECT_TEXT, aText, [](auto& d) { d.height = kNaN; }),
        bad<TextDescriptor>("font record size", VK_OBJECT_TEXT, aText,
                            [](auto& d) { d.fontRecordSize = 0; }),
        bad<TextDescriptor>("text size given for a line", VK_OBJECT_LINE, aText,
                            [](auto& d) { d.header.type = VK_OBJECT_LINE; })),
    [](const ::testing::TestParamInfo<BadRecord>& info) {
        // GoogleTest allows letters, digits and underscores in these names: "pen style" becomes
        // "pen_style". Two cases must not end up with the same name, so their words have to differ
        // in more than punctuation.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// A turn's cosine and sine, remembered across texts, are the library's own bit for bit,
// whatever angles come in whatever order (repeated, and many sharing a slot of the memory).
TEST(Turns, AreTheLibrarysValues)
{
    // The first pass meets 4001 angles in order, the second takes every seventh of them, and the
    // third goes through them all again, so values are asked for both when new and when they may
    // still be remembered.
    for (int pass = 0; pass < 3; ++pass)
        for (int i = -2000; i <= 2000; i += (pass == 1 ? 7 : 1)) {
            // From about -34.9 to 34.9 radians, more than five full turns each way. Angles a whole
            // turn apart have nearly the same cosine but must not be taken for one another.
            const double angle = i * 0.01745329251994;
            const vk::Turn turn = vk::turnOf(angle);
            // Compared without a tolerance: a value remembered for another angle, or worked out
            // another way, would differ in its last bits.
            EXPECT_EQ(turn.c, std::cos(angle)) << angle;
            EXPECT_EQ(turn.s, std::sin(angle)) << angle;
        }
    EXPECT_EQ(vk::turnOf(0.0).c, 1.0);
    // Zero and minus zero compare equal, so a memory that looks angles up with == would answer
    // with the entry of 0.0, asked for just above. The sine of -0.0 is -0.0, and only its sign bit
    // shows the difference.
    EXPECT_TRUE(std::signbit(vk::turnOf(-0.0).s));
}
