#include "elements/elliptical_arcs.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>

#include "elements/points.h"
#include "platform/whole_numbers.h"

#define DGN_ARC_PIXELS 4096.0
#define DGN_FULL_TURN 360.0

// A sweep of 0 is the whole ellipse; one of more than a turn draws no more than a turn.
static double dgnSweepOf(const EllipticalArc& arc)
{
    if (arc.sweep == 0 || !std::isfinite(arc.sweep))
        return DGN_FULL_TURN;
    return std::clamp(arc.sweep, -DGN_FULL_TURN, DGN_FULL_TURN);
}

int32_t dgnArcPointCount(const EllipticalArc& arc)
{
    // The ellipse is a circle of radius 1 stretched by at most the larger axis m: a chord over
    // a parameter step d strays from it by at most m x d^2 / 8. The arc's size, as a picture
    // shows it, is m x its sweep in radians for a short arc and 2m for a long one; a quarter
    // of a pixel of 4096 across it gives the step, whatever m is.
    const double sweep = std::fabs(dgnSweepOf(arc)) * std::numbers::pi / 180.0;
    const double tolerance = std::min(2.0, sweep) / DGN_ARC_PIXELS / 4;
    const double step = std::sqrt(8 * tolerance);
    return static_cast<int32_t>(whole::ceil(sweep / step)) + 1;
}

void dgnStrokeArc(const EllipticalArc& arc, bool whole, VectorPoint* points)
{
    const int32_t count = dgnArcPointCount(arc);
    const double radians = std::numbers::pi / 180.0;
    const double turn = arc.rotation * radians;
    // Most arcs are not turned: +0.0 needs no library call for the very same 1 and +0.0.
    const bool unturned = std::bit_cast<uint64_t>(turn) == 0;
    const double c = unturned ? 1.0 : std::cos(turn), s = unturned ? 0.0 : std::sin(turn);
    const double start = arc.start * radians;
    const double sweep = dgnSweepOf(arc) * radians;
    // The parameter steps by turning (cos t, sin t) by the step, one sine and cosine an arc
    // rather than a point (they took most of the time of reading a design of many arcs); the
    // last point is its end's own, so that the polyline ends exactly where the arc does.
    const double step = sweep / (count - 1);
    const double cd = std::cos(step), sd = std::sin(step);
    double ct = std::cos(start), st = std::sin(start);
    for (int32_t i = 0; i < count; ++i) {
        if (i == count - 1) {
            ct = std::cos(start + sweep);
            st = std::sin(start + sweep);
        }
        const double x = arc.primary * ct, y = arc.secondary * st;
        points[i] = VectorPoint{arc.centre.x + c * x - s * y, arc.centre.y + s * x + c * y,
                                arc.centre.z, 0};
        if (whole)
            points[i] = VectorPoint{dgnNearestWhole(points[i].x), dgnNearestWhole(points[i].y),
                                    dgnNearestWhole(points[i].z), 0};
        const double next = ct * cd - st * sd;
        st = st * cd + ct * sd;
        ct = next;
    }
}
