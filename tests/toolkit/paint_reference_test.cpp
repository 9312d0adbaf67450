// Every kind of object and every pen style against a committed reference picture
// (tests/toolkit/reference/*.png). DGN_UPDATE_REFERENCES=1 writes them afresh; look at them
// before committing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kernels/vector_objects.h"
#include "paint_support.h"

namespace paint_test {
namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 80;

struct Picture {
    const char* name;
    std::function<void(TestDrawing&)> build;
};

VectorPen pen(uint32_t colour, int32_t width = 0, int32_t style = VK_PEN_SOLID)
{
    return TestDrawing::pen(colour, width, style);
}

const Picture kPictures[] = {
    {"line",
     [](TestDrawing& d) {
         d.line(5, 5, 115, 75, pen(kRed));
         d.line(5, 75, 115, 5, pen(kGreen, 4));
         d.line(60, 5, 60, 75, pen(kYellow, 9));
     }},
    {"polyline",
     [](TestDrawing& d) {
         d.polyline({{5, 10, 0, 0}, {30, 70, 0, 0}, {60, 20, 0, 0}, {90, 70, 0, 0}, {115, 10, 0, 0}},
                    pen(kYellow, 6));
         d.polyline({{5, 40, 0, 0}, {115, 40, 0, 0}}, pen(kBlue, 2));
     }},
    {"polygon",
     [](TestDrawing& d) {
         d.polygon({{5, 5, 0, 0}, {55, 5, 0, 0}, {55, 75, 0, 0}, {5, 75, 0, 0}}, pen(kRed, 3),
                   TestDrawing::solid(kBlue));
         d.polygon({{65, 5, 0, 0}, {115, 5, 0, 0}, {90, 75, 0, 0}}, pen(kGreen, 2),
                   TestDrawing::hollow());
         // A self-crossing outline fills by the even-odd rule.
         d.polygon({{70, 60, 0, 0}, {110, 60, 0, 0}, {75, 30, 0, 0}, {90, 75, 0, 0}, {105, 30, 0, 0}},
                   pen(kWhite), TestDrawing::solid(kYellow));
     }},
    {"ellipse",
     [](TestDrawing& d) {
         d.ellipse(32, 40, 27, 35, pen(kWhite, 2), TestDrawing::solid(kRed));
         d.ellipse(88, 40, 27, 12, pen(kGreen, 3), TestDrawing::hollow());
     }},
    // Ellipses turned about their centres: the primary axis leaves x by the angle, the fill
    // and the outline turn together.
    {"ellipse_turned",
     [](TestDrawing& d) {
         d.line(0, 0, 0, 0, pen(0x808080));
         d.line(119, 79, 119, 79, pen(0x808080));
         d.rotate(d.ellipse(32, 40, 28, 10, pen(kWhite, 2), TestDrawing::solid(kRed)), 32, 40, 60);
         d.rotate(d.ellipse(88, 40, 28, 12, pen(kGreen, 3), TestDrawing::hollow()), 88, 40, -30);
         d.rotate(d.ellipse(88, 40, 6, 3, pen(kYellow), TestDrawing::solid(kBlue)), 60, 40, 90);
     }},
    {"arc",
     [](TestDrawing& d) {
         d.line(0, 0, 0, 0, pen(0x808080));
         d.line(119, 79, 119, 79, pen(0x808080));
         d.arc(30, 40, 25, 0, 90, pen(kRed, 3));
         d.arc(30, 40, 20, 180, 135, pen(kGreen));
         d.arc(90, 40, 25, 90, -270, pen(kYellow, 5));
     }},
    {"text",
     [](TestDrawing& d) {
         d.line(0, 0, 0, 0, pen(0x808080));
         d.line(119, 79, 119, 79, pen(0x808080));
         d.text(60, 66, "Top", VK_ALIGN_CENTRE | VK_ALIGN_TOP, 10, 10, pen(kWhite));
         d.text(60, 40, "Mid", VK_ALIGN_CENTRE | VK_ALIGN_MIDDLE, 14, 14, pen(kYellow));
         d.text(5, 5, "Left", VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, 8, 8, pen(kGreen));
         d.text(115, 5, "Right", VK_ALIGN_RIGHT | VK_ALIGN_BOTTOM, 8, 12, pen(kRed));
         VectorObjectRef turned = d.text(20, 20, "Up", VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, 9, 9, pen(kBlue));
         d.rotate(turned, 20, 20, 60);
     }},
    {"pen_styles",
     [](TestDrawing& d) {
         const int32_t styles[] = {VK_PEN_SOLID, VK_PEN_DASH, VK_PEN_DOT, VK_PEN_DASHDOT,
                                   VK_PEN_DASHDOTDOT, VK_PEN_NULL};
         for (int i = 0; i < 6; ++i) {
             d.line(5, 75 - 13 * i, 115, 75 - 13 * i, pen(kWhite, 0, styles[i]));
             d.line(5, 70 - 13 * i, 115, 70 - 13 * i, pen(kRed, 3, styles[i]));
         }
         d.line(0, 0, 0, 0, pen(0x808080));
     }},
};

TEST(PaintReference, EachKindAndPenStyleMatchesItsPicture)
{
    for (const Picture& picture : kPictures) {
        for (bool antialias : {true, false}) {
            std::string name = std::string(picture.name) + (antialias ? "" : "_aliased");
            SCOPED_TRACE(name);
            TestDrawing drawing;
            picture.build(drawing);
            Canvas canvas(kWidth, kHeight);
            drawing.paint(canvas, antialias);
            expectMatchesReference(canvas, name);
        }
    }
}

// A copy of `from` with the pixels right of column `left` moved one pixel to the right.
void copyShiftedRightOf(const Canvas& from, Canvas& to, int left)
{
    cairo_surface_flush(from.surface());
    cairo_surface_flush(to.surface());
    const int stride = cairo_image_surface_get_stride(from.surface());
    const unsigned char* source = cairo_image_surface_get_data(from.surface());
    unsigned char* target = cairo_image_surface_get_data(to.surface());
    for (int y = 0; y < from.height(); ++y)
        for (int x = 0; x < from.width(); ++x) {
            const int sourceX = x > left ? x - 1 : x;
            std::memcpy(target + y * stride + x * 4, source + y * stride + sourceX * 4, 4);
        }
    cairo_surface_mark_dirty(to.surface());
}

// The comparison forgives what anti-aliasing changes (an edge softened differently, a shape
// a fraction of a pixel over) and nothing a fault would change: a shape or a text a whole
// pixel over, another size, colour, fill or alignment.
TEST(PaintReference, ComparisonForgivesSofteningButNotFaults)
{
    auto scene = [](double shift, uint32_t fill, double radius, int32_t alignment,
                    uint32_t textColour, double textShift = 0) {
        return [=](TestDrawing& d) {
            d.line(0, 0, 0, 0, pen(0x808080));
            d.line(119, 79, 119, 79, pen(0x808080));
            d.ellipse(30 + shift, 40, radius, radius, pen(kRed, 2),
                      fill ? TestDrawing::solid(fill) : TestDrawing::hollow());
            d.text(90 + textShift, 40, "Ab", alignment, 12, 12, pen(textColour));
        };
    };
    const int32_t centred = VK_ALIGN_CENTRE | VK_ALIGN_MIDDLE;
    auto paint = [](const std::function<void(TestDrawing&)>& build, bool antialias,
                    Canvas& canvas) {
        TestDrawing drawing;
        build(drawing);
        drawing.paint(canvas, antialias);
    };
    Canvas original(kWidth, kHeight);
    paint(scene(0, kBlue, 20, centred, kWhite), true, original);

    struct Variant {
        const char* name;
        std::function<void(TestDrawing&)> build;
        bool matches;
    };
    const Variant variants[] = {
        {"the same", scene(0, kBlue, 20, centred, kWhite), true},
        {"a third of a pixel to the right", scene(0.33, kBlue, 20, centred, kWhite), true},
        // Glyph images land on whole pixels: a text a fraction of a pixel over is either where
        // it was or a whole pixel over, and that is a fault.
        {"the text one pixel to the right", scene(0, kBlue, 20, centred, kWhite, 1), false},
        {"one pixel to the right", scene(1, kBlue, 20, centred, kWhite), false},
        {"three pixels to the right", scene(3, kBlue, 20, centred, kWhite), false},
        {"a fill of another colour", scene(0, kGreen, 20, centred, kWhite), false},
        {"not filled", scene(0, 0, 20, centred, kWhite), false},
        {"larger by three pixels", scene(0, kBlue, 23, centred, kWhite), false},
        {"aligned left-top", scene(0, kBlue, 20, VK_ALIGN_LEFT | VK_ALIGN_TOP, kWhite), false},
        {"text of another colour", scene(0, kBlue, 20, centred, kYellow), false},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        Canvas canvas(kWidth, kHeight);
        paint(v.build, true, canvas);
        EXPECT_EQ(picturesMatch(canvas.surface(), original.surface()), v.matches);
    }

    // The very pixels of the text, moved one pixel over as a fault in its placement would.
    Canvas shifted(kWidth, kHeight);
    copyShiftedRightOf(original, shifted, 60);
    EXPECT_FALSE(picturesMatch(shifted.surface(), original.surface()));
}

}  // namespace
}  // namespace paint_test
