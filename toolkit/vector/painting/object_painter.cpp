#include "toolkit/vector/painting/object_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "kernels/vector_objects.h"
#include "toolkit/vector/painting/clip.h"
#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vkx/text_codes.h"

namespace {

// Geometry this far beyond the visible area is cut before it reaches the painter; well inside
// the range of cairo's fixed-point coordinates.
constexpr double kSafeReach = 1 << 17;
// A text reaching further than this from its origin is not drawn.
constexpr double kTextReach = 1 << 21;
// A text taller than this, or with letters wider, is left out: its em, about 1.4 times its
// height, would pass the 2^16 pixels that FreeType scales a face to (cairo's context then
// ends in an error and paints nothing more), and GDI's font heights alike.
constexpr double kLargestText = 1 << 15;

constexpr double kDegree = std::numbers::pi / 180;

DesignPoint design(const VectorPoint& p) { return {p.x, p.y, p.z}; }

bool finite(PixelPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

PenStyle penStyle(int32_t style)
{
    switch (style) {
    case VK_PEN_DASH: return PenStyle::dash;
    case VK_PEN_DOT: return PenStyle::dot;
    case VK_PEN_DASHDOT: return PenStyle::dashDot;
    case VK_PEN_DASHDOTDOT: return PenStyle::dashDotDot;
    case VK_PEN_NULL: return PenStyle::none;
    default: return PenStyle::solid;
    }
}

}  // namespace

ObjectPainter::ObjectPainter(Painter& painter, const ViewTransform& view)
    : painter_(painter), view_(view), visible_(painter.visibleBounds()),
      safe_(expanded(visible_, kSafeReach))
{
}

// Tells the painter the pen even when it returns false, so that a polygon or ellipse without an
// outline is filled under its own pen, not the previous object's.
bool ObjectPainter::usePen(const VectorPen& pen)
{
    pen_ = {pen.colour & 0xFFFFFF, static_cast<double>(std::clamp(pen.width, 1, 4096)),
            penStyle(pen.style)};
    painter_.setPen(pen_);
    return pen_.style != PenStyle::none;
}

double ObjectPainter::margin() const { return pen_.width / 2 + 2; }

bool ObjectPainter::visible(const PixelRect& bounds) const
{
    return expanded(bounds, margin()).intersects(visible_);
}

// Hidden is tested first, so a speck outside the view costs no dot. A dot must be under half a
// pixel both ways: a long thin line stays a line, while a visible polyline of one point becomes a
// dot.
ObjectPainter::Reach ObjectPainter::reachOf(std::span<const PixelPoint> points) const
{
    PixelRect bounds = boundsOf(points);
    if (!visible(bounds))
        return Reach::hidden;
    if (bounds.right - bounds.left < 0.5 && bounds.bottom - bounds.top < 0.5)
        return Reach::dot;
    return contains(safe_, bounds) ? Reach::inside : Reach::crossing;
}

void ObjectPainter::paintPixels(std::span<const PixelPoint> points, bool closed)
{
    switch (reachOf(points)) {
    case Reach::hidden:
        return;
    case Reach::dot:
        painter_.dot(points[0]);
        return;
    case Reach::inside:
        if (closed)
            painter_.polygon(points);
        else
            painter_.polyline(points);
        return;
    case Reach::crossing: {
        // The cut lies a margin outside the view so that what clipping adds there stays out of
        // sight: a pen 10 wide has a margin of 7, and its stroke along the box's edge reaches back
        // only 5.
        const PixelRect box = expanded(visible_, margin());
        if (!closed) {
            clipPolyline(points, box, [&](std::span<const PixelPoint> run) { painter_.polyline(run); });
            return;
        }
        std::vector<PixelPoint> cut = clipPolygon(points, box);
        if (cut.size() >= 2)
            painter_.polygon(cut);
        return;
    }
    }
}

// One point that is not finite drops the whole object, not just that point. pixels_ is a buffer
// shared between objects and holds the result only until the next call.
bool ObjectPainter::mapPoints(std::span<const VectorPoint> points)
{
    pixels_.clear();
    for (const VectorPoint& p : points) {
        pixels_.push_back(view_.map(design(p)));
        if (!finite(pixels_.back()))
            return false;
    }
    return true;
}

void ObjectPainter::line(const VectorPoint& start, const VectorPoint& end, const VectorPen& pen)
{
    if (!usePen(pen))
        return;
    std::array<PixelPoint, 2> ends = {view_.map(design(start)), view_.map(design(end))};
    if (finite(ends[0]) && finite(ends[1]))
        paintPixels(ends, false);
}

void ObjectPainter::polyline(std::span<const VectorPoint> points, const VectorPen& pen)
{
    if (points.empty() || !usePen(pen))
        return;
    if (mapPoints(points))
        paintPixels(pixels_, false);
}

void ObjectPainter::polygon(std::span<const VectorPoint> points, const VectorPen& pen,
                            const VectorBrush& brush)
{
    if (points.empty())
        return;
    bool outlined = usePen(pen);
    bool filled = brush.style == VK_BRUSH_SOLID;
    if (!outlined && !filled)
        return;
    painter_.setBrush({filled, brush.colour & 0xFFFFFF});
    if (mapPoints(points))
        paintPixels(pixels_, true);
}

void ObjectPainter::conic(const VectorPoint& centre, const DesignPoint& uDesign,
                          const DesignPoint& vDesign, double start, double sweep, bool closed,
                          const VectorBrush* brush)
{
    PixelPoint c = view_.map(design(centre));
    PixelPoint u = view_.mapVector(uDesign), v = view_.mapVector(vDesign);
    if (!finite(c) || !finite(u) || !finite(v))
        return;
    // On each axis u cos t + v sin t swings by the hypotenuse of the two parts: u = (30, 40) and v
    // = (-40, 30), a turned circle of radius 50, give 50 both ways. For an arc this is the box of
    // the whole ellipse it belongs to.
    PixelPoint half = {std::hypot(u.x, v.x), std::hypot(u.y, v.y)};
    PixelRect bounds = {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y};
    if (!visible(bounds))
        return;
    if (half.x < 0.25 && half.y < 0.25) {
        painter_.dot(c);
        return;
    }
    // Seen edge-on the curve has no inside: it is stroked as the flat curve it has become.
    double area = std::abs(u.x * v.y - u.y * v.x);
    // Compared with the squared lengths, so the outcome does not depend on size. With u = (100, 0)
    // the limit is about 0.01, and the curve is flat once v = (0, y) has y under 0.0001.
    bool flat = area < 1e-6 * (u.x * u.x + u.y * u.y + v.x * v.x + v.y * v.y);
    bool filled = brush != nullptr && brush->style == VK_BRUSH_SOLID && !flat;
    if (pen_.style == PenStyle::none && !filled)
        return;
    if (brush != nullptr)
        painter_.setBrush({filled, brush->colour & 0xFFFFFF});
    if (!flat && contains(safe_, bounds)) {
        if (closed)
            painter_.ellipse(c, u, v);
        else
            painter_.arc(c, u, v, start, sweep);
        return;
    }
    std::vector<PixelPoint> points =
        flattenConic(c, u, v, start, sweep, expanded(visible_, margin()));
    // Closed only when filled: an ellipse with just an outline goes out as a polyline whose last
    // point comes back to the first, so cutting it adds no lines along the box's edges.
    paintPixels(points, filled);
}

void ObjectPainter::ellipse(const VectorPoint& centre, double primaryRadius,
                            double secondaryRadius, double angle, const VectorPen& pen,
                            const VectorBrush& brush)
{
    usePen(pen);
    double a = (std::isfinite(angle) ? angle : 0) * kDegree;
    double r1 = std::abs(primaryRadius), r2 = std::abs(secondaryRadius);
    // The half-axes stand at right angles: angle 90 with radii 30 and 20 gives u = (0, 30) and v =
    // (-20, 0).
    conic(centre, {r1 * std::cos(a), r1 * std::sin(a), 0}, {-r2 * std::sin(a), r2 * std::cos(a), 0},
          0, 2 * std::numbers::pi, true, &brush);
}

void ObjectPainter::arc(const VectorPoint& centre, double radius, double startAngle,
                        double sweepAngle, const VectorPen& pen)
{
    if (!usePen(pen) || sweepAngle == 0 || !std::isfinite(startAngle) ||
        !std::isfinite(sweepAngle))
        return;
    // Culled by the part that is drawn: a sliver of a vast circle can lie far from the view.
    vk::Bounds drawn = vk::arcBounds(centre, radius, startAngle, sweepAngle);
    std::array corners = {view_.map({drawn.minX, drawn.minY, centre.z}),
                          view_.map({drawn.maxX, drawn.minY, centre.z}),
                          view_.map({drawn.minX, drawn.maxY, centre.z}),
                          view_.map({drawn.maxX, drawn.maxY, centre.z})};
    if (std::all_of(corners.begin(), corners.end(), [](PixelPoint p) { return finite(p); }) &&
        !visible(boundsOf(corners)))
        return;
    double r = std::abs(radius);
    double sweep = std::clamp(sweepAngle, -360.0, 360.0) * kDegree;
    conic(centre, {r, 0, 0}, {0, r, 0}, std::fmod(startAngle, 360.0) * kDegree, sweep, false,
          nullptr);
}

void ObjectPainter::text(const VectorPoint& origin, std::string_view text, int32_t alignment,
                         double height, double width, double angle, const VectorPen& pen,
                         std::string_view face)
{
    double h = std::abs(height) * view_.scale();
    double w = (width == 0 ? std::abs(height) : std::abs(width)) * view_.scale();
    PixelPoint at = view_.map(design(origin));
    if (text.empty() || !(h >= 1) || !std::isfinite(h) || !std::isfinite(w) || !(w > 0) ||
        !finite(at))
        return;
    // The height is that of the capitals, about 0.7 em: no glyph advances more than 1.6
    // heights, nor reaches further than 1.8 heights from the origin up or down, whatever the
    // alignment.
    double reach = std::hypot(1.6 * w * static_cast<double>(text.size()), 1.8 * h);
    if (!expanded({at.x, at.y, at.x, at.y}, reach).intersects(visible_))
        return;
    if (reach > kTextReach || h > kLargestText || w > kLargestText) {
        ++textsLeftOut_;
        return;
    }
    double a = (std::isfinite(angle) ? std::fmod(angle, 360.0) : 0) * kDegree;
    PixelPoint baseline = view_.mapVector({std::cos(a), std::sin(a), 0});
    TextStyle style;
    style.face = face.empty() ? std::string_view("Arial") : face;
    style.colour = pen.colour & 0xFFFFFF;
    style.height = h;
    style.width = w;
    style.angle = std::atan2(-baseline.y, baseline.x);
    // Anything but the nine codes places the origin at the left end of the baseline, where a
    // design file's text without a justification stands.
    const vk::TextAlignment placement = vk::decodeAlignment(alignment).value_or(vk::TextAlignment{});
    style.horizontal = placement.horizontal;
    style.vertical = placement.vertical;
    vk::latin1ToUtf8(text, utf8_);
    painter_.text(at, style, utf8_);
}
