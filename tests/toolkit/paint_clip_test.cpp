// Cutting pixel geometry to a box: what stays inside must be exactly what was there.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "toolkit/vector/painting/clip.h"

namespace {

const PixelRect kBox = {0, 0, 100, 50};

double area(const std::vector<PixelPoint>& polygon)
{
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const PixelPoint& a = polygon[i];
        const PixelPoint& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

std::vector<std::vector<PixelPoint>> runsOf(const std::vector<PixelPoint>& points)
{
    std::vector<std::vector<PixelPoint>> runs;
    clipPolyline(points, kBox, [&](std::span<const PixelPoint> run) {
        runs.emplace_back(run.begin(), run.end());
    });
    return runs;
}

void expectNear(PixelPoint actual, PixelPoint expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(PaintClip, PolylineKeepsInsideRunsAndCutsAtTheEdges)
{
    // Wholly inside: untouched, one run.
    auto inside = runsOf({{10, 10}, {20, 20}, {30, 10}});
    ASSERT_EQ(inside.size(), 1u);
    ASSERT_EQ(inside[0].size(), 3u);
    expectNear(inside[0][1], {20, 20});

    // Out through the right edge and back in: two runs, each ending on the edge.
    auto outAndBack = runsOf({{90, 10}, {110, 10}, {110, 40}, {90, 40}});
    ASSERT_EQ(outAndBack.size(), 2u);
    expectNear(outAndBack[0][0], {90, 10});
    expectNear(outAndBack[0][1], {100, 10});
    expectNear(outAndBack[1][0], {100, 40});
    expectNear(outAndBack[1][1], {90, 40});

    // Wholly outside, even when its bounding box covers the box.
    EXPECT_TRUE(runsOf({{-10, 60}, {-10, -10}, {200, -10}}).empty());

    // A segment a trillion pixels long through the box is cut to the box.
    auto huge = runsOf({{-1e12, 25}, {1e12, 25}});
    ASSERT_EQ(huge.size(), 1u);
    expectNear(huge[0][0], {0, 25});
    expectNear(huge[0][1], {100, 25});

    // A point that is not a number breaks the line there.
    double nan = std::numeric_limits<double>::quiet_NaN();
    auto broken = runsOf({{10, 10}, {20, 10}, {nan, 10}, {30, 10}, {40, 10}});
    ASSERT_EQ(broken.size(), 2u);
    expectNear(broken[1][0], {30, 10});
}

TEST(PaintClip, PolygonFillsTheSameAreaInsideTheBox)
{
    struct Case {
        const char* name;
        std::vector<PixelPoint> polygon;
        double insideArea;
    };
    const Case cases[] = {
        {"inside", {{10, 10}, {30, 10}, {30, 20}, {10, 20}}, 200},
        {"overlapping the corner", {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, 100},
        {"covering the box", {{-1e12, -1e12}, {1e12, -1e12}, {1e12, 1e12}, {-1e12, 1e12}}, 5000},
        {"outside", {{200, 200}, {300, 200}, {300, 300}}, 0},
        {"a huge triangle over half the box", {{0, 0}, {1e9, 5e8}, {0, 5e8}}, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PixelPoint> cut = clipPolygon(c.polygon, kBox);
        for (PixelPoint p : cut) {
            EXPECT_GE(p.x, kBox.left);
            EXPECT_LE(p.x, kBox.right);
            EXPECT_GE(p.y, kBox.top);
            EXPECT_LE(p.y, kBox.bottom);
        }
        EXPECT_NEAR(area(cut), c.insideArea, 1e-6 * c.insideArea + 1e-9);
    }
}

// How far the polyline strays from the circle around `centre` of radius `r`, near `near`.
double worstRadialError(const std::vector<PixelPoint>& points, PixelPoint centre, double r,
                        const PixelRect& near)
{
    double worst = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // The chord's midpoint is where a polyline strays furthest from a circle.
        PixelPoint a = points[i], b = points[i + 1];
        PixelPoint m = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        if (!PixelRect{m.x, m.y, m.x, m.y}.intersects(near))
            continue;
        for (PixelPoint p : {a, m}) {
            double d = std::hypot(p.x - centre.x, p.y - centre.y);
            worst = std::max(worst, std::abs(d - r));
        }
    }
    return worst;
}

TEST(PaintClip, ConicIsFlatToATenthOfAPixelWhereItCanBeSeen)
{
    // A small circle inside the box: closed and smooth everywhere.
    std::vector<PixelPoint> small =
        flattenConic({50, 25}, {20, 0}, {0, 20}, 0, 2 * std::numbers::pi, kBox);
    ASSERT_GE(small.size(), 8u);
    expectNear(small.front(), small.back());
    EXPECT_LE(worstRadialError(small, {50, 25}, 20, kBox), 0.1);

    // A circle of radius 1e12 whose rim crosses the box: few points, smooth in the box.
    double r = 1e12;
    PixelPoint centre = {50, 25 + r};
    std::vector<PixelPoint> huge =
        flattenConic(centre, {r, 0}, {0, r}, 0, 2 * std::numbers::pi, kBox);
    EXPECT_LT(huge.size(), 2000u);
    size_t nearBox = 0;
    for (PixelPoint p : huge)
        nearBox += PixelRect{p.x, p.y, p.x, p.y}.intersects(expanded(kBox, 1000));
    EXPECT_GT(nearBox, 0u);
    // At this size the radius itself is only good to about 1e-4 pixels in a double.
    EXPECT_LE(worstRadialError(huge, centre, r, kBox), 0.1 + 1e-3);

    // A quarter arc counter-clockwise in parameter space from u towards v.
    std::vector<PixelPoint> quarter =
        flattenConic({0, 0}, {10, 0}, {0, 10}, 0, std::numbers::pi / 2, kBox);
    expectNear(quarter.front(), {10, 0});
    expectNear(quarter.back(), {0, 10});

    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(flattenConic({nan, 0}, {1, 0}, {0, 1}, 0, 1, kBox).empty());
}

}  // namespace
