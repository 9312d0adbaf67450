// Complex chains and shapes: the framing of their components by the header's word count, and
// their drawing, as one object through the points of their components or, when the count does
// not frame them, as the components on their own (nothing is lost).
#include <cstring>

#include "dgn/bytes.h"
#include "dgn/colours.h"
#include "dgn/element_types.h"
#include "dgn/reader.h"
#include "dgn/state.h"
#include "dgn/warnings.h"
#include "elements/layer.h"
#include "elements/outline.h"
#include "elements/steps.h"
#include "filter/dispatch.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"

#define DGN_COMPLEX_WORDS 36
#define DGN_COMPLEX_COUNTED_FROM 38  // the word count covers the bytes from here on
#define DGN_COMPLEX_PART 0x0080      // in an element's first word: part of a complex element

static int32_t dgnLengthOf(const uint8_t* element)
{
    return dgnElementLength(dgnGetU16(element + 2));
}

// The component types whose points make the outline.
static bool dgnOutlines(int32_t type)
{
    switch (type) {
    case DGN_TYPE_LINE:
    case DGN_TYPE_LINE_STRING:
    case DGN_TYPE_SHAPE:
    case DGN_TYPE_CURVE:
    case DGN_TYPE_ARC:
    case DGN_TYPE_BSPLINE_POLES:
        return true;
    default:
        return false;
    }
}

static int32_t dgnKeep(DgnComplexFraming* framing, const uint8_t* element, int32_t length)
{
    if (framing->used + length > framing->size) {
        int32_t size = framing->size == 0 ? 1024 : framing->size;
        while (size < framing->used + length)
            size *= 2;
        auto* kept = static_cast<uint8_t*>(ikAlloc(static_cast<uint32_t>(size)));
        if (kept == nullptr)
            return FLT_ERR_NO_MEMORY;
        if (framing->kept != nullptr) {
            std::memcpy(kept, framing->kept, static_cast<size_t>(framing->used));
            ikFree(framing->kept);
        }
        framing->kept = kept;
        framing->size = size;
    }
    std::memcpy(framing->kept + framing->used, element, static_cast<size_t>(length));
    framing->used += length;
    return FLT_SUCCESS;
}

// Sends the kept element at `at` through the dispatch in `reader`, which stands in the state's
// reader while it passes.
static int32_t dgnDispatchKept(ConversionState* state, ElementReader* reader, const uint8_t* at,
                               int32_t depth)
{
    int32_t result = dgnHoldElement(reader, at, dgnLengthOf(at));
    if (result != FLT_SUCCESS)
        return result;
    const ElementReader outer = state->reader;
    state->reader = *reader;
    result = dgnDispatchGraphic(state, dgnGetU16(at), depth);
    *reader = state->reader;
    state->reader = outer;
    return result;
}

// The one object of the header in the state's reader through the outline's points.
static int32_t dgnAddComplexObject(ConversionState* state, DgnOutline* outline, int32_t depth)
{
    const uint8_t* header = state->reader.buffer;
    const uint16_t firstWord = dgnGetU16(header);
    if (depth == 0)
        state->level = dgnLevelOf(firstWord);
    VectorPen pen;
    dgnMakePen(state, dgnGetU16(header + DGN_OFFSET_SYMBOLOGY), &pen);
    if (dgnTypeOf(firstWord) == DGN_TYPE_COMPLEX_SHAPE) {
        PolygonDescriptor polygon{};
        dgnStartDescriptor(&polygon.header, sizeof polygon, VK_OBJECT_POLYGON);
        polygon.points = outline->points;
        polygon.pointCount = outline->count;
        polygon.pen = pen;
        dgnMakeBrush(state, &polygon.brush);
        polygon.closed = 1;
        return dgnAddToLayer(state, &polygon.header);
    }
    PolylineDescriptor polyline{};
    dgnStartDescriptor(&polyline.header, sizeof polyline, VK_OBJECT_POLYLINE);
    polyline.points = outline->points;
    polyline.pointCount = outline->count;
    polyline.pen = pen;
    return dgnAddToLayer(state, &polyline.header);
}

// The complex element whose count its components filled: one object.
static int32_t dgnDrawWhole(ConversionState* state, const DgnComplexFraming* framing, int32_t depth)
{
    const uint8_t* kept = framing->kept;
    const int32_t headerLength = dgnLengthOf(kept);
    DgnOutline outline{};
    ElementReader reader;
    dgnReaderReset(&reader);
    int32_t result = FLT_SUCCESS;
    state->outline = &outline;
    for (int32_t at = headerLength; at < framing->used && result == FLT_SUCCESS; at += dgnLengthOf(kept + at)) {
        const uint16_t firstWord = dgnGetU16(kept + at);
        if (!dgnIsDeleted(firstWord) && dgnOutlines(dgnTypeOf(firstWord)))
            result = dgnDispatchKept(state, &reader, kept + at, depth);
    }
    state->outline = nullptr;
    if (result == FLT_SUCCESS && outline.count >= 2) {
        result = dgnHoldElement(&reader, kept, headerLength);
        if (result == FLT_SUCCESS) {
            const ElementReader outer = state->reader;
            state->reader = reader;
            result = dgnAddComplexObject(state, &outline, depth);
            reader = state->reader;
            state->reader = outer;
        }
    }
    if (reader.buffer != nullptr)
        ikFree(reader.buffer);
    dgnFreeOutline(&outline);
    return result;
}

// The complex element whose count its components did not frame: each component as it is drawn
// on its own, on its own level.
static int32_t dgnDrawLoose(ConversionState* state, const DgnComplexFraming* framing, int32_t depth)
{
    const uint8_t* kept = framing->kept;
    ElementReader reader;
    dgnReaderReset(&reader);
    int32_t result = FLT_SUCCESS;
    for (int32_t at = dgnLengthOf(kept); at < framing->used && result == FLT_SUCCESS; at += dgnLengthOf(kept + at)) {
        const uint16_t firstWord = dgnGetU16(kept + at);
        if (dgnIsDeleted(firstWord))
            continue;
        if (depth == 0)
            state->level = dgnLevelOf(firstWord);
        result = dgnDispatchKept(state, &reader, kept + at, depth);
    }
    if (reader.buffer != nullptr)
        ikFree(reader.buffer);
    if (framing->used > dgnLengthOf(kept))
        dgnWarn(state, "complex-unframed", 1, framing->offset,
                "complex element whose word count does not frame its components: drawn as its parts");
    return result;
}

static int32_t dgnFinish(ConversionState* state, DgnComplexFraming* framing, bool whole, int32_t depth)
{
    framing->open = 0;
    const int32_t result = whole ? dgnDrawWhole(state, framing, depth) : dgnDrawLoose(state, framing, depth);
    framing->used = 0;
    return result;
}

int32_t dgnFrameComplex(ConversionState* state, int32_t depth, bool* taken)
{
    *taken = false;
    DgnComplexFraming* framing = state->complex;
    if (framing == nullptr)
        return FLT_SUCCESS;
    const ElementReader* reader = &state->reader;
    const uint8_t* element = reader->buffer;
    const int32_t length = reader->length;
    const uint16_t firstWord = dgnGetU16(element);

    if (framing->open) {
        if (length < 4 || !(firstWord & DGN_COMPLEX_PART))
            return dgnFinish(state, framing, false, depth);  // then the element is its own
        *taken = true;
        int32_t result = dgnKeep(framing, element, length);
        if (result != FLT_SUCCESS)
            return result;
        framing->wordsLeft -= length / 2;
        if (framing->wordsLeft <= 0)
            result = dgnFinish(state, framing, framing->wordsLeft == 0, depth);
        return result;
    }

    const int32_t type = dgnTypeOf(firstWord);
    if ((type != DGN_TYPE_COMPLEX_CHAIN && type != DGN_TYPE_COMPLEX_SHAPE) || dgnIsDeleted(firstWord) ||
        length < DGN_COMPLEX_COUNTED_FROM + 2)
        return FLT_SUCCESS;
    *taken = true;
    const int32_t wordsLeft =
        dgnGetU16(element + DGN_COMPLEX_WORDS) - (length - DGN_COMPLEX_COUNTED_FROM) / 2;
    if (wordsLeft <= 0)
        return FLT_SUCCESS;  // no components: nothing to draw, what follows is its own
    framing->used = 0;
    const int32_t result = dgnKeep(framing, element, length);
    if (result != FLT_SUCCESS)
        return result;
    framing->open = 1;
    framing->wordsLeft = wordsLeft;
    framing->offset = reader->offset;
    return FLT_SUCCESS;
}

int32_t dgnEndComplex(ConversionState* state)
{
    DgnComplexFraming* framing = state->complex;
    if (framing == nullptr || !framing->open)
        return FLT_SUCCESS;
    // Cut off, as an element the file's end cuts: what it has is no whole element. (A design
    // cut there then holds the objects before it, the first objects of the whole design.)
    framing->open = 0;
    framing->used = 0;
    dgnWarn(state, "complex-cut-off", 1, framing->offset,
            "complex element cut off by the end of its design or cell: not drawn");
    return FLT_SUCCESS;
}

void dgnFreeComplex(DgnComplexFraming* framing)
{
    if (framing->kept != nullptr)
        ikFree(framing->kept);
    std::memset(framing, 0, sizeof *framing);
}
