// Some conversion and fltInfo tests need objects in the drawing, so they need the element
// translators (the line translator is enough). Until those are linked into the filter the
// tests skip with a message that says so; once they are, the tests run unchanged.
#pragma once

#include "elements/translators.h"

int32_t dgnAddLine(ConversionState* state) __attribute__((weak));

inline bool translatorsLinked()
{
    return dgnAddLine != nullptr;
}

#define SKIP_UNLESS_TRANSLATORS_LINKED()                                                   \
    if (!translatorsLinked())                                                              \
    GTEST_SKIP() << "needs the element translators (a line element must become an object)"
