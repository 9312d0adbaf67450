// A picture's image data compressed in one call, for pictures small enough to hold whole:
// libdeflate, which sees the whole input at once, compresses a drawing in about half of
// zlib's time at the same level, into a stream no larger (zlib's own compresses a stream too
// large to hold, in strips: strip_deflate.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dgnconv {

// libdeflate's level for zlib's `level` (0 to 9): the fastest that gives drawings a file no
// larger than zlib's level does; 0 stores, 9 is libdeflate's smallest.
int wholeDeflateLevel(int level);

// Whether a picture of `pixels` pixels, `changes` of which differ from the pixel on their
// left, is sparse: a few thin lines on the ground, under one pixel in ten a change (the
// pictures of busy drawings have one in six and more).
constexpr bool sparse(uint64_t changes, uint64_t pixels) { return changes * 10 < pixels; }

// One zlib stream (header, blocks, Adler-32) of `bytes` for zlib's `level`, from libdeflate's
// level for it (at 9, the smaller of libdeflate's and zlib's); none when there is no memory
// for it.
std::optional<std::vector<uint8_t>> deflateWhole(std::span<const uint8_t> bytes, int level,
                                                 bool sparse);

}  // namespace dgnconv
