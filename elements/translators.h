// The element translators. Each turns the element in the reader's buffer into one object of
// the drawing, or skips an element it cannot use and still returns FLT_SUCCESS.
#pragma once

#include <cstdint>

struct ConversionState;

int32_t dgnAddLine(ConversionState* state);                       // type 3
int32_t dgnAddLineString(ConversionState* state, int32_t type);   // types 4, 6, 11, 21
int32_t dgnAddEllipse(ConversionState* state);                    // type 15
int32_t dgnAddArc(ConversionState* state);                        // type 16
int32_t dgnAddText(ConversionState* state);                       // type 17
