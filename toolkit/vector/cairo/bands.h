// Painting into an image surface in bands of rows: the object walk is recorded into a display
// list (display_list.h) a chunk at a time, and each chunk is played into every band it reaches,
// each band by a cairo context of its own over the whole surface, clipped to its rows, on
// threads that live only for the call. The bands that an operation reaches come from the rows
// it may touch, so a band never looks at what lies elsewhere.
//
// What holds against one paint (one band over the whole surface, as on one thread): every band
// sees the operations it gets in their order, with the same pens and the same batches of
// gathered strokes, in the same coordinates, and every stroke reaches cairo whole. The picture
// is the one paint's pixel for pixel but for this: cairo bounds its stroker and its scan
// conversion by the band's clip, so on the few rows beside a band's edge a pixel may come out
// one level off in a channel where a stroke's or a fill's edge crosses the band's edge (5
// pixels of 1,048,576 in the 6,000-object test near band edges, all within 2 rows of an edge).
// Not held: a dash pattern on a pen wider than a pixel. Cairo's stroker, bounded by the band,
// may leave out pieces of such a pattern where the path leaves the band and comes back (a
// zig-zag of a 5-pixel dashed pen across a band edge lost 386 pixels of dashes at 8 threads);
// bands at least 8 pen widths high make it rarer, not impossible. Painting such a drawing as
// one band would hold it, at the cost of every other core. Dashed pens of 0 and 1 pixel hold.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "kernels/vector_kernel.h"
#include "toolkit/vector/painting/display_list.h"
#include "toolkit/vector/painting/painter.h"

// Whether `context` draws straight into the whole of an image surface, which bands can share
// out: no device offset or scale, and no clip of its own.
bool paintsInBands(cairo_t* context);

// Paints the drawing behind `handle` into the image surface that `context` draws into (as
// paintsInBands() allows), fitted into `viewport`, on `threads` threads (1: on the caller's
// alone, in one band). VK_SUCCESS, or VK_ERR_BAD_HANDLE for a handle that holds no drawing, or
// VK_ERR_NO_MEMORY.
int32_t paintInBands(cairo_t* context, VectorHandle* handle, const PixelRect& viewport,
                     bool antialias, int threads);

// The bands, of `rows` rows each, out of `count`, that an operation recorded in a display list
// is played into: every band holding a row it may touch (from its top and bottom), every band
// for a clip or a clear. `last` < `first` when it reaches none.
struct BandReach {
    int first;
    int last;
};
inline BandReach bandsReached(const PaintOp& op, int rows, int count)
{
    if (op.top == INT_MIN)
        return {0, count - 1};
    if (op.bottom <= 0)
        return {0, -1};
    return {std::max(0, op.top / rows), std::min(count - 1, (op.bottom - 1) / rows)};
}
