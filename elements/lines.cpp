// Line elements (type 3): one straight segment between two end points.
#include "dgn/bytes.h"
#include "dgn/colours.h"
#include "dgn/state.h"
#include "elements/layer.h"
#include "elements/points.h"
#include "elements/steps.h"
#include "elements/translators.h"
#include "interface/results.h"
#include "kernels/vector_kernel.h"

// Core lengths of the two layouts; the end point follows the start point at these offsets.
#define DGN_LINE_2D_SIZE 52
#define DGN_LINE_3D_SIZE 60
#define DGN_LINE_START 36
#define DGN_LINE_END_2D 44
#define DGN_LINE_END_3D 48

int32_t dgnAddLine(ConversionState* state)
{
    const int32_t layout = dgnFixedLayout(state, DGN_LINE_2D_SIZE, DGN_LINE_3D_SIZE);
    if (layout == DGN_LAYOUT_NONE)
        return FLT_SUCCESS;
    uint8_t* element = state->reader.buffer;
    // A line marked this way is not drawn at all.
    if (dgnGetU16(element + DGN_OFFSET_PROPERTIES) & DGN_PROPERTY_HOLE)
        return FLT_SUCCESS;
    const bool is3d = layout == DGN_LAYOUT_3D;

    LineDescriptor line{};
    dgnStartDescriptor(&line.header, sizeof line, VK_OBJECT_LINE);
    dgnMakePen(state, dgnGetU16(element + DGN_OFFSET_SYMBOLOGY), &line.pen);

    // Kept: the points are converted in place in the element buffer, each once, and read back
    // from there; the buffer after a translator is tested (Lines.CoordinatesAreTheStoredIntegers).
    uint8_t* start = element + DGN_LINE_START;
    uint8_t* end = element + (is3d ? DGN_LINE_END_3D : DGN_LINE_END_2D);
    dgnConvertPoint(start, is3d);
    dgnConvertPoint(end, is3d);
    dgnGetPoint(start, is3d, &line.start);
    dgnGetPoint(end, is3d, &line.end);

    return dgnAddToLayer(state, &line.header);
}
