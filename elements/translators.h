// The element translators: each turns the element in the reader's buffer into one object of
// the drawing. The conversion run calls the one an element's type names.
//
// What every translator keeps to:
// - It decides first, from the element alone, whether it can use it: the core length must be
//   that of one of its layouts and the element must hold the whole core (no byte beyond the
//   element is ever read, and nothing an earlier element left in the buffer). An element it
//   cannot use is skipped with FLT_SUCCESS and no call at all.
// - It starts its descriptor with dgnStartDescriptor before writing any field of it.
// - It may convert, in place in the buffer and once each, the fields of the core that it
//   reads; it never writes the header words (bytes 0 to 35), which the run reads afterwards.
// - It makes its pen from the symbology word and a closed object's brush from the element's
//   fill linkage (dgn/colours.h).
// - It adds its object with dgnAddToLayer, or dgnAddTurned for an object it turns afterwards
//   (a 2D ellipse); the text translator takes the same steps itself. Each applies the
//   shared-cell placement being drawn, if any (placement.h), before the object is added. It
//   returns the first code that is not FLT_SUCCESS, a kernel's code unchanged.
#pragma once

#include <cstdint>

struct ConversionState;

int32_t dgnAddLine(ConversionState* state);                       // type 3
int32_t dgnAddLineString(ConversionState* state, int32_t type);   // types 4, 6, 11, 21
int32_t dgnAddEllipse(ConversionState* state);                    // type 15
int32_t dgnAddArc(ConversionState* state);                        // type 16
int32_t dgnAddText(ConversionState* state);                       // type 17
