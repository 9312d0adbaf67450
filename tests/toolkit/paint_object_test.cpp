// The object walk against a recording painter: what reaches a back end for each object,
// what never does (objects wholly out of sight), and what far-reaching geometry becomes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "kernels/vector_objects.h"
#include "toolkit/vector/painting/object_painter.h"
#include "toolkit/vector/painting/view_transform.h"

namespace {

// Every drawing call with the pixels it was given.
struct Call {
    std::string what;  // "polyline", "polygon", "ellipse", "arc", "dot", "text"
    std::vector<PixelPoint> points;
    TextStyle style;
    std::string text;
};

class RecordingPainter final : public Painter {
public:
    std::vector<Call> calls;
    PaintPen pen;
    PaintBrush brush;

    PixelRect visibleBounds() const override { return {0, 0, 100, 100}; }
    void clipTo(const PixelRect&) override {}
    void clear(uint32_t) override { calls.push_back({"clear", {}, {}, {}}); }
    void setPen(const PaintPen& p) override { pen = p; }
    void setBrush(const PaintBrush& b) override { brush = b; }
    void polyline(std::span<const PixelPoint> points) override { add("polyline", points); }
    void polygon(std::span<const PixelPoint> points) override { add("polygon", points); }
    void ellipse(PixelPoint c, PixelPoint u, PixelPoint v) override { add("ellipse", {{c, u, v}}); }
    void arc(PixelPoint c, PixelPoint u, PixelPoint v, double, double) override
    {
        add("arc", {{c, u, v}});
    }
    void dot(PixelPoint at) override { add("dot", {{at}}); }
    void text(PixelPoint origin, const TextStyle& style, std::string_view text) override
    {
        calls.push_back({"text", {origin}, style, std::string(text)});
    }
    void finish() override {}

private:
    void add(const char* what, std::span<const PixelPoint> points)
    {
        calls.push_back({what, {points.begin(), points.end()}, {}, {}});
    }
};

// Extents (0, 0) to (99, 99) in a 100 x 100 viewport: design (x, y) is pixel (x + 0.5,
// 99.5 - y), one unit a pixel.
struct Fixture {
    RecordingPainter painter;
    ViewTransform view{vk::Bounds{0, 0, 99, 99}, vk::ViewState{}, PixelRect{0, 0, 100, 100}};
    ObjectPainter objects{painter, view};
};

const VectorPen kPen = {sizeof(VectorPen), VK_PEN_SOLID, 4, 1, 0x0000FF};
const VectorBrush kSolid = {sizeof(VectorBrush), VK_BRUSH_SOLID, 0x00FF00, 0};

VectorPoint at(double x, double y) { return {x, y, 0, 0}; }

TEST(PaintObject, ObjectsWhollyOutOfSightNeverReachThePainter)
{
    // Each lies beyond the viewport by more than its pen can reach; each of the second set
    // lies just close enough for its pen (4 pixels wide) to touch it.
    using Draw = std::function<void(ObjectPainter&, double)>;
    struct Case {
        const char* name;
        Draw draw;  // given how far beyond the right edge (x = 99.5) it stays
    };
    std::vector<VectorPoint> vertices;
    const Case cases[] = {
        {"line", [](ObjectPainter& o, double d) { o.line(at(99 + d, 10), at(99 + d + 50, 90), kPen); }},
        {"polyline",
         [&](ObjectPainter& o, double d) {
             vertices = {at(99 + d, 10), at(200, 50), at(99 + d, 90)};
             o.polyline(vertices, kPen);
         }},
        {"polygon",
         [&](ObjectPainter& o, double d) {
             vertices = {at(99 + d, 10), at(200, 50), at(99 + d, 90)};
             o.polygon(vertices, kPen, kSolid);
         }},
        {"ellipse", [](ObjectPainter& o, double d) { o.ellipse(at(99 + d + 20, 50), 20, 10, 0, kPen, kSolid); }},
        {"arc", [](ObjectPainter& o, double d) { o.arc(at(99 + d + 20, 50), 20, 90, 180, kPen); }},
        // Culled by its drawn part: the rest of its circle would reach into view.
        {"arc, the far quarter",
         [](ObjectPainter& o, double d) {
             o.arc(at(99 + d - 20 * std::cos(std::numbers::pi / 4), 50), 20, -45, 90, kPen);
         }},
        {"text",
         [](ObjectPainter& o, double d) {
             // "ABC" 10 high reaches at most 1.6 x 10 x 3 along and 1.8 x 10 up; a text has
             // no pen to widen it.
             o.text(at(99 + d + std::hypot(48, 18) - 2.5, 50), "ABC", VK_ALIGN_UNSET, 10, 10, 0, kPen, "Arial");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture far;
        c.draw(far.objects, 5);
        EXPECT_TRUE(far.painter.calls.empty());
        Fixture near;
        c.draw(near.objects, 2);
        EXPECT_EQ(near.painter.calls.size(), 1u);
    }
}

TEST(PaintObject, FarReachingGeometryIsCutToJustBeyondTheView)
{
    Fixture f;
    f.objects.line(at(-1e12, 50), at(1e12, 50), kPen);
    std::vector<VectorPoint> outline = {at(-1e12, -1e12), at(1e12, -1e12), at(0, 1e12)};
    f.objects.polygon(outline, kPen, kSolid);
    f.objects.ellipse(at(50, 40 - 1e10), 1e10, 1e10, 0, kPen, kSolid);
    ASSERT_EQ(f.painter.calls.size(), 3u);
    EXPECT_EQ(f.painter.calls[0].what, "polyline");
    EXPECT_EQ(f.painter.calls[1].what, "polygon");
    EXPECT_EQ(f.painter.calls[2].what, "polygon");
    for (const Call& call : f.painter.calls) {
        SCOPED_TRACE(call.what);
        for (PixelPoint p : call.points) {
            EXPECT_GE(p.x, -10);
            EXPECT_LE(p.x, 110);
            EXPECT_GE(p.y, -10);
            EXPECT_LE(p.y, 110);
        }
    }
    // The line crosses the whole view on its row.
    EXPECT_NEAR(f.painter.calls[0].points.front().x, -4, 0.01);
    EXPECT_NEAR(f.painter.calls[0].points.back().x, 104, 0.01);
    EXPECT_NEAR(f.painter.calls[0].points.front().y, 49.5, 1e-6);
    // The huge circle's rim through the view is flat to a tenth of a pixel, at row 59.5.
    for (PixelPoint p : f.painter.calls[2].points) {
        if (p.x > 0 && p.x < 100 && p.y > 0 && p.y < 100) {
            EXPECT_NEAR(p.y, 59.5, 0.1);
        }
    }
}

TEST(PaintObject, TextReachesThePainterInPixelsWithItsPlacement)
{
    struct Case {
        int32_t alignment;
        HorizontalAlign horizontal;
        VerticalAlign vertical;
    };
    const Case cases[] = {
        {0, HorizontalAlign::left, VerticalAlign::top},
        {10, HorizontalAlign::centre, VerticalAlign::middle},
        {5, HorizontalAlign::right, VerticalAlign::bottom},
        {9, HorizontalAlign::right, VerticalAlign::middle},
        {6, HorizontalAlign::centre, VerticalAlign::bottom},
        {VK_ALIGN_UNSET, HorizontalAlign::left, VerticalAlign::bottom},
        {3, HorizontalAlign::left, VerticalAlign::bottom},
        {12, HorizontalAlign::left, VerticalAlign::bottom},
        {16, HorizontalAlign::left, VerticalAlign::bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment);
        Fixture f;
        f.objects.text(at(20, 30), "D\xE9j\xE0", c.alignment, -12, 0, 30, kPen, "");
        ASSERT_EQ(f.painter.calls.size(), 1u);
        const Call& call = f.painter.calls[0];
        EXPECT_NEAR(call.points[0].x, 20.5, 1e-9);
        EXPECT_NEAR(call.points[0].y, 69.5, 1e-9);
        EXPECT_EQ(call.style.horizontal, c.horizontal);
        EXPECT_EQ(call.style.vertical, c.vertical);
        // Sizes count by their magnitude; a width of 0 is the height; the angle in radians,
        // counter-clockwise on the screen; an empty face is "Arial"; Latin-1 becomes UTF-8.
        EXPECT_DOUBLE_EQ(call.style.height, 12);
        EXPECT_DOUBLE_EQ(call.style.width, 12);
        EXPECT_NEAR(call.style.angle, std::numbers::pi / 6, 1e-12);
        EXPECT_EQ(call.style.face, "Arial");
        EXPECT_EQ(call.style.colour, 0x0000FFu);
        EXPECT_EQ(call.text, "D\xC3\xA9j\xC3\xA0");
    }
}

}  // namespace
