// The element dispatch: the element in the reader's buffer to the translator its type names.
#pragma once

#include <cstdint>

#include "dgn/state.h"

// A graphic element (lines, vertex lists, ellipses, arcs, texts, shared-cell placements) to its
// translator; any other type is skipped. `depth` counts the placements being drawn around it.
int32_t dgnDispatchGraphic(ConversionState* state, uint16_t firstWord, int32_t depth);

// Copies the kept element at `bytes` into the reader, growing its buffer as the element reader
// does; the buffer never holds less than the reader's first capacity.
int32_t dgnHoldElement(ElementReader* reader, const uint8_t* bytes, int32_t length);

// Complex chains (type 12) and complex shapes (type 14): a header, then its components, the
// complex elements that follow it up to its word count (the words from its byte 38 on, as a
// shared-cell definition counts). One stream of elements (the design's, or a definition's as a
// placement draws it) has one framing, which the stream's reader sets in the state.
struct DgnComplexFraming {
    int32_t open;       // non-zero while the header's components are coming
    int32_t wordsLeft;  // words of them still to come
    int32_t offset;     // the header's place in the file, for a warning
    uint8_t* kept;      // the header, then each component, whole (ikAlloc)
    int32_t used;
    int32_t size;
};

// Frames the element in the reader's buffer, before it is dispatched: a header opens a complex
// element; while one is open, a complex element is its component and is kept. Once the count is
// filled exactly the complex element is drawn as one object: a polygon for a shape (filled as
// its header's fill linkage says), a polyline for a chain, through the points of its components
// in order. A count that the components do not fill exactly (one ends past it, or an element
// that is not complex comes first) draws the components kept as they would be drawn on their
// own. `taken` says the element was the framing's, not to be dispatched.
int32_t dgnFrameComplex(ConversionState* state, int32_t depth, bool* taken);

// The stream ends: a complex element still open is cut off, and drawn no more than an element
// the file's end cuts. FLT_SUCCESS.
int32_t dgnEndComplex(ConversionState* state);

void dgnFreeComplex(DgnComplexFraming* framing);

// Draws the placement in the reader's buffer: the elements of the definition it names, moved,
// scaled and turned by it. A placement whose definition is missing or not usable, one nested
// deeper than a few levels, and one of a definition it is already drawing draw nothing.
int32_t dgnPlaceSharedCell(ConversionState* state, int32_t depth);
