// Where a design file ends, found from its element framing alone, without the module: the
// outcome any conversion of the bytes must have unless a kernel refuses an object on the way.
// The fuzz targets and the sweep tests hold the module's result against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/results.h"

struct DesignEnd {
    int32_t result;  // FLT_SUCCESS, FLT_ERR_FILE_READ or FLT_ERR_INVALID_FORMAT
    size_t end;      // bytes up to and including the element that ended the design
};

inline DesignEnd dgnFindDesignEnd(const uint8_t* data, size_t size, bool checkSignature)
{
    auto word = [data](size_t at) { return static_cast<uint16_t>(data[at] | (data[at + 1] << 8)); };
    if (checkSignature) {
        if (size < 2)
            return {FLT_ERR_FILE_READ, 0};
        if (word(0) != 0x0908 && word(0) != 0x09C8)
            return {FLT_ERR_INVALID_FORMAT, 0};
    }
    size_t at = 0;
    for (;;) {
        // The file's end after a whole element ends the design; an empty file is no design.
        if (at == size && at > 0)
            return {FLT_SUCCESS, at};
        if (size - at < 2)
            return {FLT_ERR_FILE_READ, at};
        if ((word(at) & 0x7f00) == 0x7f00)  // the end-of-design marker is one word
            return {FLT_SUCCESS, at + 2};
        if (size - at < 4)
            return {FLT_ERR_FILE_READ, at};
        const size_t wordsToFollow = word(at + 2);
        const size_t length = wordsToFollow * 2 + 4;
        if (size - at < length)
            return {FLT_ERR_FILE_READ, at};
        at += length;
        if (wordsToFollow == 0)
            return {FLT_SUCCESS, at};
    }
}

// The toolkit's own failure codes lie at -100 and below (kernels/); a text ORs its three
// kernel results, which keeps such a code at or below -99.
inline bool dgnIsKernelRefusal(int32_t result)
{
    return result <= -99;
}

// True when a conversion's result is the one the framing gives, or a kernel's refusal of an
// object met before the end; a file refused for its first word reaches no kernel at all.
inline bool dgnResultFitsFraming(int32_t result, const DesignEnd& expected)
{
    if (result == expected.result)
        return true;
    return expected.result != FLT_ERR_INVALID_FORMAT && dgnIsKernelRefusal(result);
}
