// The fuzz targets' oracle: a conversion's result must be what the file's framing says (see
// design_end.h). Anything else is a finding: the target aborts with a message, which begins with
// "dgnfuzz:" so that a campaign's summary finds it in the job's log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/inputs/design_end.h"

inline void dgnFuzzCheck(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "dgnfuzz: %s\n", what);
        std::abort();
    }
}

inline void dgnExpectOutcome(const char* what, int32_t result, const DesignEnd& expected)
{
    if (!dgnResultFitsFraming(result, expected)) {
        std::fprintf(stderr, "dgnfuzz: %s: result %d where the design's framing gives %d\n", what, result,
                     expected.result);
        std::abort();
    }
}
