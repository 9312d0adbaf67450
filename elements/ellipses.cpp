// Ellipse elements (type 15) and arc elements (type 16). A 2D ellipse is turned about its
// centre by its rotation; an arc whose axes are equal becomes a circular arc whose start turns
// by a 2D arc's rotation, one whose axes differ a polyline through the elliptical arc, turned
// likewise. A 3D element's orientation is not read: it is drawn as seen from above, unturned.
#include <algorithm>
#include <cmath>

#include "dgn/bytes.h"
#include "dgn/colours.h"
#include "dgn/numbers.h"
#include "dgn/state.h"
#include "elements/elliptical_arcs.h"
#include "elements/layer.h"
#include "elements/points.h"
#include "elements/steps.h"
#include "elements/translators.h"
#include "interface/results.h"
#include "kernels/vector_kernel.h"

#define DGN_ELLIPSE_2D_SIZE 72
#define DGN_ELLIPSE_3D_SIZE 92
#define DGN_ELLIPSE_AXES 36
#define DGN_ELLIPSE_ROTATION_2D 52
#define DGN_ELLIPSE_CENTRE_2D 56
#define DGN_ELLIPSE_CENTRE_3D 68

#define DGN_ARC_2D_SIZE 80
#define DGN_ARC_3D_SIZE 100
#define DGN_ARC_START_ANGLE 36
#define DGN_ARC_SWEEP_ANGLE 40
#define DGN_ARC_AXES 44
#define DGN_ARC_ROTATION_2D 60
#define DGN_ARC_CENTRE_2D 64
#define DGN_ARC_CENTRE_3D 76

// Angles count 1/360000 degree; arcs keep the fraction.
#define DGN_ANGLE_UNITS_PER_DEGREE 360000.0
#define DGN_FULL_CIRCLE 360.0

static double dgnReadVax(const uint8_t* at)
{
    return dgnVaxToDouble(at);
}

// Kept: a 2D centre is converted in place and read back, a 3D centre decoded without writing;
// the buffer after a translator is tested (Ellipses.TwoDimensionalCentresAreConvertedInPlace).
static void dgnReadCentre(uint8_t* at, bool is3d, VectorPoint* centre)
{
    if (is3d) {
        centre->x = dgnReadVax(at);
        centre->y = dgnReadVax(at + 8);
        centre->z = dgnReadVax(at + 16);
        return;
    }
    dgnVaxPairToDouble(at);
    centre->x = dgnGetDouble(at);
    centre->y = dgnGetDouble(at + 8);
    centre->z = 0.0;
}

// The sweep is stored as sign and magnitude: the top bit says negative, the other 31 bits
// are the magnitude.
static int32_t dgnSweepUnits(const uint8_t* at)
{
    const uint32_t stored = static_cast<uint32_t>(dgnGetSwapped32(at));
    const int32_t magnitude = static_cast<int32_t>(stored & 0x7fffffffu);
    return (stored & 0x80000000u) ? -magnitude : magnitude;
}

int32_t dgnAddEllipse(ConversionState* state)
{
    const int32_t layout =
        dgnFixedLayout(state, DGN_ELLIPSE_2D_SIZE, DGN_ELLIPSE_3D_SIZE);
    if (layout == DGN_LAYOUT_NONE)
        return FLT_SUCCESS;
    const bool is3d = layout == DGN_LAYOUT_3D;
    uint8_t* element = state->reader.buffer;

    EllipseDescriptor ellipse{};
    dgnStartDescriptor(&ellipse.header, sizeof ellipse, VK_OBJECT_ELLIPSE);
    ellipse.primaryRadius = dgnReadVax(element + DGN_ELLIPSE_AXES);
    ellipse.secondaryRadius = dgnReadVax(element + DGN_ELLIPSE_AXES + 8);
    dgnReadCentre(element + (is3d ? DGN_ELLIPSE_CENTRE_3D : DGN_ELLIPSE_CENTRE_2D), is3d,
                  &ellipse.centre);
    dgnMakePen(state, dgnGetU16(element + DGN_OFFSET_SYMBOLOGY), &ellipse.pen);
    dgnMakeBrush(state, &ellipse.brush);
    if (is3d && state->placement == nullptr)
        return dgnAddToLayer(state, &ellipse.header);
    // The kernel keeps the primary axis along x; it turns the ellipse as it turns a text, by
    // the drawing's rotation plus the element's own. A 3D ellipse, whose orientation is not
    // read, is turned only by a placement it is drawn through.
    const double rotation =
        is3d ? 0.0 : dgnGetSwapped32(element + DGN_ELLIPSE_ROTATION_2D) / DGN_ANGLE_UNITS_PER_DEGREE;
    return dgnAddTurned(state, &ellipse.header, &ellipse.centre, rotation);
}

// Axes that differ by more than the last few bits of their decoding (a circle drawn by a
// program is often stored with axes a bit apart): such an arc is elliptical.
static bool dgnAxesDiffer(double primary, double secondary)
{
    return std::fabs(primary - secondary) > 1e-9 * std::max(std::fabs(primary), std::fabs(secondary));
}

// The arc whose axes differ, as a polyline of the points the point buffer is given.
static int32_t dgnAddEllipticalArc(ConversionState* state, const EllipticalArc& arc)
{
    const int32_t count = dgnArcPointCount(arc);
    const int32_t result = dgnEnsurePoints(state, count);
    if (result != FLT_SUCCESS)
        return result;
    // Outside a placement the points go to the nearest design unit, as a curve's do, so that a
    // design of many arcs keeps them compact; a placement scales its definition's units, so
    // there they stay exact until it has mapped them.
    dgnStrokeArc(arc, state->placement == nullptr, state->points);
    PolylineDescriptor polyline{};
    dgnStartDescriptor(&polyline.header, sizeof polyline, VK_OBJECT_POLYLINE);
    polyline.points = state->points;
    polyline.pointCount = count;
    dgnMakePen(state, dgnGetU16(state->reader.buffer + DGN_OFFSET_SYMBOLOGY), &polyline.pen);
    return dgnAddToLayer(state, &polyline.header);
}

int32_t dgnAddArc(ConversionState* state)
{
    const int32_t layout = dgnFixedLayout(state, DGN_ARC_2D_SIZE, DGN_ARC_3D_SIZE);
    if (layout == DGN_LAYOUT_NONE)
        return FLT_SUCCESS;
    const bool is3d = layout == DGN_LAYOUT_3D;
    uint8_t* element = state->reader.buffer;

    const double primary = dgnReadVax(element + DGN_ARC_AXES);
    const double secondary = dgnReadVax(element + DGN_ARC_AXES + 8);
    if (dgnAxesDiffer(primary, secondary)) {
        EllipticalArc elliptical{};
        elliptical.primary = primary;
        elliptical.secondary = secondary;
        dgnReadCentre(element + (is3d ? DGN_ARC_CENTRE_3D : DGN_ARC_CENTRE_2D), is3d,
                      &elliptical.centre);
        elliptical.rotation =
            is3d ? 0.0 : dgnGetSwapped32(element + DGN_ARC_ROTATION_2D) / DGN_ANGLE_UNITS_PER_DEGREE;
        elliptical.start = dgnGetSwapped32(element + DGN_ARC_START_ANGLE) / DGN_ANGLE_UNITS_PER_DEGREE;
        elliptical.sweep = dgnSweepUnits(element + DGN_ARC_SWEEP_ANGLE) / DGN_ANGLE_UNITS_PER_DEGREE;
        return dgnAddEllipticalArc(state, elliptical);
    }

    ArcDescriptor arc{};
    dgnStartDescriptor(&arc.header, sizeof arc, VK_OBJECT_ARC);
    arc.radius = primary > secondary ? secondary : primary;
    dgnReadCentre(element + (is3d ? DGN_ARC_CENTRE_3D : DGN_ARC_CENTRE_2D), is3d, &arc.centre);
    // Degrees with their fraction. The start counts from the arc's own axis, which a 2D arc's
    // rotation turns; the sum of the stored units is exact. A stored sweep of 0 is the whole
    // circle.
    int64_t start = dgnGetSwapped32(element + DGN_ARC_START_ANGLE);
    if (!is3d)
        start += dgnGetSwapped32(element + DGN_ARC_ROTATION_2D);
    arc.startAngle = static_cast<double>(start) / DGN_ANGLE_UNITS_PER_DEGREE;
    const int32_t sweep = dgnSweepUnits(element + DGN_ARC_SWEEP_ANGLE);
    arc.sweepAngle = sweep == 0 ? DGN_FULL_CIRCLE : sweep / DGN_ANGLE_UNITS_PER_DEGREE;
    dgnMakePen(state, dgnGetU16(element + DGN_OFFSET_SYMBOLOGY), &arc.pen);
    return dgnAddToLayer(state, &arc.header);
}
