/*
 * Cuts polylines and closed outlines in pixel coordinates to a rectangle, and turns conic curves
 * into polylines fine enough for one. A polyline goes segment by segment through clipSegment,
 * whose two parameters say where to cut and whether the current run goes on; an outline passes the
 * four edges of the box in turn, each working on the result of the one before. flattenConic cuts
 * nothing, so its points may still reach outside the box.
 */
#include "toolkit/vector/painting/clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

bool finite(PixelPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Liang-Barsky: the part [t0, t1] of the segment a-b inside the box, if any.
bool clipSegment(PixelPoint a, PixelPoint b, const PixelRect& box, double& t0, double& t1)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    // For left, right, top and bottom, p is how fast the segment nears a side and q how far inside
    // it a lies. In a box from 0 to 20 both ways, (-10, 5) to (30, 5) gives t = -10 / -40 = 0.25
    // at the left and 30 / 40 = 0.75 at the right.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    t0 = 0;
    t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

PixelPoint along(PixelPoint a, PixelPoint b, double t)
{
    // Whole ends come back exactly, since a.x + (b.x - a.x) can round to something other than b.x.
    if (t == 0)
        return a;
    if (t == 1)
        return b;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// One edge of the box for Sutherland-Hodgman: the side a point is on and where a segment
// crosses it.
struct Edge {
    int axis;      // 0: x, 1: y
    double limit;
    bool keepBelow;

    double coordinate(PixelPoint p) const { return axis == 0 ? p.x : p.y; }
    bool inside(PixelPoint p) const
    {
        return keepBelow ? coordinate(p) <= limit : coordinate(p) >= limit;
    }
    PixelPoint crossing(PixelPoint a, PixelPoint b) const
    {
        // Asked only when a and b lie on different sides of the limit, so the divisor is not zero.
        // The coordinate is set to the limit afterwards, so rounding cannot put the point back
        // outside.
        double t = (limit - coordinate(a)) / (coordinate(b) - coordinate(a));
        PixelPoint p = along(a, b, std::clamp(t, 0.0, 1.0));
        (axis == 0 ? p.x : p.y) = limit;
        return p;
    }
};

}  // namespace

PixelRect boundsOf(std::span<const PixelPoint> points)
{
    // Starts inside out, so that the first point sets the sides; no points at all leave left at
    // +infinity and right at -infinity. A NaN coordinate is passed over, because std::min and
    // std::max then keep their first argument.
    PixelRect r = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()};
    for (PixelPoint p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

PixelRect expanded(const PixelRect& rect, double margin)
{
    return {rect.left - margin, rect.top - margin, rect.right + margin, rect.bottom + margin};
}

bool contains(const PixelRect& outer, const PixelRect& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

void clipPolyline(std::span<const PixelPoint> points, const PixelRect& box,
                  const std::function<void(std::span<const PixelPoint>)>& run)
{
    std::vector<PixelPoint> current;
    // The span given to run looks into current, which is emptied straight after, so run must use
    // it before it returns.
    auto flush = [&] {
        if (current.size() >= 2)
            run(current);
        current.clear();
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        PixelPoint a = points[i], b = points[i + 1];
        double t0, t1;
        if (!finite(a) || !finite(b) || !clipSegment(a, b, box, t0, t1)) {
            flush();
            continue;
        }
        // Rounding can leave a cut end a hair outside; it belongs on the edge.
        auto cut = [&](double t) {
            PixelPoint p = along(a, b, t);
            return PixelPoint{std::clamp(p.x, box.left, box.right),
                              std::clamp(p.y, box.top, box.bottom)};
        };
        // A segment uncut at its start goes on from the end already stored. In a box from 0 to 20,
        // (-10, 5), (10, 5), (10, 30) stores (0, 5) and (10, 5), then adds only (10, 20): one run
        // of three points.
        if (t0 > 0 || current.empty()) {
            flush();
            current.push_back(cut(t0));
        }
        current.push_back(cut(t1));
        if (t1 < 1)
            flush();
    }
    flush();
}

std::vector<PixelPoint> clipPolygon(std::span<const PixelPoint> points, const PixelRect& box)
{
    std::vector<PixelPoint> result;
    for (PixelPoint p : points)
        if (finite(p))
            result.push_back(p);
    const Edge edges[4] = {{0, box.left, false}, {0, box.right, true},
                           {1, box.top, false}, {1, box.bottom, true}};
    std::vector<PixelPoint> input;
    for (const Edge& edge : edges) {
        input.swap(result);
        result.clear();
        for (size_t i = 0; i < input.size(); ++i) {
            PixelPoint a = input[i], b = input[(i + 1) % input.size()];
            bool aIn = edge.inside(a), bIn = edge.inside(b);
            if (aIn)
                result.push_back(a);
            if (aIn != bIn)
                result.push_back(edge.crossing(a, b));
        }
    }
    return result;
}

std::vector<PixelPoint> flattenConic(PixelPoint centre, PixelPoint u, PixelPoint v, double start,
                                     double sweep, const PixelRect& box, size_t limit)
{
    std::vector<PixelPoint> out;
    if (!finite(centre) || !finite(u) || !finite(v) || !std::isfinite(start) ||
        !std::isfinite(sweep))
        return out;
    auto at = [&](double t) {
        return PixelPoint{centre.x + u.x * std::cos(t) + v.x * std::sin(t),
                          centre.y + u.y * std::cos(t) + v.y * std::sin(t)};
    };
    // The arc of the unit circle over dt stays within 1 - cos(dt / 2) of its chord; the
    // mapping stretches no distance by more than its Frobenius norm.
    double stretch = std::hypot(u.x, u.y, std::hypot(v.x, v.y));
    constexpr double kFlat = 0.1;
    constexpr int kMaxDepth = 48;

    auto piece = [&](auto& self, double t0, PixelPoint p0, double t1, PixelPoint p1,
                     int depth) -> void {
        // 2 sin^2(dt / 4) equals 1 - cos(dt / 2) without subtracting nearly equal numbers when dt
        // is small. For a circle of radius 100 stretch is 141.4: the bound is 10.8 pixels for an
        // eighth of a turn and 0.04 after four halvings, hence up to 16 chords.
        double s = std::sin((t1 - t0) / 4);
        double deviation = stretch * 2 * s * s;
        PixelRect hull = expanded(boundsOf(std::array{p0, p1}), deviation);
        if (!hull.intersects(box) || deviation <= kFlat || depth >= kMaxDepth ||
            out.size() >= limit) {
            out.push_back(p1);
            return;
        }
        double tm = (t0 + t1) / 2;
        PixelPoint pm = at(tm);
        self(self, t0, p0, tm, pm, depth + 1);
        self(self, tm, pm, t1, p1, depth + 1);
    };

    sweep = std::clamp(sweep, -2 * std::numbers::pi, 2 * std::numbers::pi);
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 4))));
    double t = start;
    PixelPoint p = at(t);
    out.push_back(p);
    for (int i = 1; i <= pieces; ++i) {
        // Taken from start each time, so rounding does not add up from piece to piece.
        double next = start + sweep * i / pieces;
        PixelPoint q = at(next);
        piece(piece, t, p, next, q, 0);
        t = next;
        p = q;
    }
    return out;
}
