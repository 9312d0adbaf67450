// Strokes of a pen one pixel wide (and squares, for dots), painted without cairo: each stroke
// becomes the outline cairo's stroker gives a one-pixel pen with square caps and bevelled
// joins (a rectangle a segment, reaching half the width past the ends of an open run, and a
// triangle at every corner), and the outlines of a batch are covered exactly, area by area,
// and laid over the pixels in strips of rows (coverage.h). Curves are flattened here, within
// the tolerance cairo would flatten them to, with one sine and cosine a curve.
//
// A batch of strokes (stroke_batches.h) is covered as one outline, as cairo strokes it as one
// path: where strokes lie side by side within a pixel their coverage adds up. A segment that
// the batch already holds (the side two neighbouring shapes share, a line drawn twice) is
// left out, so that it covers as once, as in cairo's stroke of the batch; so is a corner it
// holds. The part two neighbouring segments' rectangles share at a corner is taken off once.
// Where other pieces of one outline overlap (a run that turns back over segments before the
// last, points closer than the pen's width, strokes side by side within a pixel) the overlap
// counts twice within a pixel, up to its whole: such strokes are drawn a little heavier at
// their anti-aliased edges than cairo draws them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/vector/painting/painter.h"
#include "toolkit/vector/raster/coverage.h"

namespace raster {

class ThinStrokes {
public:
    // Paints into `target`, never outside `limit` (whole pixels within it).
    ThinStrokes(const PixelTarget& target, const PixelBox& limit, double tolerance);

    // Narrows what is painted to `clip` (within the limit); lays what is gathered first.
    void clipTo(const PixelBox& clip);
    // The colour, 0x00BBGGRR as a pen has it, of what is gathered from now on; a change lays
    // what is gathered first.
    void setColour(uint32_t colour);

    // Strokes the run of points, closed back to the first one when `closed`.
    void polyline(std::span<const PixelPoint> points, bool closed);
    // The curve centre + u cos t + v sin t for t from `start` over `sweep` radians.
    void conic(PixelPoint centre, PixelPoint u, PixelPoint v, double start, double sweep,
               bool closed);
    // A square of `width` pixels centred on `at`, its sides along the axes.
    void square(PixelPoint at, double width);

    // Lays the batch gathered so far over the pixels.
    void flush();

private:
    struct Edge {
        double x0, y0, x1, y1;
    };
    void edge(PixelPoint a, PixelPoint b);
    void quad(PixelPoint a, PixelPoint b, PixelPoint c, PixelPoint d);
    bool near(double left, double top, double right, double bottom) const;
    // The rectangle a segment sweeps, capped at the ends asked for, in the order it goes round.
    static void rectangle(PixelPoint from, PixelPoint to, bool capStart, bool capEnd,
                          PixelPoint corners[4]);
    void segment(PixelPoint from, PixelPoint to, bool capStart, bool capEnd);
    void join(PixelPoint in, PixelPoint at, PixelPoint out, const PixelPoint inside[4],
              const PixelPoint outside[4]);
    void note(double top, double bottom);

    PixelTarget target_;
    PixelBox limit_;
    PixelBox clip_;
    double tolerance_;
    uint32_t colour_ = 0xFF000000;
    std::vector<Edge> edges_;
    double top_ = 0;
    double bottom_ = 0;
    std::vector<PixelPoint> points_;
    // The batch's segments, each known by its ends to 1/256 of a pixel either way round, so
    // that one the batch holds already is covered once.
    struct Segment {
        int32_t key[4];
        PixelPoint corners[4];
    };
    std::vector<Segment> segments_;
    // The batch's corners, each known by its three places to 1/256 of a pixel: its bevel, and
    // the part its two rectangles share, which counts once (wound the other way).
    struct Join {
        int32_t key[6];
        int shared;  // corners of the shared part, after the bevel's three
        PixelPoint corners[3 + 8];
    };
    std::vector<Join> joins_;
    std::vector<uint32_t> order_;
};

}  // namespace raster
