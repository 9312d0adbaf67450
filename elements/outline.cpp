/*
 * Gathers the points of a complex element's components, in the order they arrive, into one growing
 * buffer. Each descriptor is reduced to points: lines, polylines and polygons give their own, arcs
 * are stroked first. Room is made before points are kept, since keeping does not check the
 * capacity. Objects of other types add nothing and still succeed.
 */
#include "elements/outline.h"

#include <cstring>

#include "elements/elliptical_arcs.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"

// Makes room for `more` points after the ones kept, keeping them.
static int32_t dgnOutlineRoom(DgnOutline* outline, int32_t more)
{
    // Summed in 64 bits, so that two large counts cannot overflow.
    const int64_t needed = static_cast<int64_t>(outline->count) + more;
    if (needed <= outline->capacity)
        return FLT_SUCCESS;
    // Capacity starts at 64 and doubles: 100 points in an empty outline make it 128.
    int64_t capacity = outline->capacity == 0 ? 64 : outline->capacity;
    while (capacity < needed)
        capacity *= 2;
    // This bound also keeps the casts of the size and the capacity below in range.
    if (capacity * static_cast<int64_t>(sizeof(VectorPoint)) > INT32_MAX)
        return FLT_ERR_NO_MEMORY;
    auto* points = static_cast<VectorPoint*>(
        ikAlloc(static_cast<uint32_t>(capacity * static_cast<int64_t>(sizeof(VectorPoint)))));
    if (points == nullptr)
        return FLT_ERR_NO_MEMORY;
    // The old buffer is released only after its points are copied; when the allocation fails the
    // outline is left as it was.
    if (outline->points != nullptr) {
        std::memcpy(points, outline->points, static_cast<size_t>(outline->count) * sizeof(VectorPoint));
        ikFree(outline->points);
    }
    outline->points = points;
    outline->capacity = static_cast<int32_t>(capacity);
    return FLT_SUCCESS;
}

// Drops a point exactly equal to the one before it, so components that meet share one vertex:
// (0,0)-(5,0) and (5,0)-(5,5) give three points. Only the last point is compared, so a closed
// outline keeps its end point equal to its start.
static void dgnKeep(DgnOutline* outline, const VectorPoint& point)
{
    if (outline->count > 0) {
        const VectorPoint& last = outline->points[outline->count - 1];
        if (last.x == point.x && last.y == point.y && last.z == point.z)
            return;
    }
    outline->points[outline->count++] = point;
}

static int32_t dgnKeepAll(DgnOutline* outline, const VectorPoint* points, int32_t count)
{
    const int32_t result = dgnOutlineRoom(outline, count);
    if (result != FLT_SUCCESS)
        return result;
    for (int32_t i = 0; i < count; ++i)
        dgnKeep(outline, points[i]);
    return FLT_SUCCESS;
}

int32_t dgnAddToOutline(DgnOutline* outline, const ObjectHeader* descriptor)
{
    switch (descriptor->type) {
    case VK_OBJECT_LINE: {
        const auto* line = reinterpret_cast<const LineDescriptor*>(descriptor);
        const VectorPoint ends[2] = {line->start, line->end};
        return dgnKeepAll(outline, ends, 2);
    }
    case VK_OBJECT_POLYLINE: {
        const auto* polyline = reinterpret_cast<const PolylineDescriptor*>(descriptor);
        return dgnKeepAll(outline, polyline->points, polyline->pointCount);
    }
    case VK_OBJECT_POLYGON: {
        const auto* polygon = reinterpret_cast<const PolygonDescriptor*>(descriptor);
        return dgnKeepAll(outline, polygon->points, polygon->pointCount);
    }
    case VK_OBJECT_ARC: {
        const auto* arc = reinterpret_cast<const ArcDescriptor*>(descriptor);
        // A circular arc is an ellipse with equal axes; its start angle is passed on with no
        // further rotation.
        const EllipticalArc stroked{arc->centre, arc->radius, arc->radius, 0.0, arc->startAngle,
                                    arc->sweepAngle};
        const int32_t count = dgnArcPointCount(stroked);
        const int32_t result = dgnOutlineRoom(outline, count);
        if (result != FLT_SUCCESS)
            return result;
        // Stroked into the room after the kept points, then kept one by one.
        VectorPoint* room = outline->points + outline->capacity - count;
        // The stroked points fill the end of the buffer, and keeping them moves them down. The
        // write position never passes the read position: with capacity 64, 10 points kept and 54
        // stroked, both start at 10, and each dropped duplicate only leaves the write further
        // behind.
        dgnStrokeArc(stroked, false, room);
        for (int32_t i = 0; i < count; ++i) {
            const VectorPoint point = room[i];
            dgnKeep(outline, point);
        }
        return FLT_SUCCESS;
    }
    default:
        return FLT_SUCCESS;
    }
}

void dgnFreeOutline(DgnOutline* outline)
{
    if (outline->points != nullptr)
        ikFree(outline->points);
    // Clearing the count and capacity with the pointer leaves an empty outline that can be filled
    // or freed again.
    std::memset(outline, 0, sizeof *outline);
}
