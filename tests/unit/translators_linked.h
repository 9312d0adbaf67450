// Some conversion and fltInfo tests need objects in the drawing, so they need the element
// translators. Until those are linked into the filter the tests skip with a message that says
// so; once they are, the tests run unchanged.
#pragma once

#include "elements/translators.h"

int32_t dgnAddLine(ConversionState* state) __attribute__((weak));
int32_t dgnAddLineString(ConversionState* state, int32_t type) __attribute__((weak));
int32_t dgnAddEllipse(ConversionState* state) __attribute__((weak));
int32_t dgnAddArc(ConversionState* state) __attribute__((weak));
int32_t dgnAddText(ConversionState* state) __attribute__((weak));

inline bool translatorsLinked()
{
    return dgnAddLine != nullptr && dgnAddLineString != nullptr && dgnAddEllipse != nullptr &&
           dgnAddArc != nullptr && dgnAddText != nullptr;
}

#define SKIP_UNLESS_TRANSLATORS_LINKED()                                                   \
    if (!translatorsLinked())                                                              \
    GTEST_SKIP() << "needs the element translators, which are not linked into the filter yet"
