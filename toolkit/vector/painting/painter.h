// The painter: small drawing operations in pixel space that every back end (cairo here, GDI on
// Windows) carries out. Pixel coordinates have x to the right and y down; the centre of the
// top-left pixel is (0.5, 0.5). Colours are 0x00BBGGRR. The view mapping from design units and
// the walk over a drawing's objects sit above this interface (object_walk.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "toolkit/vkx/text_codes.h"

struct PixelPoint {
    double x;
    double y;
};

struct PixelRect {
    double left;
    double top;
    double right;
    double bottom;

    bool empty() const { return !(right > left && bottom > top); }
    bool intersects(const PixelRect& other) const
    {
        return left <= other.right && other.left <= right && top <= other.bottom &&
               other.top <= bottom;
    }
};

// The Windows pen styles; each back end realises them as its own dash patterns.
enum class PenStyle { solid, dash, dot, dashDot, dashDotDot, none };

// The Windows pen patterns, dash and gap lengths in pen widths: dash 18-6, dot 3-3, dash-dot
// 9-6-3-6, dash-dot-dot 9-3-3-3-3-3; empty for a solid pen.
inline std::span<const int> dashPattern(PenStyle style)
{
    static constexpr int dash[] = {18, 6};
    static constexpr int dot[] = {3, 3};
    static constexpr int dashDot[] = {9, 6, 3, 6};
    static constexpr int dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case PenStyle::dash: return dash;
    case PenStyle::dot: return dot;
    case PenStyle::dashDot: return dashDot;
    case PenStyle::dashDotDot: return dashDotDot;
    default: return {};
    }
}
constexpr size_t kMaxDashes = 6;

struct PaintPen {
    uint32_t colour = 0;
    double width = 1;  // pixels, at least 1
    PenStyle style = PenStyle::solid;

    bool operator==(const PaintPen&) const = default;
};

struct PaintBrush {
    bool filled = false;
    uint32_t colour = 0;

    bool operator==(const PaintBrush&) const = default;
};

using vk::HorizontalAlign;
using vk::VerticalAlign;

struct TextStyle {
    std::string_view face;   // a font family name, resolved by the back end
    uint32_t colour = 0;
    double height = 0;       // pixels: the height of the capital letters
    double width = 0;        // pixels: as `height`, across; the face's proportions when equal
    double angle = 0;        // radians, counter-clockwise on the screen, about the origin
    HorizontalAlign horizontal = HorizontalAlign::left;
    VerticalAlign vertical = VerticalAlign::bottom;
};

class Painter {
public:
    virtual ~Painter() = default;

    // What can be seen at all: the target's size within the current clip.
    virtual PixelRect visibleBounds() const = 0;
    // Limits every later operation to `rect` (within the target).
    virtual void clipTo(const PixelRect& rect) = 0;
    // Covers the visible area with one colour.
    virtual void clear(uint32_t colour) = 0;

    virtual void setPen(const PaintPen& pen) = 0;
    virtual void setBrush(const PaintBrush& brush) = 0;

    // Strokes a connected run of segments with the pen; fewer than two points draw nothing.
    virtual void polyline(std::span<const PixelPoint> points) = 0;
    // Fills the outline (even-odd) with the brush unless it is hollow, then strokes it closed.
    virtual void polygon(std::span<const PixelPoint> points) = 0;
    // The curve centre + u cos t + v sin t for t in [0, 2 pi): filled, then stroked, like a
    // polygon. u and v must not be parallel.
    virtual void ellipse(PixelPoint centre, PixelPoint u, PixelPoint v) = 0;
    // The same curve for t from `start` over `sweep` radians (negative runs the other way),
    // stroked only.
    virtual void arc(PixelPoint centre, PixelPoint u, PixelPoint v, double start,
                     double sweep) = 0;
    // A square of the pen's width in the pen's colour centred on `at`.
    virtual void dot(PixelPoint at) = 0;
    // A line of UTF-8 text placed by its alignment relative to `origin`, then turned about it.
    virtual void text(PixelPoint origin, const TextStyle& style, std::string_view text) = 0;

    // Completes whatever the back end has gathered; call after the last operation.
    virtual void finish() = 0;
};
