// Between each two drawn vertices the curve is the cubic that leaves one with the tangent of
// its neighbours' chord, halved, and meets the next with the next one's: the curve passes
// through every drawn vertex with a tangent that turns smoothly from one to the next, and the
// vertices outside the drawn ones only give the ends' tangents. Each cubic is drawn as straight
// pieces few enough to be cheap and many enough that none shows, even when the piece of curve
// fills a picture 4096 pixels wide.
#include "elements/curves.h"

#include <algorithm>
#include <cmath>

#include "dgn/state.h"
#include "elements/points.h"
#include "interface/results.h"

// The straight pieces of one cubic: its control polygon's bend, against a quarter of a pixel
// when the cubic's chord spans 4096 of them.
#define DGN_CURVE_PIXELS 4096.0
// At most 32 pieces a cubic, so that a curve's points stay within a small multiple of its
// vertices and a design of many curves converts in the memory its file takes. 32 pieces
// stray by at most 3/4096 of the bend: a cubic that needs more is one that turns sharply
// between its vertices, and its chords show only where that one cubic fills most of a large
// picture. (At 256 a cubic, the traced curves of a ten-million-element design made 30 times
// the points their vertices are, and it no longer converted in a 32-bit process.)
#define DGN_CURVE_PIECES_MOST 32
// Points of a whole curve at most: a curve of many vertices takes fewer pieces for each.
#define DGN_CURVE_POINTS_MOST 65536

struct CubicSpan {
    VectorPoint from, out, in, to;  // the cubic's four control points
};

static VectorPoint dgnVertex(const uint8_t* vertices, int32_t stride, bool is3d, int32_t i)
{
    VectorPoint point{};
    dgnGetPoint(vertices + stride * i, is3d, &point);
    return point;
}

// The cubic from vertex i to vertex i + 1, whose tangents come from their neighbours.
static CubicSpan dgnSpan(const uint8_t* vertices, int32_t stride, bool is3d, int32_t i)
{
    const VectorPoint before = dgnVertex(vertices, stride, is3d, i - 1);
    const VectorPoint from = dgnVertex(vertices, stride, is3d, i);
    const VectorPoint to = dgnVertex(vertices, stride, is3d, i + 1);
    const VectorPoint after = dgnVertex(vertices, stride, is3d, i + 2);
    CubicSpan span{from, from, to, to};
    // A tangent of half the neighbours' chord; a third of it gives the inner control points.
    span.out.x += (to.x - before.x) / 6;
    span.out.y += (to.y - before.y) / 6;
    span.out.z += (to.z - before.z) / 6;
    span.in.x -= (after.x - from.x) / 6;
    span.in.y -= (after.y - from.y) / 6;
    span.in.z -= (after.z - from.z) / 6;
    return span;
}

static double dgnDistance(const VectorPoint& a, const VectorPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The length of the second difference a - 2b + c.
static double dgnBend(const VectorPoint& a, const VectorPoint& b, const VectorPoint& c)
{
    return std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y, a.z - 2 * b.z + c.z);
}

// Straight pieces of k equal steps of the parameter stray from a cubic by at most
// 3/4 x bend / k^2, where bend is the larger second difference of its control points.
static int32_t dgnPieces(const CubicSpan& span, int32_t most)
{
    const double bend = std::max(dgnBend(span.from, span.out, span.in), dgnBend(span.out, span.in, span.to));
    // The span's own size, as a picture shows it: its chord, or for a loop, its control
    // polygon.
    double size = dgnDistance(span.from, span.to);
    if (!(size > 0))
        size = dgnDistance(span.from, span.out) + dgnDistance(span.out, span.in) +
               dgnDistance(span.in, span.to);
    if (!(bend > 0) || !(size > 0))
        return 1;
    const double tolerance = size / DGN_CURVE_PIXELS / 4;
    const double pieces = std::ceil(std::sqrt(0.75 * bend / tolerance));
    return pieces >= most ? most : std::max(1, static_cast<int32_t>(pieces));
}

// The whole number nearest to `value` (halves to even), for |value| below 2^51: adding and
// taking away 1.5 x 2^52 in double arithmetic (every build does it in SSE registers, never
// in the x87 extended form) leaves no bits below the units. Far cheaper on i386 than the C
// library's rounding, which saves and restores the floating-point environment each call.
static double dgnWhole(double value)
{
    const double shift = 6755399441055744.0;
    return (value + shift) - shift;
}

// The point at parameter t, to the nearest design unit: the file's own resolution, as its
// vertices are. Whole numbers let the drawing keep a curve's many points in its compact forms
// instead of as doubles, three to six times smaller.
static VectorPoint dgnPointAt(const CubicSpan& s, double t)
{
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return VectorPoint{dgnWhole(a * s.from.x + b * s.out.x + c * s.in.x + d * s.to.x),
                       dgnWhole(a * s.from.y + b * s.out.y + c * s.in.y + d * s.to.y),
                       dgnWhole(a * s.from.z + b * s.out.z + c * s.in.z + d * s.to.z), 0};
}

int32_t dgnCurvePoints(ConversionState* state, const uint8_t* vertices, int32_t count,
                       int32_t stride, bool is3d, int32_t* pointCount)
{
    // Drawn: vertices 2 to count - 3, counted from 0; the spans join each to the next.
    const int32_t first = 2, last = count - 3;
    const int32_t spans = last - first;
    const int32_t most =
        std::clamp((DGN_CURVE_POINTS_MOST - 1) / std::max(spans, 1), 1, DGN_CURVE_PIECES_MOST);
    int32_t total = 1;
    for (int32_t i = first; i < last; ++i)
        total += dgnPieces(dgnSpan(vertices, stride, is3d, i), most);
    const int32_t result = dgnEnsurePoints(state, total);
    if (result != FLT_SUCCESS)
        return result;

    VectorPoint* points = state->points;
    int32_t at = 0;
    for (int32_t i = first; i < last; ++i) {
        const CubicSpan span = dgnSpan(vertices, stride, is3d, i);
        const int32_t pieces = dgnPieces(span, most);
        points[at++] = span.from;  // the vertex itself, exactly
        for (int32_t k = 1; k < pieces; ++k)
            points[at++] = dgnPointAt(span, static_cast<double>(k) / pieces);
    }
    points[at++] = dgnVertex(vertices, stride, is3d, last);
    *pointCount = at;
    return FLT_SUCCESS;
}
