// Exact area coverage of outlines, a strip of rows at a time. Every edge of a closed outline
// adds, to the cells of the rows it crosses, the signed area between it and the next cell
// boundary to its right; summed along a row from the left, the cells give each pixel the part
// of it the outline covers, by its winding. The magnitude is clamped to 1, so that pieces of
// one outline laid over each other (the segments of a stroke and its joins, all wound the
// same way) count once where they cover a pixel whole.
//
// Only the blocks of 32 cells that an edge reached are visited when the strip is composited;
// between them a row's coverage is constant (nothing, or the inside of an outline), so that
// the cost follows the edges rather than the width of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace raster {

constexpr int kBlockCells = 32;
// A pixel's whole area in a strip's cells.
constexpr uint32_t kCoverageOne = 1u << 16;

// The pixels composited into: 32 bits a pixel, alpha (or unused) in the top byte, then red,
// green and blue, premultiplied, as cairo's image surfaces keep them.
struct PixelTarget {
    unsigned char* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

// Whole pixels, right and bottom excluded.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
};

class CoverageStrip {
public:
    // Starts a strip over rows [top, top + rows) of `width` pixels. Every cell is left empty
    // by composite(), so a strip is reused without clearing.
    void reset(int width, int top, int rows);

    int top() const { return top_; }
    int bottom() const { return top_ + rows_; }

    // An edge of a closed outline, from (x0, y0) to (x1, y1) in pixels (the centre of the
    // top-left pixel at (0.5, 0.5)). Parts above, below or right of the strip add nothing;
    // parts left of it count as if on its left edge. An edge that is not finite adds nothing.
    void add(double x0, double y0, double x1, double y1);

    // Sums every row of the strip from the left and hands the coverage on, as alpha from 1
    // to 255, within the columns [left, right): `pixel(row, x, alpha)` and, where it does
    // not change, `run(row, from, to, alpha)`. Empties the strip.
    template <class Pixel, class Run>
    void sweep(int left, int right, Pixel&& pixel, Run&& run);

    // Lays `colour` (0xAARRGGBB, opaque) over `target`'s pixels by the coverage, within the
    // columns [left, right), and empties the strip.
    void composite(const PixelTarget& target, uint32_t colour, int left, int right);

private:
    void addWithin(double x0, double y0, double x1, double y1, double direction);
    void mark(int row, int first, int last);

    int width_ = 0;
    int top_ = 0;
    int rows_ = 0;
    int cellsPerRow_ = 0;
    int wordsPerRow_ = 0;
    int firstRow_ = 0;  // rows of the strip that edges reached: [firstRow_, lastRow_]
    int lastRow_ = -1;
    // Zeroed memory from calloc, which leaves the pages of a large strip untouched until an
    // edge reaches them.
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    // Areas in 1/65536 of a pixel, summed as integers (wrapping): a strip's coverage does not
    // hang on the order its edges came in, so that bands that get them in another order
    // paint the same pixels.
    std::unique_ptr<uint32_t[], Free> cells_;
    std::unique_ptr<uint32_t[], Free> touched_;  // a bit for every block of 32 cells reached
    size_t cellCapacity_ = 0;
    size_t wordCapacity_ = 0;
};

template <class Pixel, class Run>
void CoverageStrip::sweep(int left, int right, Pixel&& pixel, Run&& run)
{
    left = left < 0 ? 0 : left;
    right = right > width_ ? width_ : right;
    auto alphaOf = [](uint32_t sum) {
        const int32_t winding = int32_t(sum);
        const uint32_t magnitude = winding < 0 ? 0u - uint32_t(winding) : uint32_t(winding);
        return magnitude >= kCoverageOne ? 255u : (magnitude * 255 + kCoverageOne / 2) >> 16;
    };
    auto spanOf = [&](int row, int from, int to, uint32_t sum) {
        from = from < left ? left : from;
        to = to > right ? right : to;
        if (to <= from)
            return;
        if (const uint32_t alpha = alphaOf(sum))
            run(row, from, to, alpha);
    };
    for (int row = firstRow_; row <= lastRow_; ++row) {
        uint32_t* words = &touched_[size_t(row) * size_t(wordsPerRow_)];
        uint32_t* cells = &cells_[size_t(row) * size_t(cellsPerRow_)];
        const int y = top_ + row;
        uint32_t sum = 0;
        int done = 0;  // cells summed so far
        for (int w = 0; w < wordsPerRow_; ++w) {
            uint32_t bits = words[w];
            words[w] = 0;
            while (bits != 0) {
                const int block = w * 32 + __builtin_ctz(bits);
                bits &= bits - 1;
                const int start = block * kBlockCells;
                // Between the blocks edges reached, the coverage does not change.
                if (start > done)
                    spanOf(y, done, start, sum);
                const int end = start + kBlockCells < cellsPerRow_ ? start + kBlockCells : cellsPerRow_;
                for (int x = start; x < end; ++x) {
                    sum += cells[x];
                    cells[x] = 0;
                    if (x < left || x >= right)
                        continue;
                    if (const uint32_t alpha = alphaOf(sum))
                        pixel(y, x, alpha);
                }
                done = end;
            }
        }
        // What reaches past the right border leaves the rest of the row covered.
        spanOf(y, done, right, sum);
    }
    firstRow_ = rows_;
    lastRow_ = -1;
}

// `colour` over `dst` by `alpha` (0 to 255), each channel rounded as (a * b + 127) / 255.
inline uint32_t blend(uint32_t dst, uint32_t colour, uint32_t alpha)
{
    const uint32_t rest = 255 - alpha;
    uint32_t rb = (colour & 0xFF00FF) * alpha + (dst & 0xFF00FF) * rest + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    uint32_t ag = ((colour >> 8) & 0xFF00FF) * alpha + ((dst >> 8) & 0xFF00FF) * rest + 0x800080;
    ag = (ag + ((ag >> 8) & 0xFF00FF)) & 0xFF00FF00;
    return rb | ag;
}

}  // namespace raster
