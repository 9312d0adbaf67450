// Our painter of thin strokes against cairo's stroker of the same geometry (a one-pixel pen,
// square caps, bevelled joins, as the cairo painter sets it up), and against itself painted
// in bands: the same geometry, differing only in anti-aliased coverage.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "toolkit/vector/raster/coverage.h"
#include "toolkit/vector/raster/thin_strokes.h"

namespace {

constexpr int kSide = 64;

struct Picture {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kSide * kSide, 0xFF000000);
    int at(int x, int y) const { return int(pixels[size_t(y * kSide + x)] & 0xFF); }
    double ink() const
    {
        double sum = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                sum += at(x, y) / 255.0;
        return sum;
    }
};

// What a case draws, given both ways: through ThinStrokes and through a cairo context.
struct Shape {
    std::vector<PixelPoint> points;
    bool closed = false;
    // A conic instead, when `conic`: centre, u, v in points[0..2].
    bool conic = false;
    double start = 0;
    double sweep = 0;
};

struct Case {
    const char* name;
    std::vector<Shape> shapes;
    int largest;  // the largest difference from cairo in a pixel, in levels
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

Picture throughOurs(const std::vector<Shape>& shapes, raster::PixelBox limit = {0, 0, kSide, kSide},
                    Picture picture = {})
{
    raster::PixelTarget target{reinterpret_cast<unsigned char*>(picture.pixels.data()),
                               kSide * 4, kSide, kSide};
    raster::ThinStrokes strokes(target, limit, 0.1);
    strokes.setColour(0xFFFFFF);
    for (const Shape& s : shapes) {
        if (s.conic)
            strokes.conic(s.points[0], s.points[1], s.points[2], s.start, s.sweep, s.closed);
        else
            strokes.polyline(s.points, s.closed);
    }
    strokes.flush();
    return picture;
}

Picture throughCairo(const std::vector<Shape>& shapes)
{
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_RGB24, kSide,
        kSide, kSide * 4);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_set_line_width(cairo, 1);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_BEVEL);
    for (const Shape& s : shapes) {
        if (s.conic) {
            cairo_matrix_t saved, conic = {s.points[1].x, s.points[1].y, s.points[2].x,
                                           s.points[2].y, s.points[0].x, s.points[0].y};
            cairo_get_matrix(cairo, &saved);
            cairo_transform(cairo, &conic);
            cairo_new_sub_path(cairo);
            if (s.sweep >= 0)
                cairo_arc(cairo, 0, 0, 1, s.start, s.start + s.sweep);
            else
                cairo_arc_negative(cairo, 0, 0, 1, s.start, s.start + s.sweep);
            if (s.closed)
                cairo_close_path(cairo);
            cairo_set_matrix(cairo, &saved);
            continue;
        }
        cairo_move_to(cairo, s.points[0].x, s.points[0].y);
        for (size_t i = 1; i < s.points.size(); ++i)
            cairo_line_to(cairo, s.points[i].x, s.points[i].y);
        if (s.closed)
            cairo_close_path(cairo);
    }
    cairo_stroke(cairo);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return picture;
}

Shape run(std::vector<PixelPoint> points, bool closed = false) { return {std::move(points), closed}; }
Shape conic(PixelPoint c, PixelPoint u, PixelPoint v, double start, double sweep, bool closed)
{
    return {{c, u, v}, closed, true, start, sweep};
}

constexpr double kPi = std::numbers::pi;

const Case kCases[] = {
    {"horizontal_on_pixel_centres", {run({{4.5, 10.5}, {50.5, 10.5}})}, 2},
    // Cairo samples rows in 15 steps where ours takes the area: a few levels at the ends.
    {"horizontal_between_rows", {run({{4.2, 10}, {50.7, 10}})}, 12},
    {"vertical", {run({{20.3, 3.1}, {20.3, 60.2}})}, 12},
    {"shallow", {run({{5, 5}, {60, 17}})}, 20},
    {"steep", {run({{5.3, 5.1}, {17.7, 60.2}})}, 20},
    {"diagonal", {run({{3, 3}, {60, 60}})}, 20},
    {"zig_zag_with_joins", {run({{5, 50}, {15, 10}, {25, 50}, {35, 10}, {45, 50}, {58, 30}})}, 40},
    {"closed_square", {run({{10.5, 10.5}, {50.5, 10.5}, {50.5, 50.5}, {10.5, 50.5}}, true)}, 2},
    {"closed_triangle", {run({{10, 50}, {32, 8}, {55, 52}}, true)}, 40},
    {"short_segments", {run({{10, 10}, {10.4, 10.3}, {10.9, 10.5}, {11.3, 11}, {12, 11.2}, {30, 30}})}, 60},
    {"circle", {conic({32, 32}, {20, 0}, {0, 20}, 0, 2 * kPi, true)}, 30},
    {"turned_ellipse", {conic({32, 32}, {20, 10}, {-4, 8}, 0, 2 * kPi, true)}, 30},
    {"arc_backwards", {conic({32, 32}, {25, 0}, {0, 25}, 1, -2.5, false)}, 30},
    {"tiny_circle", {conic({32, 32}, {1.5, 0}, {0, 1.5}, 0, 2 * kPi, true)}, 60},
    // Beyond the picture on every side: only what lies within it is painted.
    {"reaching_far_outside", {run({{-5000, 30.5}, {5000, 30.5}}), run({{20.5, -1e6}, {20.5, 1e6}})}, 2},
    {"on_the_picture_edges", {run({{0.5, 0.5}, {63.5, 0.5}, {63.5, 63.5}, {0.5, 63.5}}, true)}, 2},
};

class ThinStrokesAgainstCairo : public testing::TestWithParam<Case> {};

TEST_P(ThinStrokesAgainstCairo, CoversAsCairoStrokes)
{
    const Case& c = GetParam();
    const Picture ours = throughOurs(c.shapes), theirs = throughCairo(c.shapes);
    int largest = 0, worstX = 0, worstY = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (std::abs(ours.at(x, y) - theirs.at(x, y)) > largest) {
                largest = std::abs(ours.at(x, y) - theirs.at(x, y));
                worstX = x;
                worstY = y;
            }
    EXPECT_LE(largest, c.largest) << "at " << worstX << "," << worstY << ": ours "
                                  << ours.at(worstX, worstY) << ", cairo's "
                                  << theirs.at(worstX, worstY);
    // The same ink within a few per cent: nothing lost, nothing doubled.
    EXPECT_GT(theirs.ink(), 1);
    EXPECT_NEAR(ours.ink(), theirs.ink(), 0.04 * theirs.ink() + 0.5);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThinStrokesAgainstCairo, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A line with ends far beyond the picture (as far as the object painter lets geometry reach)
// is painted as the same line cut short near the picture.
TEST(ThinStrokes, HugeCoordinates)
{
    const PixelPoint a = {-131072.3, -131072.1}, b = {131072.7, 131072.4};
    auto on = [&](double x) { return PixelPoint{x, a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x)}; };
    const Picture far = throughOurs({run({a, b})}), near = throughOurs({run({on(-10), on(80)})});
    int largest = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            largest = std::max(largest, std::abs(far.at(x, y) - near.at(x, y)));
    EXPECT_LE(largest, 2);
    EXPECT_NEAR(far.ink(), kSide * std::numbers::sqrt2, 2);
}

// Painted band by band (each band limited to its rows, as the threads of a picture paint
// them), the picture is the one painted whole, pixel for pixel, at every band height.
TEST(ThinStrokes, BandsGiveThePictureOfOne)
{
    std::vector<Shape> shapes;
    for (const Case& c : kCases)
        shapes.insert(shapes.end(), c.shapes.begin(), c.shapes.end());
    // A run that nearly turns back: its corner's shared part reaches far along its segments.
    shapes.push_back(run({{5, 20}, {60, 23}, {5, 27}, {58, 41.5}}));
    const Picture whole = throughOurs(shapes);
    for (int rows : {1, 7, 16, 64}) {
        Picture banded;
        for (int top = 0; top < kSide; top += rows)
            banded = throughOurs(shapes, {0, top, kSide, std::min(kSide, top + rows)}, banded);
        EXPECT_EQ(banded.pixels, whole.pixels) << rows << " rows a band";
    }
}

// A fan of long shallow segments between the picture's left edge and corners far to its
// right, some of them along its top row (a run the fuzzer found). A band below the top rows
// sees segments whose neighbours lie wholly above it; it must still outline them as one paint
// does, corners and all, since the sides of its segments end where those corners put them and
// a side cut elsewhere on its line covers a pixel a level otherwise (83,46 with bands of 8).
TEST(ThinStrokes, BandsOutlineCornersFarFromTheirRows)
{
    constexpr int kWide = 88;
    constexpr double kTiny = 0x1p-23;
    const std::vector<PixelPoint> fan = {
        {0, 0}, {1793, 0}, {0, 1536}, {0, 0}, {0, 2}, {416, 0}, {kTiny, 0}, {0, 46.875},
        {0, 0}, {0, 52}, {1248, 0}, {0, 0}, {1312, 0}, {0, 54}, {0, 0}, {0, 2.5},
        {0, 2}, {1248, 0}, {0, 38}, {0, 0}, {0, 49}, {208, 0}, {0, 4}, {0, 0},
        {0, 50.625}, {832, 0}, {0, 0}, {0, 51.875}, {0, 3}, {0, 44}, {208, 0}, {0, 0},
        {kTiny, 0}, {0, 46.875}, {1040, 0}};
    auto paint = [&](std::vector<uint32_t>& pixels, int top, int bottom) {
        const raster::PixelTarget target{reinterpret_cast<unsigned char*>(pixels.data()), kWide * 4,
                                         kWide, kWide};
        raster::ThinStrokes strokes(target, {0, top, kWide, bottom}, 0.1);
        strokes.setColour(0xFFFFFF);
        strokes.polyline(fan, false);
        strokes.flush();
    };
    std::vector<uint32_t> whole(size_t(kWide) * kWide, 0xFF000000);
    paint(whole, 0, kWide);
    for (int rows : {1, 3, 8, 16}) {
        std::vector<uint32_t> banded(whole.size(), 0xFF000000);
        for (int top = 0; top < kWide; top += rows)
            paint(banded, top, std::min(kWide, top + rows));
        EXPECT_EQ(banded, whole) << rows << " rows a band";
    }
}

// Degenerate runs: a place given twice draws as once, a run of one place draws its square
// caps (a pixel-wide square, as cairo's square cap of a segment of no length), a run that
// goes straight back over itself stays within the pixels of the segment.
TEST(ThinStrokes, DegenerateRuns)
{
    const Picture once = throughOurs({run({{10, 10}, {40, 30}})});
    EXPECT_EQ(throughOurs({run({{10, 10}, {10, 10}, {40, 30}, {40, 30}})}).pixels, once.pixels);

    const Picture point = throughOurs({run({{20.5, 20.5}, {20.5, 20.5}})});
    EXPECT_EQ(point.at(20, 20), 255);
    EXPECT_NEAR(point.ink(), 1, 0.01);

    // Straight back over itself: the segment, capped at its start only (the turn is a bevel
    // of no width, as cairo's), each pixel covered once.
    const Picture back = throughOurs({run({{10.5, 30.5}, {50.5, 30.5}, {20.5, 30.5}})});
    for (int x = 0; x < kSide; ++x)
        EXPECT_EQ(back.at(x, 30), x >= 10 && x < 50 ? 255 : x == 50 ? 128 : 0) << x;
    EXPECT_NEAR(back.ink(), 40.5, 0.01);

    // A line drawn twice in one batch covers as once.
    EXPECT_EQ(throughOurs({run({{10, 10}, {40, 30}}), run({{40, 30}, {10, 10}})}).pixels,
              throughOurs({run({{10, 10}, {40, 30}}), run({{40, 30}}), run({{10, 10}, {40, 30}})}).pixels);
    EXPECT_EQ(throughOurs({run({{10.2, 10.7}, {40.1, 30.3}}, true), run({{40.1, 30.3}, {10.2, 10.7}}, true)}).pixels,
              throughOurs({run({{10.2, 10.7}, {40.1, 30.3}}, true)}).pixels);

    // Drawn again after enough other segments that the batch's table of them has grown, a
    // segment is still known: its ends lie either way round on the grid (20.0004 and 20 are
    // one place there) and in another order as given, which the table must not remake.
    std::vector<Shape> first = {run({{20.0004, 10}, {20, 40.25}})};
    for (int i = 0; i < 40; ++i)
        first.push_back(run({{5.0 + i, 50}, {5.5 + i, 52}}));
    std::vector<Shape> again = first;
    again.push_back(run({{20.0004, 10}, {20, 40.25}}));
    EXPECT_EQ(throughOurs(again).pixels, throughOurs(first).pixels);

    // Nothing drawn: no points, one point, points that are not finite.
    const Picture empty;
    EXPECT_EQ(throughOurs({run({})}).pixels, empty.pixels);
    EXPECT_EQ(throughOurs({run({{5, 5}})}).pixels, empty.pixels);
    EXPECT_EQ(throughOurs({run({{5, 5}, {NAN, 9}})}).pixels, empty.pixels);
    EXPECT_EQ(throughOurs({conic({32, 32}, {INFINITY, 0}, {0, 5}, 0, 1, false)}).pixels, empty.pixels);
}

// The strip's coverage is exact for edges on whole pixels and keeps the area of any outline.
TEST(CoverageStrip, CoversAreasExactly)
{
    Picture picture;
    raster::PixelTarget target{reinterpret_cast<unsigned char*>(picture.pixels.data()), kSide * 4,
                               kSide, kSide};
    raster::CoverageStrip strip;
    strip.reset(kSide, 0, kSide);
    // A rectangle from (10, 10) to (20.5, 12.25), and a triangle with an area of 100.
    auto outline = [&](std::vector<PixelPoint> p) {
        for (size_t i = 0; i < p.size(); ++i)
            strip.add(p[i].x, p[i].y, p[(i + 1) % p.size()].x, p[(i + 1) % p.size()].y);
    };
    outline({{10, 10}, {20.5, 10}, {20.5, 12.25}, {10, 12.25}});
    outline({{30, 30}, {50, 30}, {40, 40}});
    strip.composite(target, 0xFFFFFFFF, 0, kSide);
    EXPECT_EQ(picture.at(10, 10), 255);
    EXPECT_EQ(picture.at(19, 11), 255);
    EXPECT_EQ(picture.at(20, 11), 128);  // half a pixel
    EXPECT_EQ(picture.at(15, 12), 64);   // a quarter
    EXPECT_EQ(picture.at(9, 10), 0);
    EXPECT_NEAR(picture.ink(), 10.5 * 2.25 + 100, 0.5);
    // Composited, the strip is empty again: a second composite changes nothing.
    const Picture before = picture;
    strip.composite(target, 0xFFFFFFFF, 0, kSide);
    EXPECT_EQ(picture.pixels, before.pixels);
}

TEST(CoverageStrip, BlendRoundsEachChannel)
{
    EXPECT_EQ(raster::blend(0xFF000000, 0xFFFFFFFF, 255), 0xFFFFFFFFu);
    EXPECT_EQ(raster::blend(0xFF102030, 0xFFFFFFFF, 0), 0xFF102030u);
    EXPECT_EQ(raster::blend(0xFF000000, 0xFFFFFFFF, 128), 0xFF808080u);
    // (0x40 * 127 + 0xC0 * 128) / 255 = 0x80, rounded
    EXPECT_EQ(raster::blend(0xFF404040, 0xFFC0C0C0, 128) & 0xFF, 0x80u);
}

}  // namespace
