// The curve is drawn seen from above as the format draws it: x and y each an Akima spline of
// the distance along the vertices (the sum of the chords, in x and y). Each chord's slope, in
// either coordinate, is that coordinate's share of the chord (a component of the chord's unit
// vector); the slope at a vertex is the average of the slopes of the chords either side of it,
// each weighted by how much the slopes change on the far side of the other:
//
//     t = (|m3 - m2| m1 + |m1 - m0| m2) / (|m3 - m2| + |m1 - m0|)
//
// for the four chords m0 to m3 around the vertex, their plain mean when both weights are 0.
// Between two drawn vertices the curve is the cubic that passes through both with those slopes,
// times the chord between them. The vertices outside the drawn ones give only slopes, never
// lengths: an end control point however far away turns the end's tangent, never stretches it.
// z goes straight from one vertex to the next. Each cubic is drawn as straight pieces few
// enough to be cheap and many enough that none shows, even when the piece of curve fills a
// picture 4096 pixels wide.
#include "elements/curves.h"

#include <algorithm>
#include <cmath>

#include "dgn/state.h"
#include "elements/points.h"
#include "interface/results.h"
#include "platform/whole_numbers.h"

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

// The chord from vertex i to vertex i + 1, seen from above: its length and its unit vector
// (0, 0 for a chord of no length).
struct ChordSlope {
    double length, x, y;
};

static ChordSlope dgnChord(const uint8_t* vertices, int32_t stride, bool is3d, int32_t i)
{
    const VectorPoint a = dgnVertex(vertices, stride, is3d, i);
    const VectorPoint b = dgnVertex(vertices, stride, is3d, i + 1);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length > 0))
        return ChordSlope{0, 0, 0};
    return ChordSlope{length, (b.x - a.x) / length, (b.y - a.y) / length};
}

// The slope at a vertex, in one coordinate, from the four chords' slopes around it.
static double dgnAkimaSlope(double m0, double m1, double m2, double m3)
{
    const double before = std::fabs(m1 - m0), after = std::fabs(m3 - m2);
    if (!(before + after > 0))
        return (m1 + m2) / 2;
    return (after * m1 + before * m2) / (after + before);
}

// The slopes at vertex i, which needs the vertices from i - 2 to i + 2.
static void dgnVertexSlope(const ChordSlope chords[4], double* x, double* y)
{
    *x = dgnAkimaSlope(chords[0].x, chords[1].x, chords[2].x, chords[3].x);
    *y = dgnAkimaSlope(chords[0].y, chords[1].y, chords[2].y, chords[3].y);
}

// The cubic from vertex i to vertex i + 1, which needs the vertices from i - 2 to i + 3 and
// the five chords between them, from chord i - 2 on.
static CubicSpan dgnSpan(const uint8_t* vertices, int32_t stride, bool is3d, int32_t i,
                         const ChordSlope chords[5])
{
    double fromX, fromY, toX, toY;
    dgnVertexSlope(chords, &fromX, &fromY);
    dgnVertexSlope(chords + 1, &toX, &toY);
    const VectorPoint from = dgnVertex(vertices, stride, is3d, i);
    const VectorPoint to = dgnVertex(vertices, stride, is3d, i + 1);
    // The tangents are the slopes times the chord; a third of each gives the inner control
    // points of the cubic's Bezier form.
    const double third = chords[2].length / 3;
    CubicSpan span{from, from, to, to};
    span.out.x += fromX * third;
    span.out.y += fromY * third;
    span.out.z += (to.z - from.z) / 3;
    span.in.x -= toX * third;
    span.in.y -= toY * third;
    span.in.z -= (to.z - from.z) / 3;
    return span;
}

// The cubics of a curve one after another. Each needs the five chords around it and each
// chord serves five cubics: the window of chords moves on by one, so that a chord is taken
// once, not five times (its length is a hypot, the most of a curve's cost).
struct SpanWalk {
    const uint8_t* vertices;
    int32_t stride;
    bool is3d;
    int32_t i;  // the span's first vertex
    ChordSlope chords[5];

    // From the span of vertex `first` on; none when `first` is not before `last`.
    SpanWalk(const uint8_t* vertices_, int32_t stride_, bool is3d_, int32_t first, int32_t last)
        : vertices(vertices_), stride(stride_), is3d(is3d_), i(first), chords{}
    {
        if (first >= last)
            return;
        for (int32_t k = 0; k < 5; ++k)
            chords[k] = dgnChord(vertices, stride, is3d, i - 2 + k);
    }

    CubicSpan span() const { return dgnSpan(vertices, stride, is3d, i, chords); }

    // On to the next span; past `last` no chord is taken (its vertices may not be there).
    void next(int32_t last)
    {
        ++i;
        if (i >= last)
            return;
        for (int32_t k = 0; k < 4; ++k)
            chords[k] = chords[k + 1];
        chords[4] = dgnChord(vertices, stride, is3d, i + 2);
    }
};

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
    const double pieces = whole::ceil(std::sqrt(0.75 * bend / tolerance));
    return pieces >= most ? most : std::max(1, static_cast<int32_t>(pieces));
}

// The point at parameter t, to the nearest design unit: the file's own resolution, as its
// vertices are. Whole numbers let the drawing keep a curve's many points in its compact forms
// instead of as doubles, three to six times smaller.
static VectorPoint dgnPointAt(const CubicSpan& s, double t)
{
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return VectorPoint{dgnNearestWhole(a * s.from.x + b * s.out.x + c * s.in.x + d * s.to.x),
                       dgnNearestWhole(a * s.from.y + b * s.out.y + c * s.in.y + d * s.to.y),
                       dgnNearestWhole(a * s.from.z + b * s.out.z + c * s.in.z + d * s.to.z), 0};
}

int32_t dgnCurvePoints(ConversionState* state, const uint8_t* vertices, int32_t count,
                       int32_t stride, bool is3d, int32_t* pointCount)
{
    // Drawn: vertices 2 to count - 3, counted from 0; the spans join each to the next.
    const int32_t first = 2, last = count - 3;
    const int32_t spans = last - first;
    const int32_t most =
        std::clamp((DGN_CURVE_POINTS_MOST - 1) / std::max(spans, 1), 1, DGN_CURVE_PIECES_MOST);
    // The points are counted first, so that the buffer is made as large as they need, unless
    // it already holds the most they can be (as it mostly does, grown by earlier elements):
    // then they are written in one pass.
    const int32_t bound = 1 + std::max(spans, 0) * most;
    if (state->pointCapacity < bound) {
        int32_t total = 1;
        for (SpanWalk walk(vertices, stride, is3d, first, last); walk.i < last; walk.next(last))
            total += dgnPieces(walk.span(), most);
        const int32_t result = dgnEnsurePoints(state, total);
        if (result != FLT_SUCCESS)
            return result;
    }

    VectorPoint* points = state->points;
    int32_t at = 0;
    for (SpanWalk walk(vertices, stride, is3d, first, last); walk.i < last; walk.next(last)) {
        const CubicSpan span = walk.span();
        const int32_t pieces = dgnPieces(span, most);
        points[at++] = span.from;  // the vertex itself, exactly
        for (int32_t k = 1; k < pieces; ++k)
            points[at++] = dgnPointAt(span, static_cast<double>(k) / pieces);
    }
    points[at++] = dgnVertex(vertices, stride, is3d, last);
    *pointCount = at;
    return FLT_SUCCESS;
}
