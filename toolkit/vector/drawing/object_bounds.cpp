// The bounds of objects and the estimated box of a text, in design units.
#include <cmath>
#include <numbers>
#include <vector>

#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/drawing/turns.h"
#include "toolkit/vkx/text_codes.h"

namespace vk {

namespace {

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

Bounds around(const VectorPoint& point)
{
    return Bounds{point.x, point.y, point.x, point.y};
}

}  // namespace

std::array<VectorPoint, 4> textBox(const Object& text, const VectorPoint& origin)
{
    double advance = text.width != 0.0 ? std::fabs(text.width) : std::fabs(text.height);
    double w = advance * static_cast<double>(text.textLength);
    double h = std::fabs(text.height);

    // Box corners relative to the origin before turning, from the alignment's two parts.
    // As painting places it: a text without one of the nine alignments stands left-bottom.
    const TextAlignment alignment = decodeAlignment(text.alignment).value_or(TextAlignment{});
    double left = alignment.horizontal == HorizontalAlign::right    ? -w
                  : alignment.horizontal == HorizontalAlign::centre ? -w / 2.0
                                                                    : 0.0;
    // Top aligned, the text hangs below its origin.
    double bottom = alignment.vertical == VerticalAlign::bottom   ? 0.0
                    : alignment.vertical == VerticalAlign::middle ? -h / 2.0
                                                                  : -h;

    // Most texts stand upright: cos 0 is 1 and sin(±0) is ±0, exactly as the library gives.
    // A named turn, not a structured binding: clang 14 lets no lambda capture a binding.
    const Turn turn = turnOf(radians(text.rotation.angles[2]));
    auto corner = [&](double dx, double dy) {
        return VectorPoint{origin.x + dx * turn.c - dy * turn.s, origin.y + dx * turn.s + dy * turn.c,
                           origin.z, 0};
    };
    return {corner(left, bottom), corner(left + w, bottom), corner(left + w, bottom + h),
            corner(left, bottom + h)};
}

std::array<VectorPoint, 4> textBox(const Drawing& drawing, const Object& text)
{
    return textBox(text, drawing.pointOf(text, 0));
}

Bounds boundsOf(const Object& object, std::span<const VectorPoint> points)
{
    Bounds bounds = around(points.front());
    switch (object.kind) {
    case ObjectKind::line:
    case ObjectKind::polyline:
    case ObjectKind::polygon:
        for (const VectorPoint& point : points)
            bounds.include(point.x, point.y);
        break;
    case ObjectKind::ellipse: {
        // The box of an ellipse with half-axes a (turned by the angle) and b.
        const auto [c, s] = turnOf(radians(object.rotation.angles[2]));
        double a = object.radii[0];
        double b = object.radii[1];
        double hx = std::hypot(a * c, b * s);
        double hy = std::hypot(a * s, b * c);
        bounds = Bounds{points[0].x - hx, points[0].y - hy, points[0].x + hx, points[0].y + hy};
        break;
    }
    case ObjectKind::arc:
        bounds = arcBounds(points[0], object.radii[0], object.angles[0] + object.rotation.angles[2],
                           object.angles[1]);
        break;
    case ObjectKind::text:
        for (const VectorPoint& corner : textBox(object, points[0]))
            bounds.include(corner.x, corner.y);
        break;
    }
    return bounds;
}

Bounds boundsOf(const Drawing& drawing, const Object& object)
{
    std::vector<VectorPoint> scratch;
    return boundsOf(object, drawing.pointsOf(object, scratch));
}

}  // namespace vk
