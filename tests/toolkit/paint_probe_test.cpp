// vkPaint probed pixel by pixel: where each kind of object lands, how it is filled and
// stroked, how the view maps the drawing into the viewport.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kernels/vector_objects.h"
#include "paint_support.h"
#include "toolkit/vkx/drawing_access.h"

namespace paint_test {
namespace {

constexpr uint32_t kMarker = 0x808080;

// Dots at (0, 0) and (width - 1, height - 1) make the drawing's extents those of a canvas of
// that size: design (x, y) then lands on column x, row height - 1 - y.
void frame(TestDrawing& drawing, int width, int height)
{
    drawing.line(0, 0, 0, 0, TestDrawing::pen(kMarker));
    drawing.line(width - 1, height - 1, width - 1, height - 1, TestDrawing::pen(kMarker));
}

TEST(PaintProbe, CornerToCornerLineLandsOnTheDiagonalWithYUp)
{
    for (bool antialias : {true, false}) {
        SCOPED_TRACE(antialias ? "anti-aliased" : "aliased");
        TestDrawing drawing;
        drawing.line(0, 0, 1000, 1000, TestDrawing::pen(kRed));
        Canvas canvas(200, 200);
        drawing.paint(canvas, antialias);
        // Design y grows upwards: (0, 0) is the bottom-left pixel, (1000, 1000) the top-right.
        EXPECT_TRUE(canvas.count(kRed, 0, 197, 3, 200) > 0);
        EXPECT_TRUE(canvas.count(kRed, 197, 0, 200, 3) > 0);
        for (int y = 0; y < 200; ++y) {
            int x = 199 - y;
            EXPECT_EQ(canvas.count(kRed, x - 1, y, x + 2, y + 1), canvas.count(kRed, 0, y, 200, y + 1))
                << "row " << y << " has red away from the diagonal";
            EXPECT_GT(canvas.count(kRed, x - 1, y, x + 2, y + 1, 130), 0) << "row " << y;
        }
    }
}

TEST(PaintProbe, ClosedShapesAreFilledOrHollowAndOutlinedWithThePen)
{
    struct Case {
        const char* name;
        bool ellipse;
        bool filled;
    };
    for (Case c : {Case{"filled polygon", false, true}, Case{"hollow polygon", false, false},
                   Case{"filled ellipse", true, true}, Case{"hollow ellipse", true, false}}) {
        SCOPED_TRACE(c.name);
        TestDrawing drawing;
        frame(drawing, 101, 101);
        VectorBrush brush = c.filled ? TestDrawing::solid(kBlue) : TestDrawing::hollow();
        if (c.ellipse)
            drawing.ellipse(50, 50, 40, 40, TestDrawing::pen(kRed, 3), brush);
        else
            drawing.polygon({{10, 10, 0, 0}, {90, 10, 0, 0}, {90, 90, 0, 0}, {10, 90, 0, 0}},
                            TestDrawing::pen(kRed, 3), brush);
        Canvas canvas(101, 101);
        drawing.paint(canvas);
        // The inside is the brush's colour or the untouched background; the outline is red.
        EXPECT_EQ(canvas.at(50, 50), c.filled ? kBlue : kBlack);
        EXPECT_EQ(canvas.count(c.filled ? kBlue : kBlack, 30, 30, 71, 71, 0), 41 * 41);
        EXPECT_EQ(canvas.at(50, 10), kRed);
        EXPECT_EQ(canvas.at(90, 50), kRed);
        // Nothing spills outside the outline.
        EXPECT_EQ(canvas.at(50, 3), kBlack);
        EXPECT_EQ(canvas.at(97, 50), kBlack);
    }
}

TEST(PaintProbe, EllipsePrimaryRadiusLiesAlongX)
{
    struct Case {
        double primary, secondary;
    };
    for (Case c : {Case{200, 100}, Case{50, 150}}) {
        SCOPED_TRACE(testing::Message() << c.primary << " x " << c.secondary);
        TestDrawing drawing;
        frame(drawing, 401, 401);
        drawing.ellipse(200, 200, c.primary, c.secondary, TestDrawing::pen(kGreen),
                        TestDrawing::hollow());
        Canvas canvas(401, 401);
        drawing.paint(canvas);
        Canvas::Box box = canvas.boxOf(kGreen, 100);
        EXPECT_NEAR(box.width(), 2 * c.primary + 1, 2);
        EXPECT_NEAR(box.height(), 2 * c.secondary + 1, 2);
        EXPECT_NEAR(box.centreX(), 200.5, 1);
        EXPECT_NEAR(box.centreY(), 200.5, 1);
    }
}

TEST(PaintProbe, ArcRunsCounterClockwiseFromPlusXInDegrees)
{
    // Quadrants as seen on the screen around the centre (100, 100): which ones hold red.
    struct Case {
        double start, sweep;
        bool upperRight, upperLeft, lowerLeft, lowerRight;
    };
    const Case cases[] = {
        {0, 90, true, false, false, false},     {90, 90, false, true, false, false},
        {180, 90, false, false, true, false},   {0, -90, false, false, false, true},
        {-90, 180, true, false, false, true},   {450, 90, false, true, false, false},
        {0, 720, true, true, true, true},       {45, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " sweep " << c.sweep);
        TestDrawing drawing;
        frame(drawing, 201, 201);
        drawing.arc(100, 100, 80, c.start, c.sweep, TestDrawing::pen(kRed, 1));
        Canvas canvas(201, 201);
        drawing.paint(canvas);
        // Quadrants exclude a 3-pixel band along the axes, where a quarter's ends lie.
        EXPECT_EQ(canvas.count(kRed, 103, 0, 201, 98) > 0, c.upperRight);
        EXPECT_EQ(canvas.count(kRed, 0, 0, 98, 98) > 0, c.upperLeft);
        EXPECT_EQ(canvas.count(kRed, 0, 103, 98, 201) > 0, c.lowerLeft);
        EXPECT_EQ(canvas.count(kRed, 103, 103, 201, 201) > 0, c.lowerRight);
    }
}

TEST(PaintProbe, TextAlignmentPlacesTheCapitalsAroundTheOrigin)
{
    // The origin is at the canvas centre, (150.5, 100.5) in pixels; capitals are 40 high.
    struct Case {
        int32_t alignment;
        double left, right;   // expected ink edge on that side, or NAN when not checked
        double top, bottom;
        double centreX, centreY;
    };
    const double n = NAN;
    const Case cases[] = {
        {VK_ALIGN_LEFT | VK_ALIGN_TOP, 150.5, n, 100.5, n, n, n},        // hangs below-right
        {VK_ALIGN_CENTRE | VK_ALIGN_MIDDLE, n, n, n, n, 150.5, 100.5},   // centred on it
        {VK_ALIGN_RIGHT | VK_ALIGN_BOTTOM, n, 150.5, n, 100.5, n, n},    // stands up-left
        {VK_ALIGN_LEFT | VK_ALIGN_MIDDLE, 150.5, n, n, n, n, 100.5},
        {VK_ALIGN_CENTRE | VK_ALIGN_BOTTOM, n, n, n, 100.5, 150.5, n},
        {VK_ALIGN_RIGHT | VK_ALIGN_TOP, n, 150.5, 100.5, n, n, n},
        {VK_ALIGN_UNSET, 150.5, n, n, 100.5, n, n},                      // left, on the baseline
        {3, 150.5, n, n, 100.5, n, n},                                   // not a code: the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment);
        TestDrawing drawing;
        frame(drawing, 301, 201);
        drawing.text(150, 100, "HEH", c.alignment, 40, 40, TestDrawing::pen(kYellow));
        Canvas canvas(301, 201);
        drawing.paint(canvas);
        Canvas::Box box = canvas.boxOf(kYellow, 100);
        ASSERT_GE(box.left, 0) << "no text painted";
        EXPECT_NEAR(box.height(), 40, 2.5);
        // The side bearings of "H" leave a few pixels between the origin and the ink.
        if (!std::isnan(c.left)) {
            EXPECT_NEAR(box.left, c.left, 7);
        }
        if (!std::isnan(c.right)) {
            EXPECT_NEAR(box.right + 1, c.right, 7);
        }
        if (!std::isnan(c.top)) {
            EXPECT_NEAR(box.top, c.top, 1.5);
        }
        if (!std::isnan(c.bottom)) {
            EXPECT_NEAR(box.bottom + 1, c.bottom, 1.5);
        }
        if (!std::isnan(c.centreX)) {
            EXPECT_NEAR(box.centreX(), c.centreX, 1.5);
        }
        if (!std::isnan(c.centreY)) {
            EXPECT_NEAR(box.centreY(), c.centreY, 1.5);
        }
    }
}

TEST(PaintProbe, TextSizeAndRotation)
{
    struct Case {
        double height, width, angle;
        double boxWidth, boxHeight;  // of the ink, in pixels, within 8%
    };
    // "HHHH" in the face's proportions is about 3.95 cap heights long.
    for (Case c : {Case{30, 30, 0, 118.5, 30}, Case{30, 15, 0, 59, 30},
                   Case{30, 30, 90, 30, 118.5}, Case{30, 0, 0, 118.5, 30},
                   Case{-30, -30, 0, 118.5, 30}}) {
        SCOPED_TRACE(testing::Message() << c.height << " x " << c.width << " at " << c.angle);
        TestDrawing drawing;
        frame(drawing, 301, 201);
        VectorObjectRef text =
            drawing.text(100, 60, "HHHH", VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, c.height, c.width,
                         TestDrawing::pen(kGreen));
        if (c.angle != 0)
            drawing.rotate(text, 100, 60, c.angle);
        Canvas canvas(301, 201);
        drawing.paint(canvas);
        Canvas::Box box = canvas.boxOf(kGreen, 100);
        EXPECT_NEAR(box.width(), c.boxWidth, 0.08 * c.boxWidth);
        EXPECT_NEAR(box.height(), c.boxHeight, 0.08 * c.boxHeight);
        if (c.angle == 90) {
            // Turned counter-clockwise about its origin (100.5, 140.5): it rises from there,
            // its capitals to the left of it.
            EXPECT_NEAR(box.bottom + 1, 140.5, 6);
            EXPECT_NEAR(box.right + 1, 100.5, 1.5);
        } else {
            EXPECT_NEAR(box.bottom + 1, 140.5, 1.5);
        }
    }
}

TEST(PaintProbe, LargeTextFilledAsOutlinesKeepsItsSizeAndPlace)
{
    // Capitals 100 pixels high are rendered as glyph images, 200 high as filled outlines:
    // the same text at twice the scale covers twice the box, from the same relative place.
    auto boxAt = [](double scale) {
        TestDrawing drawing;
        int width = static_cast<int>(301 * scale), height = static_cast<int>(201 * scale);
        frame(drawing, width, height);
        drawing.text(0, 40 * scale, "HEH", VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, 100 * scale,
                     100 * scale, TestDrawing::pen(kYellow));
        Canvas canvas(width, height);
        drawing.paint(canvas);
        return canvas.boxOf(kYellow, 100);
    };
    Canvas::Box small = boxAt(1), large = boxAt(2);
    ASSERT_GE(small.left, 0);
    EXPECT_NEAR(small.height(), 100, 2);
    EXPECT_NEAR(large.width(), 2 * small.width(), 3);
    EXPECT_NEAR(large.height(), 2 * small.height(), 3);
    EXPECT_NEAR(large.left, 2 * small.left, 3);
    EXPECT_NEAR(large.bottom, 2 * small.bottom, 3);
}

TEST(PaintProbe, ArialResolvesToAMetricCompatibleFace)
{
    auto paintWith = [](const char* face, Canvas& canvas) {
        TestDrawing drawing;
        frame(drawing, 301, 61);
        drawing.text(5, 10, "Metric Wq", VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, 30, 30,
                     TestDrawing::pen(kWhite), face);
        drawing.paint(canvas);
    };
    Canvas arial(301, 61), liberation(301, 61), serif(301, 61);
    paintWith("Arial", arial);
    paintWith("Liberation Sans", liberation);
    paintWith("DejaVu Serif", serif);
    int unlikeLiberation = 0, unlikeSerif = 0;
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 301; ++x) {
            unlikeLiberation += arial.at(x, y) != liberation.at(x, y);
            unlikeSerif += arial.at(x, y) != serif.at(x, y);
        }
    EXPECT_GT(arial.count(kWhite), 100);
    EXPECT_EQ(unlikeLiberation, 0);
    EXPECT_GT(unlikeSerif, 100);
}

TEST(PaintProbe, WideAndTallDrawingsAreFittedCentredWithTheirAspectKept)
{
    struct Case {
        double designWidth, designHeight;
        int canvasWidth, canvasHeight;
    };
    for (Case c : {Case{400, 100, 200, 200}, Case{100, 400, 200, 200}, Case{1000, 1000, 300, 100},
                   Case{3, 1, 90, 90}}) {
        SCOPED_TRACE(testing::Message() << c.designWidth << " x " << c.designHeight << " into "
                                        << c.canvasWidth << " x " << c.canvasHeight);
        TestDrawing drawing;
        drawing.polygon({{0, 0, 0, 0},
                         {c.designWidth, 0, 0, 0},
                         {c.designWidth, c.designHeight, 0, 0},
                         {0, c.designHeight, 0, 0}},
                        TestDrawing::pen(kBlue), TestDrawing::solid(kBlue));
        Canvas canvas(c.canvasWidth, c.canvasHeight);
        drawing.paint(canvas);
        Canvas::Box box = canvas.boxOf(kBlue, 100);
        double scale = std::min((c.canvasWidth - 1) / c.designWidth,
                                (c.canvasHeight - 1) / c.designHeight);
        EXPECT_NEAR(box.width(), c.designWidth * scale + 1, 1.5);
        EXPECT_NEAR(box.height(), c.designHeight * scale + 1, 1.5);
        EXPECT_NEAR(box.centreX(), c.canvasWidth / 2.0, 1);
        EXPECT_NEAR(box.centreY(), c.canvasHeight / 2.0, 1);
    }
}

TEST(PaintProbe, PaintingStaysInsideTheViewport)
{
    TestDrawing drawing;
    drawing.ellipse(0, 0, 100, 100, TestDrawing::pen(kRed, 8), TestDrawing::solid(kRed));
    Canvas canvas(200, 100);
    SetRect(&drawing.handle()->viewport, 120, 20, 180, 80);
    EXPECT_EQ(vkPaint(canvas.dc(), drawing.handle(), 1), VK_SUCCESS);
    Canvas::Box box = canvas.boxOf(kRed);
    EXPECT_EQ(box.left, 120);
    EXPECT_EQ(box.right, 179);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.bottom, 79);
    EXPECT_EQ(canvas.at(150, 50), kRed);
}

TEST(PaintProbe, PenWidthStyleAndAntialiasing)
{
    // A horizontal line across the middle row of a 101 x 21 canvas.
    auto paintLine = [](VectorPen pen, bool antialias, Canvas& canvas) {
        TestDrawing drawing;
        frame(drawing, 101, 21);
        drawing.line(5, 10, 95, 10, pen);
        drawing.paint(canvas, antialias);
    };
    struct Width {
        int32_t width;
        int rows;
    };
    for (Width w : {Width{0, 1}, Width{1, 1}, Width{2, 2}, Width{5, 5}}) {
        SCOPED_TRACE(testing::Message() << "width " << w.width);
        Canvas canvas(101, 21);
        paintLine(TestDrawing::pen(kRed, w.width), false, canvas);
        int rows = 0;
        for (int y = 0; y < 21; ++y)
            rows += canvas.at(50, y) == kRed;
        EXPECT_EQ(rows, w.rows);
    }

    // Dash patterns along the line, one pixel wide, without anti-aliasing: the lengths of
    // the runs of red from the line's start.
    struct Style {
        int32_t style;
        std::vector<int> runs;  // on, off, on, ...
    };
    const Style styles[] = {
        {VK_PEN_DASH, {18, 6, 18, 6}},
        {VK_PEN_DOT, {3, 3, 3, 3, 3, 3}},
        {VK_PEN_DASHDOT, {9, 6, 3, 6, 9, 6, 3}},
        {VK_PEN_DASHDOTDOT, {9, 3, 3, 3, 3, 3, 9}},
    };
    for (const Style& s : styles) {
        SCOPED_TRACE(testing::Message() << "style " << s.style);
        Canvas canvas(101, 21);
        paintLine(TestDrawing::pen(kRed, 0, s.style), false, canvas);
        std::vector<int> runs;
        bool on = true;
        int length = 0;
        int first = 4;
        while (first < 8 && canvas.at(first, 10) != kRed)
            ++first;
        for (int x = first; x < 96 && runs.size() < s.runs.size(); ++x) {
            if ((canvas.at(x, 10) == kRed) == on) {
                ++length;
                continue;
            }
            runs.push_back(length);
            on = !on;
            length = 1;
        }
        EXPECT_EQ(runs, s.runs);
    }

    {
        SCOPED_TRACE("null pen");
        Canvas canvas(101, 21);
        paintLine(TestDrawing::pen(kRed, 3, VK_PEN_NULL), true, canvas);
        EXPECT_EQ(canvas.count(kRed, 0, 0, 101, 21, 100), 0);
    }

    // paintFlag 1 softens edges with colours between; 0 leaves only red and black.
    for (bool antialias : {true, false}) {
        SCOPED_TRACE(antialias ? "anti-aliased" : "aliased");
        TestDrawing drawing;
        drawing.line(0, 0, 100, 37, TestDrawing::pen(kRed, 2));
        Canvas canvas(101, 38);
        drawing.paint(canvas, antialias);
        int pure = canvas.count(kRed, 0, 0, 101, 38, 0) + canvas.count(kBlack, 0, 0, 101, 38, 0);
        if (antialias)
            EXPECT_LT(pure, 101 * 38 - 50);
        else
            EXPECT_EQ(pure, 101 * 38);
    }
}

TEST(PaintProbe, ObjectsPaintInTheOrderTheyWereAdded)
{
    // Runs of one pen are stroked together; a later object of another pen still covers an
    // earlier one, and a later one of the first pen covers that again.
    TestDrawing drawing;
    frame(drawing, 61, 61);
    drawing.line(10, 30, 50, 30, TestDrawing::pen(kRed, 5));
    drawing.line(10, 20, 50, 20, TestDrawing::pen(kRed, 5));
    drawing.line(30, 10, 30, 50, TestDrawing::pen(kGreen, 5));
    drawing.line(10, 40, 50, 40, TestDrawing::pen(kRed, 5));
    drawing.polygon({{25, 15, 0, 0}, {35, 15, 0, 0}, {35, 25, 0, 0}, {25, 25, 0, 0}},
                    TestDrawing::pen(kBlue), TestDrawing::solid(kBlue));
    Canvas canvas(61, 61);
    drawing.paint(canvas, false);
    EXPECT_EQ(canvas.at(30, 60 - 30), kGreen);  // green over the first red line
    EXPECT_EQ(canvas.at(30, 60 - 40), kRed);    // the last red line over green
    EXPECT_EQ(canvas.at(30, 60 - 20), kBlue);   // the polygon over both
    EXPECT_EQ(canvas.at(15, 60 - 20), kRed);
}

TEST(PaintProbe, BackgroundFirstOverTheViewportAndHiddenLayersLeftOut)
{
    TestDrawing drawing;
    drawing.line(0, 0, 60, 0, TestDrawing::pen(kRed));
    // A second layer, hidden: its objects are kept but not painted.
    LayerDescriptor hidden = {};
    hidden.size = sizeof hidden;
    std::strcpy(hidden.name, "hidden");
    hidden.visible = 0;
    VectorLayerRef ref = {};
    ASSERT_EQ(vkAddLayer(drawing.handle(), &hidden, &ref, 0), VK_SUCCESS);
    ASSERT_EQ(vkSetActiveLayer(drawing.handle(), &ref), VK_SUCCESS);
    drawing.line(0, 40, 60, 40, TestDrawing::pen(kGreen));
    const uint32_t background = 0x402010;
    ASSERT_EQ(vkxSetBackground(drawing.handle(), &background), VK_SUCCESS);

    Canvas canvas(81, 61, kYellow);
    SetRect(&drawing.handle()->viewport, 10, 10, 71, 51);
    EXPECT_EQ(vkPaint(canvas.dc(), drawing.handle(), 1), VK_SUCCESS);
    // The viewport shows the background with the red line on it; outside stays as it was.
    EXPECT_EQ(canvas.count(background, 10, 10, 71, 51, 0) + canvas.count(kRed, 10, 10, 71, 51, 0),
              61 * 41);
    EXPECT_GT(canvas.count(kRed, 10, 10, 71, 51, 0), 0);
    EXPECT_EQ(canvas.count(kGreen), 0);
    EXPECT_EQ(canvas.count(kYellow, 0, 0, 81, 61, 0), 81 * 61 - 61 * 41);
}

}  // namespace
}  // namespace paint_test
