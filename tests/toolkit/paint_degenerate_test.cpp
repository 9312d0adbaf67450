// Degenerate and absurd geometry paints quickly and predictably: nothing, a dot, or what its
// sensible counterpart paints.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "kernels/vector_objects.h"
#include "paint_support.h"

namespace paint_test {
namespace {

constexpr int kSize = 65;  // odd, so that the centre of the drawing is the centre of a pixel
// Grey, so that the dots drawn by frame are not mistaken for the red that the tests count.
constexpr uint32_t kMarker = 0x808080;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Dots in two corners fix the extents: design (x, y) lands on column x, row 64 - y.
void frame(TestDrawing& drawing)
{
    // The markers are themselves lines whose ends coincide, so they rely on the same painting as
    // the first case of kCases. They span 64 units between the centres of the first and last of 65
    // pixels, which makes one unit one pixel.
    drawing.line(0, 0, 0, 0, TestDrawing::pen(kMarker));
    drawing.line(kSize - 1, kSize - 1, kSize - 1, kSize - 1, TestDrawing::pen(kMarker));
}

// Red pixels outside the two corner markers.
int redPixels(const Canvas& canvas) { return canvas.count(kRed, 0, 0, kSize, kSize, 100); }

using Build = std::function<void(TestDrawing&)>;

// The fields are filled by position, which is why the entries that need `likewise` or `zoom` spell
// out the dot as 0, 0 first. An entry expecting `same` must give `likewise`: the test calls it
// unchecked, and calling an empty std::function throws.
struct Case {
    const char* name;
    // Runs once per anti-aliasing mode, each time on a new drawing that already holds the frame.
    Build build;
    // What it paints in red: nothing, a single dot at (dotX, dotY) on the screen, or the
    // picture of `likewise`.
    enum { nothing, dot, same } expect;
    // Rows count downwards from the top, so design (10, 20) is expected at column 10, row 64 - 20
    // = 44.
    int dotX = 0, dotY = 0;
    // Painted with the frame but never with a camera, so its geometry has to be given at one unit
    // per pixel.
    Build likewise = nullptr;
    // Geometry of billions of units widens the extents: a camera then brings the view back
    // to one unit per pixel around (32, 32), as the frame alone would give.
    double zoom = 0;
};

const VectorPen kPen = TestDrawing::pen(kRed);

const Case kCases[] = {
    {"a line whose ends coincide", [](TestDrawing& d) { d.line(10, 20, 10, 20, kPen); },
     Case::dot, 10, 44},
    {"a line shorter than a tenth of a pixel",
     [](TestDrawing& d) { d.line(10, 20, 10.05, 20.05, kPen); }, Case::dot, 10, 44},
    {"a polyline of one point", [](TestDrawing& d) { d.polyline({{30, 30, 0, 0}}, kPen); },
     Case::dot, 30, 34},
    {"a polyline of repeated points",
     [](TestDrawing& d) { d.polyline({{30, 30, 0, 0}, {30, 30, 0, 0}, {30, 30, 0, 0}}, kPen); },
     Case::dot, 30, 34},
    {"a filled polygon of coincident points",
     [](TestDrawing& d) {
         d.polygon({{40, 10, 0, 0}, {40, 10, 0, 0}, {40, 10, 0, 0}}, kPen,
                   TestDrawing::solid(kRed));
     },
     Case::dot, 40, 54},
    {"an ellipse of radii 0", [](TestDrawing& d) { d.ellipse(32, 32, 0, 0, kPen, TestDrawing::solid(kRed)); },
     Case::dot, 32, 32},
    {"an arc of radius 0", [](TestDrawing& d) { d.arc(32, 32, 0, 0, 90, kPen); }, Case::dot, 32, 32},
    {"an arc of sweep 0", [](TestDrawing& d) { d.arc(32, 32, 20, 45, 0, kPen); }, Case::nothing},
    {"a text of height 0",
     [](TestDrawing& d) { d.text(10, 30, "ZERO", VK_ALIGN_UNSET, 0, 10, kPen); }, Case::nothing},
    {"an empty text", [](TestDrawing& d) { d.text(10, 30, "", 0, 10, 10, kPen); }, Case::nothing},
    // Its box dominates the extents, so it alone would fill the view: the camera brings it
    // close enough to be millions of pixels high.
    {"a text of height -9.8e9 seen from close by",
     [](TestDrawing& d) { d.text(10, 30, "HUGE", VK_ALIGN_UNSET, -9.8e9, -9.8e9, kPen); },
     Case::nothing, 0, 0, nullptr, 1e6},
    {"a text under a pixel high",
     [](TestDrawing& d) { d.text(10, 30, "tiny", VK_ALIGN_UNSET, 0.4, 0.4, kPen); }, Case::nothing},
    {"an ellipse of negative radii",
     [](TestDrawing& d) { d.ellipse(32, 32, -20, -10, kPen, TestDrawing::solid(kRed)); },
     Case::same, 0, 0,
     [](TestDrawing& d) { d.ellipse(32, 32, 20, 10, kPen, TestDrawing::solid(kRed)); }},
    {"an arc of negative radius", [](TestDrawing& d) { d.arc(32, 32, -20, 10, 100, kPen); },
     Case::same, 0, 0, [](TestDrawing& d) { d.arc(32, 32, 20, 10, 100, kPen); }},
    {"a filled ellipse with a secondary radius of 0",
     [](TestDrawing& d) { d.ellipse(32, 32, 20, 0, kPen, TestDrawing::solid(kRed)); }, Case::same,
     0, 0, [](TestDrawing& d) { d.line(12, 32, 52, 32, kPen); }},
    {"a line across the 32-bit range",
     [](TestDrawing& d) { d.line(-2147483648.0, 20, 2147483647.0, 20, kPen); }, Case::same, 0, 0,
     [](TestDrawing& d) { d.line(0, 20, 64, 20, kPen); }, 4294967295.0 / 64},
    {"a filled polygon far larger than the view",
     [](TestDrawing& d) {
         // Seen from (32, 32), the edges are about 2e9 pixels away, so only the fill can colour
         // the view.
         d.polygon({{-2e9, -2e9, 0, 0}, {2e9, -2e9, 0, 0}, {2e9, 2e9, 0, 0}, {-2e9, 2e9, 0, 0}},
                   kPen, TestDrawing::solid(kRed));
     },
     Case::same, 0, 0,
     [](TestDrawing& d) {
         // The corners are centres of pixels, so the fill alone would cover just half of each
         // border pixel; the outline paints over the rest, and the whole canvas turns red.
         d.polygon({{0, 0, 0, 0}, {64, 0, 0, 0}, {64, 64, 0, 0}, {0, 64, 0, 0}}, kPen,
                   TestDrawing::solid(kRed));
     },
     4e9 / 64},
    {"a circle of radius 1e9 whose rim crosses the view",
     [](TestDrawing& d) { d.ellipse(32, 20 - 1e9, 1e9, 1e9, kPen, TestDrawing::hollow()); },
     Case::same, 0, 0, [](TestDrawing& d) { d.line(0, 20, 64, 20, kPen); }, 2e9 / 64},
    // The largest value a D-float holds, about 1.7e38: painting sees it unharmed.
    {"a filled circle of the largest radius a design holds, seen from its centre",
     [](TestDrawing& d) {
         // The extents become about 3.4e38 wide, still far inside the range of a double, as is the
         // square of that width. The rim is out of sight, so the picture is a full canvas of fill.
         d.ellipse(32, 32, 1.7014118e38, 1.7014118e38, kPen, TestDrawing::solid(kRed));
     },
     Case::same, 0, 0,
     [](TestDrawing& d) {
         d.polygon({{0, 0, 0, 0}, {64, 0, 0, 0}, {64, 64, 0, 0}, {0, 64, 0, 0}}, kPen,
                   TestDrawing::solid(kRed));
     },
     2 * 1.7014118e38 / 64},
};

// Paints every case with and without anti-aliasing and checks it by its `expect`: by counting red
// pixels, or by comparing with a second drawing painted in the same mode.
TEST(PaintDegenerate, EachCasePaintsWhatItsDocumentationSays)
{
    for (const Case& c : kCases) {
        for (bool antialias : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (antialias ? ", anti-aliased" : ""));
            TestDrawing drawing;
            // The frame goes in first here and in the counterpart, so both pictures stack the
            // markers and the red in the same order.
            frame(drawing);
            c.build(drawing);
            // A zoom of 0 stands for no camera: the view stays fitted to the extents.
            if (c.zoom != 0) {
                VectorCamera camera = {sizeof camera, c.zoom, 32, 32};
                vkSetCamera(drawing.handle(), &camera);
            }
            Canvas canvas(kSize, kSize);
            drawing.paint(canvas, antialias);
            switch (c.expect) {
            case Case::nothing:
                EXPECT_EQ(redPixels(canvas), 0);
                break;
            case Case::dot:
                // The count and the exact colour together demand one full pixel, even when
                // anti-aliased: a dot smeared over its neighbours would fail.
                EXPECT_EQ(redPixels(canvas), 1);
                EXPECT_EQ(canvas.at(c.dotX, c.dotY), kRed);
                break;
            case Case::same: {
                TestDrawing other;
                frame(other);
                c.likewise(other);
                Canvas expected(kSize, kSize);
                other.paint(expected, antialias);
                int differing = 0;
                for (int y = 0; y < kSize; ++y)
                    for (int x = 0; x < kSize; ++x) {
                        // Colours are compared channel by channel over the low 24 bits, and a
                        // difference of up to 40 is accepted: 255 against 215 passes, 255 against
                        // 214 does not.
                        uint32_t a = canvas.at(x, y), b = expected.at(x, y);
                        for (int shift = 0; shift < 24; shift += 8)
                            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40) {
                                // Leaving the channel loop here counts a pixel once, however many
                                // of its channels differ.
                                ++differing;
                                break;
                            }
                    }
                // Without this, two pictures that both lack the red would count as equal.
                EXPECT_GT(redPixels(expected), 0);
                // Two pixels of the 65 x 65 = 4225 may differ, which leaves room for rounding in
                // the huge coordinates.
                EXPECT_LE(differing, 2);
                break;
            }
            }
        }
    }
}

// There is no frame here, so the extents have neither width nor height and give no scale to fit.
// The point must still land on the middle pixel, 32, and the pen 3 pixels wide then covers 31 to
// 33 both ways.
TEST(PaintDegenerate, ADrawingOfOnePointShowsItAtTheCentre)
{
    TestDrawing drawing;
    drawing.line(1e6, -1e6, 1e6, -1e6, TestDrawing::pen(kRed, 3));
    Canvas canvas(kSize, kSize);
    drawing.paint(canvas, false);
    Canvas::Box box = canvas.boxOf(kRed, 0);
    EXPECT_EQ(box.left, 31);
    EXPECT_EQ(box.right, 33);
    EXPECT_EQ(box.top, 31);
    EXPECT_EQ(box.bottom, 33);
}

TEST(PaintDegenerate, ADrawingSpanningThe32BitRangeIsFitted)
{
    TestDrawing drawing;
    // Each side of the extents is 4294967295 units, more than a signed 32-bit integer can hold; a
    // pixel stands for about 67 million units.
    drawing.line(-2147483648.0, -2147483648.0, 2147483647.0, 2147483647.0, TestDrawing::pen(kRed));
    Canvas canvas(kSize, kSize);
    drawing.paint(canvas, false);
    // Design y grows upwards and rows grow downwards, so the diagonal runs from column 0, row 64
    // to column 64, row 0, without a gap.
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(canvas.at(x, kSize - 1 - x), kRed) << "column " << x;
}

// The kernel keeps coordinates up to 1e100 (larger ones it refuses): a drawing across that
// whole range is fitted like any other.
TEST(PaintDegenerate, ADrawingSpanningTheKernelsRangeIsFitted)
{
    TestDrawing drawing;
    drawing.line(-1e100, -1e100, 1e100, 1e100, TestDrawing::pen(kRed));
    Canvas canvas(kSize, kSize);
    drawing.paint(canvas, false);
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(canvas.at(x, kSize - 1 - x), kRed) << "column " << x;
}

TEST(PaintDegenerate, NotANumberNeverReachesThePicture)
{
    // The kernel may refuse such an object; if it keeps it, painting leaves it out and paints
    // the rest.
    TestDrawing drawing;
    // Fixes the view at one unit per pixel, so that the place of the green line is known in
    // advance.
    frame(drawing);
    LineDescriptor line;
    vkInitObject(&line);
    line.header.size = sizeof line;
    line.header.type = VK_OBJECT_LINE;
    // Only this one coordinate is not a number; the others lie in view, so a line painted from a
    // substituted value could show up as red.
    line.start = {kNaN, 10, 0, 0};
    line.end = {50, 50, 0, 0};
    line.pen = TestDrawing::pen(kRed, 3);
    // The result is ignored on purpose, since refusing the object and keeping it are both
    // acceptable.
    vkAddObject(drawing.handle(), nullptr, VK_OBJECT_LINE, &line, nullptr);
    EllipseDescriptor ellipse;
    vkInitObject(&ellipse);
    ellipse.header.size = sizeof ellipse;
    ellipse.header.type = VK_OBJECT_ELLIPSE;
    ellipse.centre = {32, 32, 0, 0};
    ellipse.pen = TestDrawing::pen(kRed);
    ellipse.brush = TestDrawing::solid(kRed);
    // The centre, the other radius, the pen and the brush are all usable, which leaves this radius
    // as the sole reason to skip the ellipse.
    ellipse.primaryRadius = kNaN;
    ellipse.secondaryRadius = 10;
    vkAddObject(drawing.handle(), nullptr, VK_OBJECT_ELLIPSE, &ellipse, nullptr);
    drawing.line(10, 10, 50, 10, TestDrawing::pen(kGreen));
    Canvas canvas(kSize, kSize);
    drawing.paint(canvas);
    EXPECT_EQ(redPixels(canvas), 0);
    // Design y = 10 is row 64 - 10 = 54, and column 30 lies within the line's 10 to 50. Finding
    // green there also shows that the bad values did not upset the extents the view is fitted to.
    EXPECT_EQ(canvas.at(30, 54), kGreen);
}

}  // namespace
}  // namespace paint_test
