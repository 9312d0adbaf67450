// Line elements (type 3): one straight segment between two end points.
#include "dgn/bytes.h"
#include "dgn/colours.h"
#include "dgn/state.h"
#include "dgn/numbers.h"
#include "elements/layer.h"
#include "elements/translators.h"
#include "interface/results.h"
#include "kernels/vector_kernel.h"

// Core lengths of the two layouts; the end point follows the start point at these offsets.
#define DGN_LINE_2D_SIZE 52
#define DGN_LINE_3D_SIZE 60
#define DGN_LINE_START 36
#define DGN_LINE_END_2D 44
#define DGN_LINE_END_3D 48

static void dgnReadPoint(const uint8_t* at, bool is3d, VectorPoint* point)
{
    point->x = dgnGetI32(at);
    point->y = dgnGetI32(at + 4);
    point->z = is3d ? dgnGetI32(at + 8) : 0.0;
}

int32_t dgnAddLine(ConversionState* state)
{
    const ElementReader* reader = &state->reader;
    const int32_t core = dgnCoreLength(reader);
    if (core != DGN_LINE_2D_SIZE && core != DGN_LINE_3D_SIZE)
        return FLT_SUCCESS;
    if (!dgnElementHolds(reader, core))
        return FLT_SUCCESS;
    uint8_t* element = reader->buffer;
    // A line marked this way is not drawn at all.
    if (dgnGetU16(element + DGN_OFFSET_PROPERTIES) & DGN_PROPERTY_HOLE)
        return FLT_SUCCESS;
    const bool is3d = core == DGN_LINE_3D_SIZE;

    LineDescriptor line{};
    vkInitObject(&line);
    line.header.size = sizeof line;
    line.header.type = VK_OBJECT_LINE;
    dgnMakePen(state, dgnGetU16(element + DGN_OFFSET_SYMBOLOGY), &line.pen);

    uint8_t* start = element + DGN_LINE_START;
    uint8_t* end = element + (is3d ? DGN_LINE_END_3D : DGN_LINE_END_2D);
    if (is3d) {
        dgnSwapWords3(start);
        dgnSwapWords3(end);
    } else {
        dgnSwapWords2(start);
        dgnSwapWords2(end);
    }
    dgnReadPoint(start, is3d, &line.start);
    dgnReadPoint(end, is3d, &line.end);

    const int32_t result = dgnEnsureLayer(state);
    if (result != FLT_SUCCESS)
        return result;
    return vkAddObject(state->drawing, nullptr, line.header.type, &line, nullptr);
}
