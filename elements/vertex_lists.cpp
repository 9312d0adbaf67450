// Line strings (type 4), shapes (6), curves (11) and B-spline pole elements (21): a plain list
// of vertices drawn as straight segments in stored order, but for a curve, drawn smoothly
// through its vertices (curves.h). A shape becomes a polygon, the others a polyline.
#include "dgn/bytes.h"
#include "dgn/colours.h"
#include "dgn/element_types.h"
#include "dgn/state.h"
#include "elements/curves.h"
#include "elements/layer.h"
#include "elements/points.h"
#include "elements/steps.h"
#include "elements/translators.h"
#include "interface/results.h"
#include "kernels/vector_kernel.h"

#define DGN_VERTEX_COUNT 36
#define DGN_VERTICES 38

int32_t dgnAddLineString(ConversionState* state, int32_t type)
{
    const ElementReader* reader = &state->reader;
    const int32_t core = dgnCoreLength(reader);
    // The vertex count and every vertex the core announces must lie inside the element.
    if (core < DGN_VERTICES || !dgnElementHolds(reader, core))
        return FLT_SUCCESS;
    uint8_t* element = reader->buffer;

    const int32_t count = dgnGetI16(element + DGN_VERTEX_COUNT);
    // A curve of fewer vertices passes through fewer than two: GDAL's reading of one holds no
    // point of it either.
    if (count < (type == DGN_TYPE_CURVE ? DGN_CURVE_VERTICES_LEAST : 2))
        return FLT_SUCCESS;
    int32_t stride;
    if (core == DGN_VERTICES + 8 * count)
        stride = 8;
    else if (core == DGN_VERTICES + 12 * count)
        stride = 12;
    else
        return FLT_SUCCESS;
    const bool is3d = stride == 12;
    if (!dgnLayoutAllowed(state, is3d))
        return FLT_SUCCESS;

    // Every vertex is converted in place first, then read into the point buffer.
    uint8_t* vertices = element + DGN_VERTICES;
    for (int32_t i = 0; i < count; ++i)
        dgnConvertPoint(vertices + stride * i, is3d);

    VectorPen pen;
    dgnMakePen(state, dgnGetU16(element + DGN_OFFSET_SYMBOLOGY), &pen);
    VectorBrush brush{};
    if (type == DGN_TYPE_SHAPE)
        dgnMakeBrush(state, &brush);

    int32_t pointCount = count;
    int32_t result;
    if (type == DGN_TYPE_CURVE) {
        result = dgnCurvePoints(state, vertices, count, stride, is3d, &pointCount);
        if (result != FLT_SUCCESS)
            return result;
    } else {
        result = dgnEnsurePoints(state, count);
        if (result != FLT_SUCCESS)
            return result;
        for (int32_t i = 0; i < count; ++i)
            dgnGetPoint(vertices + stride * i, is3d, &state->points[i]);
    }
    VectorPoint* points = state->points;

    // Kept: here the layer comes before the descriptor is started, unlike the other
    // translators (VertexLists.CallOrderPutsTheLayerBeforeTheDescriptor).
    result = dgnEnsureLayer(state);
    if (result != FLT_SUCCESS)
        return result;

    if (type == DGN_TYPE_SHAPE) {
        PolygonDescriptor polygon{};
        dgnStartDescriptor(&polygon.header, sizeof polygon, VK_OBJECT_POLYGON);
        polygon.points = points;
        polygon.pointCount = count;
        polygon.pen = pen;
        polygon.brush = brush;
        polygon.closed = 1;
        return dgnAddToLayer(state, &polygon.header);
    }
    PolylineDescriptor polyline{};
    dgnStartDescriptor(&polyline.header, sizeof polyline, VK_OBJECT_POLYLINE);
    polyline.points = points;
    polyline.pointCount = pointCount;
    polyline.pen = pen;
    return dgnAddToLayer(state, &polyline.header);
}
