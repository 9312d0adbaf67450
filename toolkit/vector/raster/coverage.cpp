#include "toolkit/vector/raster/coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <utility>


namespace raster {


void CoverageStrip::reset(int width, int top, int rows)
{
    width_ = std::max(0, width);
    top_ = top;
    rows_ = std::max(0, rows);
    // A cell beyond the last pixel takes what an edge on the right border leaves over, and
    // one more the right half of a cell's share.
    cellsPerRow_ = width_ + 2;
    const int blocks = (cellsPerRow_ + kBlockCells - 1) / kBlockCells;
    wordsPerRow_ = (blocks + 31) / 32;
    const size_t cells = size_t(cellsPerRow_) * size_t(rows_);
    if (cellCapacity_ < cells) {
        cells_.reset(static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t))));
        cellCapacity_ = cells_ ? cells : 0;
        if (!cells_)
            throw std::bad_alloc();
    }
    const size_t words = size_t(wordsPerRow_) * size_t(rows_);
    if (wordCapacity_ < words) {
        touched_.reset(static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t))));
        wordCapacity_ = touched_ ? words : 0;
        if (!touched_)
            throw std::bad_alloc();
    }
    firstRow_ = rows_;
    lastRow_ = -1;
}

void CoverageStrip::add(double x0, double y0, double x1, double y1)
{
    if (y0 == y1 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
        !std::isfinite(y1))
        return;
    double direction = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        direction = -1;
    }
    if (y1 <= top_ || y0 >= top_ + rows_ || (x0 >= width_ && x1 >= width_))
        return;
    // Cut where the edge crosses x = 0 and x = width: the part on the left counts on the left
    // border, the part on the right is not seen.
    const double w = width_;
    auto crossing = [&](double x) {
        return std::clamp(y0 + (x - x0) * (y1 - y0) / (x1 - x0), y0, y1);
    };
    double cuts[4] = {y0, 0, 0, y1};
    int count = 1;
    if ((x0 < 0) != (x1 < 0))
        cuts[count++] = crossing(0);
    if ((x0 < w) != (x1 < w))
        cuts[count++] = crossing(w);
    cuts[count++] = y1;
    if (count == 4 && cuts[1] > cuts[2])
        std::swap(cuts[1], cuts[2]);
    const double dxdy = (x1 - x0) / (y1 - y0);
    for (int i = 0; i + 1 < count; ++i) {
        const double ya = cuts[i], yb = cuts[i + 1];
        if (!(yb > ya))
            continue;
        const double xm = x0 + ((ya + yb) / 2 - y0) * dxdy;
        if (xm >= w)
            continue;
        double xa = x0 + (ya - y0) * dxdy, xb = x0 + (yb - y0) * dxdy;
        if (xm <= 0) {
            xa = 0;
            xb = 0;
        }
        addWithin(std::clamp(xa, 0.0, w), ya, std::clamp(xb, 0.0, w), yb, direction);
    }
}

void CoverageStrip::mark(int row, int first, int last)
{
    uint32_t* words = &touched_[size_t(row) * size_t(wordsPerRow_)];
    for (int block = first / kBlockCells; block <= last / kBlockCells; ++block)
        words[block >> 5] |= 1u << (block & 31);
}

namespace {

// An area in a cell's units, to the nearest (an area is well within 2^31 cells): the sum of
// 1.5 * 2^52 leaves it in the low bits of the double, without a conversion or a branch.
inline uint32_t fixed(double area)
{
    const double biased = area * kCoverageOne + 0x1.8p52;
    return uint32_t(std::bit_cast<uint64_t>(biased));
}

// floor() and ceil() of a value that is not negative (and within an int).
inline int floorOf(double v) { return int(v); }
inline int ceilOf(double v)
{
    const int whole = int(v);
    return whole + (double(whole) < v);
}

}  // namespace

// An edge downwards (y0 < y1) with 0 <= x <= width.
void CoverageStrip::addWithin(double x0, double y0, double x1, double y1, double direction)
{
    const double top = top_, bottom = top_ + rows_;
    if (!(y1 > top && y0 < bottom))
        return;
    const double w = width_;
    const double dxdy = (x1 - x0) / (y1 - y0);
    double ya = std::max(y0, top);
    const int firstRow = floorOf(ya);
    const int endRow = ceilOf(std::min(y1, bottom));
    double xa = std::clamp(x0 + (ya - y0) * dxdy, 0.0, w);
    firstRow_ = std::min(firstRow_, firstRow - top_);
    lastRow_ = std::max(lastRow_, endRow - 1 - top_);
    uint32_t* cells = &cells_[size_t(firstRow - top_) * size_t(cellsPerRow_)];
    for (int r = firstRow; r < endRow; ++r, cells += cellsPerRow_) {
        const double yb = std::min(double(r + 1), y1);
        const double xb = std::clamp(x0 + (yb - y0) * dxdy, 0.0, w);
        const double d = (yb - ya) * direction;
        const double xFrom = xa;
        ya = yb;
        xa = xb;
        // What the edge adds to the row in all: its height in it, shared out over the cells
        // from the left, the last cell taking what the others leave.
        const uint32_t total = fixed(d);
        const int row = r - top_;
        const double left = std::min(xFrom, xb), right = std::max(xFrom, xb);
        const int first = floorOf(left);
        const int endCell = ceilOf(right);
        if (endCell <= first + 1) {
            // Within one cell: its share by the mean position, the rest to the next cell.
            const double inside = (xFrom + xb) / 2 - first;
            const uint32_t share = fixed(d * (1 - inside));
            cells[first] += share;
            cells[first + 1] += total - share;
            mark(row, first, first + 1);
            continue;
        }
        // Across cells: the area to the right of the edge, cell by cell.
        const double slope = 1 / (right - left);
        const double firstPart = left - first;
        const double a0 = 0.5 * slope * (1 - firstPart) * (1 - firstPart);
        const double lastPart = right - endCell + 1;
        const double am = 0.5 * slope * lastPart * lastPart;
        uint32_t given = fixed(d * a0);
        cells[first] += given;
        if (endCell != first + 2) {
            const double a1 = slope * (1.5 - firstPart);
            const uint32_t second = fixed(d * (a1 - a0));
            cells[first + 1] += second;
            given += second;
            const uint32_t step = fixed(d * slope);
            for (int x = first + 2; x < endCell - 1; ++x)
                cells[x] += step;
            given += step * uint32_t(std::max(0, endCell - first - 3));
            const double a2 = a1 + (endCell - first - 3) * slope;
            const uint32_t before = fixed(d * (1 - a2 - am));
            cells[endCell - 1] += before;
            given += before;
        } else {
            const uint32_t middle = fixed(d * (1 - a0 - am));
            cells[first + 1] += middle;
            given += middle;
        }
        cells[endCell] += total - given;
        mark(row, first, endCell);
    }
}

void CoverageStrip::composite(const PixelTarget& target, uint32_t colour, int left, int right)
{
    auto rowOf = [&](int y) {
        return reinterpret_cast<uint32_t*>(target.data + ptrdiff_t(y) * target.stride);
    };
    sweep(
        left, right,
        [&](int y, int x, uint32_t alpha) {
            uint32_t& pixel = rowOf(y)[x];
            pixel = alpha == 255 ? colour : blend(pixel, colour, alpha);
        },
        [&](int y, int from, int to, uint32_t alpha) {
            uint32_t* pixels = rowOf(y);
            if (alpha == 255)
                std::fill(pixels + from, pixels + to, colour);
            else
                for (int x = from; x < to; ++x)
                    pixels[x] = blend(pixels[x], colour, alpha);
        });
}

}  // namespace raster
