// Strokes of a pen one pixel wide (and squares, for dots), painted without cairo: each stroke
// becomes the outline cairo's stroker gives a one-pixel pen with square caps and bevelled
// joins (a rectangle a segment, reaching half the width past the ends of an open run, and a
// triangle at every corner), and the outlines of a batch are covered exactly, area by area,
// and laid over the pixels in strips of rows (coverage.h). Curves are flattened here, within
// the tolerance cairo would flatten them to, with one sine and cosine a curve.
//
// A run is outlined as one contour (two, closed): its left side forward, its right side
// back, bevelled outside each corner and meeting inside it; where the inner sides do not meet
// within the two segments (a sharp turn, short segments), the corner goes through its point
// and the part the two rectangles share is taken off once. A batch of strokes
// (stroke_batches.h) is covered as one outline, as cairo strokes it as one path. A segment
// that the batch already holds (the side two neighbouring shapes share, a line drawn twice)
// is left out, so that it covers as once, as in cairo's stroke of the batch. Where other
// pieces overlap (a run that turns back over segments before the last, points closer than
// the pen's width, strokes side by side within a pixel) the overlap counts twice within a
// pixel, up to its whole: such strokes are drawn a little heavier at their anti-aliased
// edges than cairo draws them.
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
    // The segments a batch holds, known by their ends to 1/256 of a pixel either way round;
    // emptied at once by a new generation.
    class SegmentSet {
    public:
        // Whether the segment is new to the set; it is in the set afterwards.
        bool insert(PixelPoint from, PixelPoint to);
        void clear();

    private:
        struct Slot {
            int32_t key[4];
            uint32_t generation;
        };
        bool insertKey(const int32_t key[4]);
        void grow();
        std::vector<Slot> slots_;
        size_t used_ = 0;
        uint32_t generation_ = 1;
    };
    // One segment of the run being stroked.
    struct Piece {
        PixelPoint from, to;
        double dx, dy;  // the direction, half the pen's width long
        double length;
        bool drawn;     // near the clip, and new to the batch
        bool shared;    // left out as the batch holds it already
        bool local;     // near the rows painted
    };

    void edge(PixelPoint a, PixelPoint b);
    void contour(const std::vector<PixelPoint>& points);
    void quad(PixelPoint a, PixelPoint b, PixelPoint c, PixelPoint d);
    bool near(double left, double top, double right, double bottom) const;
    bool local(double left, double top, double right, double bottom) const;
    // The rectangle a segment sweeps, capped at the ends asked for, in the order it goes round.
    static void rectangle(const Piece& piece, bool capStart, bool capEnd, PixelPoint corners[4]);
    // The sides of a corner between two drawn pieces, onto the left and right chains of the
    // outline; where the inner sides do not meet within the pieces, the part their rectangles
    // share is taken off once.
    void corner(const Piece& in, const Piece& out, bool inCapped, bool outCapped,
                std::vector<PixelPoint>& left, std::vector<PixelPoint>& right);
    void note(double top, double bottom);
    void binByStrip(int first, int rows, int count);

    PixelTarget target_;
    PixelBox limit_;
    // The picture within the clips asked for, which decides the outlines; and that within the
    // limit, which bounds what is painted. Were the outlines decided by the limit, a band would
    // leave out the pieces far from its rows, and the corners they make with the pieces near
    // them: the sides of those would end elsewhere on the same lines, and cover the band's
    // pixels rounded otherwise than in one paint.
    PixelBox view_;
    PixelBox clip_;
    double tolerance_;
    uint32_t colour_ = 0xFF000000;
    std::vector<Edge> edges_;
    std::vector<uint32_t> stripStarts_, stripNext_, stripEdges_;
    double top_ = 0;
    double bottom_ = 0;
    std::vector<PixelPoint> points_;
    std::vector<Piece> pieces_;
    std::vector<PixelPoint> left_, right_;
    SegmentSet segments_;
};

}  // namespace raster
