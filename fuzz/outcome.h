// The fuzz targets' oracle: a conversion's result must be what the file's framing says (see
// design_end.h), unless a kernel refused an object on the way, which shows as one of the
// toolkit's own codes. Anything else is a finding: the target aborts with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/design_end.h"

// The toolkit's own failure codes lie at -100 and below (kernels/); a text ORs its three
// kernel results, which keeps such a code at or below -99.
inline bool dgnIsKernelRefusal(int32_t result)
{
    return result <= -99;
}

inline void dgnFuzzFail(const char* what, int32_t got, int32_t expected)
{
    std::fprintf(stderr, "%s: result %d where the design's framing gives %d\n", what, got,
                 expected);
    std::abort();
}

inline void dgnExpectOutcome(const char* what, int32_t result, const DesignEnd& expected)
{
    // A file refused for its first word reaches no kernel.
    const bool refused = expected.result == FLT_ERR_INVALID_FORMAT;
    if (result != expected.result && (refused || !dgnIsKernelRefusal(result)))
        dgnFuzzFail(what, result, expected.result);
}

inline void dgnFuzzCheck(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}
