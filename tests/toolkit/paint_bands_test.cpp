// A picture painted in bands on several threads is the picture painted on one: every object
// kind, long strokes across band edges, dash patterns that run on over them, texts, fills, and
// gathered strokes of one pen that a band sees without what came between them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <random>

#include "kernels/vector_objects.h"
#include "paint_support.h"
#include "toolkit/vector/painting/stroke_batches.h"
#include "toolkit/vkx/paint_options.h"

namespace paint_test {
namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 520;  // bands of 64 rows: eight full ones and a short one

VectorPen pen(uint32_t colour, int32_t width = 0, int32_t style = VK_PEN_SOLID)
{
    return TestDrawing::pen(colour, width, style);
}

// Design units are pixels here: the corners fix the extents to the canvas.
void everyKind(TestDrawing& d)
{
    d.line(0, 0, 1, 0, pen(kBlack));
    d.line(kWidth - 1, kHeight - 1, kWidth, kHeight, pen(kBlack));
    // Long strokes across every band, thin and wide, in every pen style.
    const int32_t styles[] = {VK_PEN_SOLID, VK_PEN_DASH, VK_PEN_DOT, VK_PEN_DASHDOT,
                              VK_PEN_DASHDOTDOT};
    for (int i = 0; i < 5; ++i) {
        d.line(10 + 30 * i, 5, 300 + 40 * i, 515, pen(kRed + 0x101000 * i, i % 3, styles[i]));
        d.polyline({{400.0 + 20 * i, 10, 0, 0}, {650.0 - 10 * i, 130, 0, 0},
                    {420.0 + 15 * i, 260, 0, 0}, {690, 500.0 - 7 * i, 0, 0}},
                   pen(kGreen + 0x100010 * i, i % 2 * 5, styles[i]));
    }
    // Strokes of one pen that cross, gathered into one path, with strokes of another pen
    // between them that lie in other bands.
    for (int i = 0; i < 6; ++i) {
        d.line(100, 60 + 10 * i, 260, 120 - 10 * i, pen(kYellow));
        d.line(20, 470 + 5 * i, 80, 480, pen(kBlue, 2));
    }
    d.polygon({{150, 150, 0, 0}, {350, 190, 0, 0}, {250, 330, 0, 0}, {170, 260, 0, 0}},
              pen(kWhite, 3), TestDrawing::solid(kBlue));
    d.polygon({{500, 300, 0, 0}, {600, 340, 0, 0}, {540, 420, 0, 0}}, pen(kGreen, 0, VK_PEN_NULL),
              TestDrawing::solid(kRed));
    d.ellipse(350, 260, 120, 70, pen(kYellow, 2, VK_PEN_DASH), TestDrawing::hollow());
    d.ellipse(560, 120, 60, 90, pen(kWhite), TestDrawing::solid(0x808080));
    d.rotate(d.ellipse(120, 380, 80, 30, pen(kRed, 4), TestDrawing::solid(kGreen)), 120, 380, 35);
    d.arc(300, 420, 90, 10, 200, pen(kWhite, 3, VK_PEN_DASHDOT));
    d.arc(640, 450, 50, 300, -250, pen(kYellow));
    const int32_t alignments[] = {VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, VK_ALIGN_CENTRE | VK_ALIGN_MIDDLE,
                                  VK_ALIGN_RIGHT | VK_ALIGN_TOP};
    for (int i = 0; i < 6; ++i)
        d.rotate(d.text(60 + 100 * i, 64 * (i + 1) + 3, "Band\xE9 edge", alignments[i % 3],
                        10 + 6 * i, 8 + 4 * i, pen(kWhite - 0x202020 * i)),
                 60 + 100 * i, 64 * (i + 1) + 3, 20.0 * i);
    // Objects smaller than a pixel, drawn as dots.
    for (int i = 0; i < 20; ++i)
        d.line(15 + 30 * i, 250 + 3 * i, 15.2 + 30 * i, 250 + 3 * i, pen(kWhite, i % 4));
}

// Wide dashed pens along paths that leave a band and come back to it.
void wideDashes(TestDrawing& d)
{
    d.line(0, 0, 1, 0, pen(kBlack));
    d.line(kWidth - 1, kHeight - 1, kWidth, kHeight, pen(kBlack));
    const int32_t styles[] = {VK_PEN_DASH, VK_PEN_DASHDOT, VK_PEN_DASHDOTDOT, VK_PEN_DOT};
    for (int i = 0; i < 4; ++i)
        d.polyline({{60.0 + 150 * i, 10, 0, 0}, {200.0 + 150 * i, 130, 0, 0},
                    {80.0 + 150 * i, 260, 0, 0}, {230.0 + 150 * i, 500, 0, 0}},
                   pen(kYellow - 0x3000 * i, 12, styles[i]));
    for (int width : {8, 12})
        d.polyline({{400, 10, 0, 0}, {650, 130, 0, 0}, {420, 260, 0, 0}, {690, 500, 0, 0}},
                   pen(kGreen, width, VK_PEN_DASH));
}

// More operations than the painter records before it plays them, so that the picture is
// played in several chunks with strokes gathered across their joins.
void manySmall(TestDrawing& d)
{
    d.line(0, 0, 1, 0, pen(kBlack));
    d.line(kWidth - 1, kHeight - 1, kWidth, kHeight, pen(kBlack));
    for (int i = 0; i < 40000; ++i) {
        double x = (i * 37) % kWidth, y = (i * 53) % kHeight;
        uint32_t colour = (i / 7) % 2 == 0 ? kRed : kGreen;
        d.line(x, y, x + 9 - i % 19, y + 30 - i % 61, pen(colour, 0, i % 500 == 0 ? VK_PEN_DASH : VK_PEN_SOLID));
    }
}

// More strokes of one pen than one batch gathers: short ones in the top band fill the batch
// but for one segment, so that it ends with the first of the long strokes that cross every
// band and each other after it. Where a batch ends decides how the crossings are
// anti-aliased, so every band must end its batches where one paint ends them.
void longGathering(TestDrawing& d)
{
    d.line(0, 0, 1, 0, pen(kBlack));
    d.line(kWidth - 1, kHeight - 1, kWidth, kHeight, pen(kBlack));
    for (size_t i = 0; i + 1 < StrokeBatches::kMaxGatheredSegments; ++i) {
        const double x = static_cast<double>(i * 7 % 690), y = static_cast<double>(2 + i * 3 % 28);
        d.line(x, y, x + 1.5, y + 0.5, pen(kYellow));
    }
    for (int i = 0; i < 12; ++i)
        d.line(10 + 50 * i, 40, 690 - 45 * i, 515, pen(kYellow));
}

// Strokes of one pen gathered with a hollow ellipse of that pen between them, which lies in
// another band, over a grey field: where one paint lays the strokes before the ellipse apart
// from those after it, a band that the ellipse does not reach must do so too, and the line
// drawn again after it and the one across it are anti-aliased as one paint does them.
void ellipseAmongStrokes(TestDrawing& d)
{
    d.polygon({{0, 0, 0, 0}, {kWidth, 0, 0, 0}, {kWidth, kHeight, 0, 0}, {0, kHeight, 0, 0}},
              pen(kBlack, 0, VK_PEN_NULL), TestDrawing::solid(0x404040));
    d.line(100, 300.3, 600, 330.7, pen(kWhite));
    d.ellipse(350, 40, 60, 20, pen(kWhite), TestDrawing::hollow());
    d.line(100, 300.3, 600, 330.7, pen(kWhite));
    d.line(600, 300.3, 100, 330.7, pen(kWhite));
}

// 6,000 random objects of every kind, pen and brush, each with a point or an edge within a
// few pixels of a band's edge (the bands of 64 rows that 8 threads take; 3 threads take 128),
// on a canvas of 1024 x 1024: where one band's picture meets the next.
constexpr int kStressSide = 1024;

void nearBandEdges(TestDrawing& d)
{
    d.line(0, 0, 1, 0, pen(kBlack));
    d.line(kStressSide - 1, kStressSide - 1, kStressSide, kStressSide, pen(kBlack));
    std::mt19937 random(20261225);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    auto nearEdge = [&] { return 64.0 * (1 + pick(15)) + uniform(-3, 3); };
    const int32_t styles[] = {VK_PEN_SOLID, VK_PEN_SOLID, VK_PEN_SOLID, VK_PEN_DASH, VK_PEN_DOT,
                              VK_PEN_DASHDOT, VK_PEN_DASHDOTDOT};
    const int32_t widths[] = {0, 0, 1, 1, 2, 3, 5};
    const char* const words[] = {"Edge", "bands", "\xC9t\xE9", "Wg"};
    for (int i = 0; i < 6000; ++i) {
        const uint32_t colour = static_cast<uint32_t>(random()) & 0xFFFFFF;
        // Dashed pens are thin here: a dash pattern on a wider pen may lose pieces at band
        // edges (bands.h).
        const int32_t width = widths[pick(7)], style = styles[pick(7)];
        const VectorPen p = pen(colour, width, width > 1 ? VK_PEN_SOLID : style);
        const double x = uniform(0, kStressSide), y = nearEdge();
        switch (pick(7)) {
        case 0:
            d.line(x, y, x + uniform(-300, 300), y + uniform(-4, 4), p);
            break;
        case 1:
            d.line(x, y, x + uniform(-40, 40), y + uniform(-200, 200), p);
            break;
        case 2: {
            std::vector<VectorPoint> points;
            for (int k = 0, n = 2 + pick(6); k < n; ++k)
                points.push_back({x + uniform(-60, 60), k % 2 ? nearEdge() : y + uniform(-5, 5), 0, 0});
            d.polyline(points, p);
            break;
        }
        case 3: {
            std::vector<VectorPoint> points;
            for (int k = 0, n = 3 + pick(4); k < n; ++k)
                points.push_back({x + uniform(-50, 50), y + uniform(-50, 50), 0, 0});
            d.polygon(points, p, pick(2) ? TestDrawing::solid(colour ^ 0x808080) : TestDrawing::hollow());
            break;
        }
        case 4:
            d.rotate(d.ellipse(x, y + uniform(-30, 30), uniform(1, 60), uniform(1, 40), p,
                               pick(3) ? TestDrawing::hollow() : TestDrawing::solid(colour ^ 0x404040)),
                     x, y, uniform(0, 180));
            break;
        case 5:
            d.arc(x, y + uniform(-40, 40), uniform(2, 80), uniform(0, 360), uniform(-360, 360), p);
            break;
        default:
            d.rotate(d.text(x, y, words[pick(4)], VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, uniform(3, 30),
                            uniform(2, 20), p),
                     x, y, uniform(-90, 90));
            break;
        }
    }
}

// Bands hold to one paint on every pixel but a few beside a band's edge, and those by one
// level: what cairo does differently when its stroker and scan conversion are bounded by the
// band's clip (cairo_bands.h). Any geometry lost or moved at an edge (a band given too few
// rows, a coordinate of another origin, a dash phase lost) differs by far more, or far away.
TEST(PaintInBandsStress, RandomObjectsNearBandEdgesGiveThePictureOfOneThread)
{
    TestDrawing drawing;
    nearBandEdges(drawing);
    Canvas one(kStressSide, kStressSide);
    ASSERT_EQ(vkxSetPaintThreads(1), VK_SUCCESS);
    drawing.paint(one);
    EXPECT_GT(kStressSide * kStressSide - one.count(kBlack, 0, 0, -1, -1, 0), kStressSide * kStressSide / 10);
    // 1024 rows on 3 threads are bands of 128 rows; on 8 and 16, of 64.
    for (const auto [threads, rows] : {std::pair{3, 128}, {8, 64}, {16, 64}}) {
        Canvas many(kStressSide, kStressSide);
        ASSERT_EQ(vkxSetPaintThreads(threads), VK_SUCCESS);
        drawing.paint(many);
        int differing = 0;
        for (int y = 0; y < kStressSide; ++y)
            for (int x = 0; x < kStressSide; ++x) {
                const uint32_t a = one.at(x, y), b = many.at(x, y);
                if (a == b)
                    continue;
                ++differing;
                int levels = 0;
                for (int shift : {0, 8, 16})
                    levels = std::max(levels, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
                const int fromEdge = std::min(y % rows, rows - y % rows);
                EXPECT_TRUE(levels <= 1 && fromEdge <= 2)
                    << threads << " threads: pixel " << x << "," << y << " is " << std::hex << b
                    << ", one thread's " << a;
            }
        EXPECT_LE(differing, 20) << threads << " threads";
    }
    EXPECT_EQ(vkxSetPaintThreads(0), VK_SUCCESS);
}

struct Case {
    const char* name;
    std::function<void(TestDrawing&)> build;
    bool antialias;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PaintInBands : public testing::TestWithParam<Case> {
protected:
    void TearDown() override { vkxSetPaintThreads(0); }
};

int differingPixels(const Canvas& a, const Canvas& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.at(x, y) != b.at(x, y);
    return count;
}

TEST_P(PaintInBands, GivesThePictureOfOneThread)
{
    TestDrawing drawing;
    GetParam().build(drawing);
    Canvas one(kWidth, kHeight), many(kWidth, kHeight), other(kWidth, kHeight);
    ASSERT_EQ(vkxSetPaintThreads(1), VK_SUCCESS);
    drawing.paint(one, GetParam().antialias);
    ASSERT_EQ(vkxSetPaintThreads(8), VK_SUCCESS);
    drawing.paint(many, GetParam().antialias);
    ASSERT_EQ(vkxSetPaintThreads(3), VK_SUCCESS);
    drawing.paint(other, GetParam().antialias);

    // The picture is not empty: most of it is painted over the black.
    EXPECT_GT(kWidth * kHeight - one.count(kBlack, 0, 0, -1, -1, 0), kWidth * kHeight / 20);
    EXPECT_EQ(differingPixels(one, many), 0);
    EXPECT_EQ(differingPixels(one, other), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaintInBands,
                         testing::Values(Case{"every_kind", everyKind, true},
                                         Case{"every_kind_aliased", everyKind, false},
                                         Case{"wide_dashes", wideDashes, true},
                                         Case{"many_small", manySmall, true},
                                         Case{"long_gathering", longGathering, true},
                                         Case{"ellipse_among_strokes", ellipseAmongStrokes, true}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Thousands of small texts of a few sizes in every band: painted on any number of threads,
// each text's glyphs land exactly where one thread puts them.
TEST(PaintThreads, ManyTextsOnManyThreads)
{
    constexpr int kSide = 1600;
    TestDrawing drawing;
    drawing.line(0, 0, 1, 0, pen(kBlack));
    drawing.line(kSide - 1, kSide - 1, kSide, kSide, pen(kBlack));
    for (int i = 0; i < 24000; ++i)
        drawing.text((i * 37) % kSide, (i * 53) % kSide, i % 2 ? "Ab" : "xW\xE9", VK_ALIGN_LEFT | VK_ALIGN_BOTTOM,
                     6 + i % 3, 6 + i % 5, pen(kWhite - 0x10203 * (i % 7)));
    Canvas one(kSide, kSide);
    ASSERT_EQ(vkxSetPaintThreads(1), VK_SUCCESS);
    drawing.paint(one);
    EXPECT_GT(kSide * kSide - one.count(kBlack, 0, 0, -1, -1, 0), kSide * kSide / 20);
    for (int threads : {3, 16}) {
        Canvas many(kSide, kSide);
        ASSERT_EQ(vkxSetPaintThreads(threads), VK_SUCCESS);
        drawing.paint(many);
        EXPECT_EQ(differingPixels(one, many), 0) << threads << " threads";
    }
    EXPECT_EQ(vkxSetPaintThreads(0), VK_SUCCESS);
}

TEST(PaintThreads, ANegativeCountIsRefused)
{
    EXPECT_EQ(vkxSetPaintThreads(-1), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkxSetPaintThreads(0), VK_SUCCESS);
}

}  // namespace
}  // namespace paint_test
