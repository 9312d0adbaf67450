// Paints one object at a time in design units through a painter: maps it to pixels, drops it
// when it lies wholly outside what can be seen, cuts it down when it reaches far beyond, and
// settles what degenerate geometry draws:
// - anything with a coordinate that is not finite draws nothing;
// - a line, polyline or polygon, or an ellipse or arc, that covers less than half a pixel
//   draws a dot of the pen's width (coincident points, radii of 0);
// - a negative radius, height or width counts by its size, as the positive one;
// - an ellipse or arc seen edge-on (an axis of 0, or turned out of the plane) draws the
//   stroke it reduces to, unfilled;
// - an arc of sweep 0 draws nothing; a sweep beyond a full turn draws the full circle;
// - a text shorter than a pixel draws nothing;
// - a text in sight that is taller, or has letters wider, than 2^15 pixels, or that reaches
//   more than 2^21 pixels from its origin, is more than the font engines paint (their ems end
//   below 2^16 pixels, cairo's coordinates below 2^23): it is left out and counted
//   (textsLeftOut()).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/vector_kernel.h"
#include "toolkit/vector/painting/painter.h"
#include "toolkit/vector/painting/view_transform.h"

class ObjectPainter {
public:
    ObjectPainter(Painter& painter, const ViewTransform& view);

    void line(const VectorPoint& start, const VectorPoint& end, const VectorPen& pen);
    void polyline(std::span<const VectorPoint> points, const VectorPen& pen);
    void polygon(std::span<const VectorPoint> points, const VectorPen& pen,
                 const VectorBrush& brush);
    // `angle`: degrees counter-clockwise from +x to the primary radius.
    void ellipse(const VectorPoint& centre, double primaryRadius, double secondaryRadius,
                 double angle, const VectorPen& pen, const VectorBrush& brush);
    // Angles in degrees, counter-clockwise from +x.
    void arc(const VectorPoint& centre, double radius, double startAngle, double sweepAngle,
             const VectorPen& pen);
    // `text` holds 8-bit (Latin-1) characters; `alignment` is VK_ALIGN_* (any other value,
    // VK_ALIGN_UNSET among them, places the origin at the left end of the baseline);
    // `angle` in degrees counter-clockwise; `face` from the font record, "Arial" when empty.
    void text(const VectorPoint& origin, std::string_view text, int32_t alignment, double height,
              double width, double angle, const VectorPen& pen, std::string_view face);

    // Texts in sight that were too large to paint, and left out.
    size_t textsLeftOut() const { return textsLeftOut_; }

private:
    bool usePen(const VectorPen& pen);
    double margin() const;
    bool visible(const PixelRect& bounds) const;
    // Where points in pixels fall: out of sight, within half a pixel, wholly in the safe
    // area, or across its edge (to be cut first).
    enum class Reach { hidden, dot, inside, crossing };
    Reach reachOf(std::span<const PixelPoint> points) const;
    // Strokes the points as a polyline, or fills and strokes them as a closed outline, by
    // where they reach.
    void paintPixels(std::span<const PixelPoint> points, bool closed);
    // The points in pixels, into pixels_; false when one of them is not finite.
    bool mapPoints(std::span<const VectorPoint> points);
    void conic(const VectorPoint& centre, const DesignPoint& u, const DesignPoint& v, double start,
               double sweep, bool closed, const VectorBrush* brush);

    Painter& painter_;
    const ViewTransform& view_;
    PixelRect visible_;  // what can be seen
    PixelRect safe_;     // geometry within this goes to the painter as it is
    PaintPen pen_;
    std::vector<PixelPoint> pixels_;
    std::string utf8_;
    size_t textsLeftOut_ = 0;
};
