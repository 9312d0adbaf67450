// A picture's image data compressed in one call, for pictures small enough to hold whole
// (a stream too large to hold goes in strips: strip_deflate.h).
//
// The levels: 0 stores; 1 to 4 (the default 4) take the drawing writer (drawing_deflate.h),
// about twice as fast as a library's fast levels on drawings for a file a few percent larger;
// a picture that is no drawing (its stream comes out larger than a drawing's ever does) is
// compressed by the library as well and the smaller stream kept (DGNCONV_PNG_LIBRARY gives these levels to the library as
// well). 5 to 9 take the library:
// libdeflate, which sees the whole input at once and compresses a drawing in about half of
// zlib's time at the same level into a stream no larger; at 9 the smaller of libdeflate's
// and zlib's smallest.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/dgnconv/png/drawing_deflate.h"

namespace dgnconv {

// Whether zlib's `level` is served by the drawing writer: 1 to 4, unless the environment
// variable DGNCONV_PNG_LIBRARY is set (to anything but empty), which gives every level to the
// library, for comparison and as a fall-back.
bool drawingLevel(int level);

// Whether a stream of `compressed` bytes for `raw` is what a drawing gives: under one byte in
// ten (drawings come out at one in sixteen and less).
constexpr bool likeDrawing(size_t compressed, size_t raw) { return compressed * 10 < raw; }

// libdeflate's level for zlib's `level` (0 to 9): the fastest that gives drawings a file no
// larger than zlib's level does; 0 stores, 9 is libdeflate's smallest.
int wholeDeflateLevel(int level);

// Whether a picture of `pixels` pixels, `changes` of which differ from the pixel on their
// left, is sparse: a few thin lines on the ground, under one pixel in ten a change (the
// pictures of busy drawings have one in six and more).
constexpr bool sparse(uint64_t changes, uint64_t pixels) { return changes * 10 < pixels; }

// One zlib stream (header, blocks, Adler-32) of `bytes`, filtered rows of `layout`, for
// zlib's `level` as above; none when there is no memory for it.
std::optional<std::vector<uint8_t>> deflateWhole(std::span<const uint8_t> bytes, int level,
                                                 bool sparse, DrawingLayout layout);

}  // namespace dgnconv
