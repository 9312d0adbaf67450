// A deflate writer for the rows of drawings: flat ground, thin lines, a few colours. Where a
// general compressor searches every earlier place for a match, this one looks at two, the
// pixel on the left and the pixel above, which is where nearly every repetition of a drawing
// lies; it then codes each block with its own Huffman codes (or stores it, when coding would
// not make it smaller). On drawings that is about half the time of a general compressor's
// fast levels for a stream a few percent larger. Its output is plain deflate: any reader
// reads it, and any bytes go in (a picture that is no drawing merely compresses less).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dgnconv {

// Where the repetitions of filtered PNG rows lie: a pixel's bytes back for the pixel on the
// left, a row's bytes (its filter byte included) back for the pixel above.
struct DrawingLayout {
    size_t pixelBytes = 3;
    size_t rowBytes = 1;
};

// Appends to `out` the deflate blocks of `bytes`. Matches may reach back into `history`, the
// bytes just before `bytes` in the stream (its last 32 KB count; empty at a stream's start).
// With `last`, the final block ends the stream; without it the blocks end on a byte boundary
// as a sync flush leaves them, so that further blocks (of another call, on another thread)
// may follow.
void deflateDrawing(std::span<const uint8_t> history, std::span<const uint8_t> bytes,
                    DrawingLayout layout, bool last, std::vector<uint8_t>& out);

// One zlib stream (header, blocks, Adler-32) of `bytes`.
std::vector<uint8_t> zlibDrawing(std::span<const uint8_t> bytes, DrawingLayout layout);

}  // namespace dgnconv
