/*
 * Rewrites an object's descriptor in place by the matrix and origin of the placement the state
 * points to, after charging its points to a budget in the state's shared-cell table. The text
 * translator shows the order: charge, place, then add; a refused object is neither placed nor
 * added.
 */
#include "elements/placement.h"

#include <cmath>
#include <numbers>

#include "dgn/shared_cells.h"
#include "dgn/state.h"
#include "dgn/warnings.h"

static void dgnPlacePoint(const DgnPlacement& p, VectorPoint* point)
{
    // The copies keep each sum on the old coordinates: a quarter turn with origin 0 takes (3, 4)
    // to (-4, 3), but reading the overwritten x would make y -4.
    const double x = point->x, y = point->y, z = point->z;
    point->x = p.origin[0] + p.m[0][0] * x + p.m[0][1] * y + p.m[0][2] * z;
    point->y = p.origin[1] + p.m[1][0] * x + p.m[1][1] * y + p.m[1][2] * z;
    point->z = p.origin[2] + p.m[2][0] * x + p.m[2][1] * y + p.m[2][2] * z;
}

static void dgnPlacePoints(const DgnPlacement& p, VectorPoint* points, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dgnPlacePoint(p, &points[i]);
}

bool dgnChargePlacement(ConversionState* state, const ObjectHeader* descriptor)
{
    if (state->placement == nullptr)
        return true;
    int32_t points = 1;
    if (descriptor->type == VK_OBJECT_POLYLINE)
        points = reinterpret_cast<const PolylineDescriptor*>(descriptor)->pointCount;
    else if (descriptor->type == VK_OBJECT_POLYGON)
        points = reinterpret_cast<const PolygonDescriptor*>(descriptor)->pointCount;
    else if (descriptor->type == VK_OBJECT_LINE)
        points = 2;
    // An empty list still costs one, and a negative count cannot raise the budget.
    if (points < 1)
        points = 1;
    SharedCellTable* table = &state->sharedCells;
    // With 10 left, 10 points pass and leave 0. A request for 12 is refused and zeroes the rest,
    // so smaller objects after it are refused too.
    if (points > table->pointsBudget) {
        table->pointsBudget = 0;
        dgnWarnPlacementsCut(state);
        return false;
    }
    table->pointsBudget -= points;
    return true;
}

void dgnWarnPlacementsCut(ConversionState* state)
{
    dgnWarn(state, "placements-cut-short", 1, state->reader.offset,
            "placements drawn short: the run's bound on the elements or points drawn through "
            "placements was reached");
}

double dgnPlace(const ConversionState* state, ObjectHeader* descriptor, double angle)
{
    if (state->placement == nullptr)
        return angle;
    const DgnPlacement& p = *state->placement;
    // Seen from above, the map's top-left 2 x 2 is a turn, a scale and perhaps a mirror:
    // circles and texts keep their shape, scaled by the square root of its determinant.
    const double determinant = p.m[0][0] * p.m[1][1] - p.m[0][1] * p.m[1][0];
    // The determinant is negative under a mirror, hence the absolute value: -4 gives a scale of 2.
    const double scale = std::sqrt(std::fabs(determinant));
    // The first column is where the x axis lands, so its direction is the turn, in degrees.
    const double turn = std::atan2(p.m[1][0], p.m[0][0]) * 180.0 / std::numbers::pi;
    const bool mirrored = determinant < 0;
    // A mirror reverses the sense of every angle: an angle a from the group's x axis lies at
    // turn - a in the design.
    const double placedAngle = mirrored ? turn - angle : turn + angle;

    switch (descriptor->type) {
    case VK_OBJECT_LINE: {
        auto* line = reinterpret_cast<LineDescriptor*>(descriptor);
        dgnPlacePoint(p, &line->start);
        dgnPlacePoint(p, &line->end);
        break;
    }
    case VK_OBJECT_POLYLINE: {
        auto* polyline = reinterpret_cast<PolylineDescriptor*>(descriptor);
        dgnPlacePoints(p, polyline->points, polyline->pointCount);
        break;
    }
    case VK_OBJECT_POLYGON: {
        auto* polygon = reinterpret_cast<PolygonDescriptor*>(descriptor);
        dgnPlacePoints(p, polygon->points, polygon->pointCount);
        break;
    }
    // Only centre and radii change here; the caller applies the returned angle once the object is
    // added.
    case VK_OBJECT_ELLIPSE: {
        auto* ellipse = reinterpret_cast<EllipseDescriptor*>(descriptor);
        dgnPlacePoint(p, &ellipse->centre);
        ellipse->primaryRadius *= scale;
        ellipse->secondaryRadius *= scale;
        break;
    }
    case VK_OBJECT_ARC: {
        auto* arc = reinterpret_cast<ArcDescriptor*>(descriptor);
        dgnPlacePoint(p, &arc->centre);
        arc->radius *= scale;
        // With a turn of 90, an arc from 30 sweeping 60 becomes one from 60 sweeping -60: its old
        // end, 90, lands at 0.
        if (mirrored) {
            arc->startAngle = turn - arc->startAngle;
            arc->sweepAngle = -arc->sweepAngle;
        } else {
            arc->startAngle += turn;
        }
        break;
    }
    case VK_OBJECT_TEXT: {
        auto* text = reinterpret_cast<TextDescriptor*>(descriptor);
        dgnPlacePoint(p, &text->origin);
        text->height *= scale;
        text->width *= scale;
        break;
    }
    default:
        break;
    }
    return placedAngle;
}
