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

// The deflate blocks of `bytes`, planned before they are written: the matches found and each
// block's codes chosen, so that the stream's size is known first. A caller that keeps the
// smaller of two compressors' streams writes this one only when it keeps it. Matches may
// reach back into `history`, the bytes just before `bytes` in the stream (its last 32 KB
// count; empty at a stream's start). With `last`, the final block ends the stream; without it
// the blocks end on a byte boundary as a sync flush leaves them, so that further blocks (of
// another call, on another thread) may follow. `bytes` must outlive the plan.
class DrawingPlan {
public:
    DrawingPlan(std::span<const uint8_t> history, std::span<const uint8_t> bytes,
                DrawingLayout layout, bool last);
    ~DrawingPlan();
    DrawingPlan(const DrawingPlan&) = delete;
    DrawingPlan& operator=(const DrawingPlan&) = delete;

    // The bytes write() appends.
    size_t size() const { return size_; }
    // Appends the blocks to `out`.
    void write(std::vector<uint8_t>& out) const;
    // One zlib stream (header, blocks, Adler-32) of a plan made with `last`: kZlibFraming
    // bytes more than size().
    std::vector<uint8_t> zlib() const;
    static constexpr size_t kZlibFraming = 6;

    struct Symbol {
        uint16_t length;  // 0 for a literal
        uint16_t value;   // the literal, or the match's distance
    };

private:
    struct Block;

    std::span<const uint8_t> bytes_;
    std::vector<uint8_t> joined_;  // the history's end and the bytes, when there is history
    const uint8_t* data_;
    bool last_;
    std::vector<Symbol> symbols_;  // of the blocks that are not stored
    std::vector<Block> blocks_;
    size_t size_ = 0;
};

// Appends to `out` the deflate blocks of `bytes`, planned and written at once.
void deflateDrawing(std::span<const uint8_t> history, std::span<const uint8_t> bytes,
                    DrawingLayout layout, bool last, std::vector<uint8_t>& out);

// One zlib stream (header, blocks, Adler-32) of `bytes`.
std::vector<uint8_t> zlibDrawing(std::span<const uint8_t> bytes, DrawingLayout layout);

}  // namespace dgnconv
