// Texts too large for the font engines to paint: each is left out and counted, and everything
// else of the picture is painted, whatever came before or after it. Painted anyway, cairo
// ended its context in an error at such a text and drew nothing more, while the paint said it
// had succeeded.
#include <gtest/gtest.h>

#include <cairo.h>

#include "kernels/vector_objects.h"
#include "paint_support.h"
#include "toolkit/vector/cairo/painter.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/warnings.h"

namespace paint_test {
namespace {

// The count of the drawing's warning of texts too large to paint; 0 when it has none, and a
// failure for any other warning.
int32_t leftOut(TestDrawing& drawing)
{
    int32_t count = 0, leftOut = 0;
    EXPECT_EQ(vkxGetWarningCount(drawing.handle(), &count), VK_SUCCESS);
    for (int32_t i = 0; i < count; ++i) {
        VkxWarning warning{};
        EXPECT_EQ(vkxGetWarning(drawing.handle(), i, &warning), VK_SUCCESS);
        EXPECT_STREQ(warning.kind, "texts-too-large");
        EXPECT_EQ(warning.offset, -1);
        leftOut = warning.count;
    }
    return leftOut;
}

// A window of 1000 x 1000 design units onto a 100 x 100 picture: 0.099 pixels a unit. A red
// line across the lower half, and a green "H" (before or after the line) of the given height
// and letter width in design units, standing left of the window at mid-height so that the left
// stem of a tall one covers the upper half.
struct Case {
    const char* what;
    double height, width;
    bool textFirst;
    bool painted;  // the text shows; otherwise it is left out and counted
};

TEST(PaintLargeTexts, ATextTooLargeToPaintIsLeftOutCountedAndTheRestIsPainted)
{
    const Case cases[] = {
        {"tall, drawn before the line", 100000, 0, true, true},    // 9,900 pixels
        {"tall, drawn after the line", 100000, 0, false, true},
        {"too tall, before the line", 400000, 0, true, false},     // 39,600 pixels
        {"too tall, after the line", 400000, 0, false, false},
        {"letters too wide", 1000, 400000, true, false},
        {"far too tall", 4e11, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDrawing drawing;
        const double window[] = {0, 0, 1000, 1000};
        ASSERT_EQ(vkxSetFrame(drawing.handle(), window, 0), VK_SUCCESS);
        auto text = [&] {
            drawing.text(-17000, 500, "H", VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, c.height, c.width, TestDrawing::pen(kGreen));
        };
        if (c.textFirst)
            text();
        drawing.line(0, 300, 1000, 300, TestDrawing::pen(kRed, 3));
        if (!c.textFirst)
            text();
        Canvas canvas(100, 100);
        drawing.paint(canvas);
        EXPECT_GT(canvas.count(kRed, 0, 65, 100, 75), 150) << "the line is painted";
        EXPECT_EQ(canvas.count(kGreen, 0, 0, 100, 50) > 0, c.painted);
        EXPECT_EQ(leftOut(drawing), c.painted ? 0 : 1);
        // A second picture of the drawing leaves out the same text: still one.
        drawing.paint(canvas);
        EXPECT_EQ(leftOut(drawing), c.painted ? 0 : 1);
    }
}

// The design that showed it: a text whose height vanishes beside its coordinates gives extents
// of no height, the picture is fitted on the line's length alone, and the text would stand
// 200,000 pixels tall.
TEST(PaintLargeTexts, ATextWhoseHeightVanishesBesideItsCoordinatesLeavesTheLineWhole)
{
    for (bool textFirst : {true, false}) {
        SCOPED_TRACE(textFirst ? "text first" : "line first");
        TestDrawing drawing;
        const double y = 8.4e28;
        auto text = [&] { drawing.text(0, y, "H", VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, 3.9e11, 3.9e7, TestDrawing::pen(kGreen)); };
        if (textFirst)
            text();
        drawing.line(-1e9, y, 1e9, y, TestDrawing::pen(kRed));
        if (!textFirst)
            text();
        VkxDrawingInfo info{};
        ASSERT_EQ(vkxGetDrawingInfo(drawing.handle(), &info), VK_SUCCESS);
        ASSERT_EQ(info.minY, info.maxY) << "the text adds nothing to the extents' height";
        Canvas canvas(1024, 64);
        drawing.paint(canvas, false);
        EXPECT_GT(canvas.count(kRed), 1000) << "the line is painted";
        EXPECT_EQ(leftOut(drawing), 1);
    }
}

// Beneath the walk's bound, the cairo painter keeps cairo from faces it cannot scale (a face
// whose capitals are small has a large em for their height): such a text is left out and
// counted, and the context stays usable.
TEST(PaintLargeTexts, TheCairoPainterLeavesOutATextWhoseEmFreeTypeCannotScale)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    cairo_t* cairo = cairo_create(surface);
    {
        CairoPainter painter(cairo, true);
        TextStyle style;
        style.face = "Arial";
        style.colour = kGreen;
        for (double height : {20000.0, 60000.0}) {  // ems of about 28,000 and 84,000 pixels
            style.height = style.width = height;
            painter.text({-100, 10}, style, "H");
        }
        EXPECT_EQ(painter.textsLeftOut(), 1u);
        painter.setPen({kRed, 3, PenStyle::solid});
        const PixelPoint line[] = {{0, 32}, {64, 32}};
        painter.polyline(line);
        painter.finish();
    }
    EXPECT_EQ(cairo_status(cairo), CAIRO_STATUS_SUCCESS) << cairo_status_to_string(cairo_status(cairo));
    cairo_surface_flush(surface);
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                        32 * cairo_image_surface_get_stride(surface));
    EXPECT_EQ(row[40] & 0xFFFFFF, 0xFF0000u) << "the line after it is painted (cairo's xRGB)";
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace paint_test
