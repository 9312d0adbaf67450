/*
 * Paints a band of a cairo image surface with two painters over the same pixels: cairo_ and, where
 * the surface allows, ours_. Each drawing call picks one by the pen, the clip and the shape, and
 * first lays down what the other has gathered, so that later shapes land over earlier ones. Pen,
 * brush and clip go to cairo_ in either case, so it can take over at the next call. Fills, text
 * and clearing are left to cairo_.
 */
#include "toolkit/vector/cairo/band_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

bool whole(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1 << 30; }

}  // namespace

bool BandPainter::cairoOnly()
{
    // Read once, at the first call; a later change of the variable has no effect. Unset, empty or
    // exactly "0" means off.
    static const bool only = [] {
        const char* value = std::getenv("DGN_PAINT_CAIRO_ONLY");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return only;
}

BandPainter::BandPainter(cairo_t* cairo, bool antialias, int top, int bottom)
    : cairo_(cairo, antialias, CairoTexts{.directGlyphs = true})
{
    cairo_surface_t* target = cairo_get_target(cairo);
    const cairo_format_t format = cairo_image_surface_get_format(target);
    const raster::PixelTarget pixels = {cairo_image_surface_get_data(target),
                                        cairo_image_surface_get_stride(target),
                                        cairo_image_surface_get_width(target),
                                        cairo_image_surface_get_height(target)};
    clip_ = {0, 0, double(pixels.width), double(pixels.height)};
    // Without these conditions ours_ stays empty and cairo paints everything.
    if (antialias && !cairoOnly() && pixels.data != nullptr &&
        (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32))
        ours_.emplace(pixels, raster::PixelBox{0, top, pixels.width, bottom},
                      cairo_get_tolerance(cairo));
}

BandPainter::~BandPainter() { finish(); }

bool BandPainter::oursStroke() const
{
    return ours_ && clipWhole_ && pen_.style == PenStyle::solid && pen_.width <= 1;
}

// A dot has no dashes to lay out, so a dashed pen passes here though oursStroke refuses it.
bool BandPainter::oursDot() const
{
    return ours_ && clipWhole_ && pen_.style != PenStyle::none && pen_.width <= 4096;
}

void BandPainter::toCairo()
{
    if (ours_)
        ours_->flush();
}

// Dereferences ours_ untested: call it only after oursStroke or oursDot has said yes. The colour
// is set here because setPen does not pass it on.
void BandPainter::toOurs()
{
    cairo_.strokeGathered();
    ours_->setColour(pen_.colour);
}

void BandPainter::strokeGathered()
{
    cairo_.strokeGathered();
    if (ours_)
        ours_->flush();
}

void BandPainter::clipTo(const PixelRect& rect)
{
    toCairo();
    cairo_.clipTo(rect);
    if (rect.empty()) {
        clip_ = {0, 0, 0, 0};
    } else {
        // The clip only ever narrows: 0 to 100 met by 40 to 200 leaves 40 to 100.
        clip_ = {std::max(clip_.left, rect.left), std::max(clip_.top, rect.top),
                 std::min(clip_.right, rect.right), std::min(clip_.bottom, rect.bottom)};
        if (clip_.empty())
            clip_ = {0, 0, 0, 0};
    }
    // A clip that cuts pixels lets cairo paint alone: it covers them in part.
    clipWhole_ = whole(clip_.left) && whole(clip_.top) && whole(clip_.right) && whole(clip_.bottom);
    if (ours_ && clipWhole_)
        ours_->clipTo({int(clip_.left), int(clip_.top), int(clip_.right), int(clip_.bottom)});
}

void BandPainter::clear(uint32_t colour)
{
    toCairo();
    cairo_.clear(colour);
}

void BandPainter::setPen(const PaintPen& pen)
{
    // An equal pen returns before the flush, so the strokes gathered so far stay in one batch.
    if (pen == pen_)
        return;
    if (ours_)
        ours_->flush();
    pen_ = pen;
    cairo_.setPen(pen);
}

void BandPainter::setBrush(const PaintBrush& brush)
{
    brush_ = brush;
    cairo_.setBrush(brush);
}

void BandPainter::polyline(std::span<const PixelPoint> points)
{
    if (!oursStroke()) {
        toCairo();
        cairo_.polyline(points);
        return;
    }
    if (points.size() < 2)
        return;
    toOurs();
    ours_->polyline(points, false);
}

// The brush's fill by cairo, its outline left unstroked: the pen is set aside for the call.
void BandPainter::fillThroughCairo(const auto& paint)
{
    cairo_.strokeGathered();
    if (!brush_.filled)
        return;
    // Only the copy changes; pen_ keeps the real pen, which is restored after the fill.
    PaintPen none = pen_;
    none.style = PenStyle::none;
    cairo_.setPen(none);
    paint();
    cairo_.setPen(pen_);
}

void BandPainter::polygon(std::span<const PixelPoint> points)
{
    if (!oursStroke()) {
        toCairo();
        cairo_.polygon(points);
        return;
    }
    if (points.size() < 2)
        return;
    // Strokes gathered earlier must be in the pixels before the fill covers them.
    ours_->flush();
    fillThroughCairo([&] { cairo_.polygon(points); });
    toOurs();
    ours_->polyline(points, true);
}

void BandPainter::ellipse(PixelPoint centre, PixelPoint u, PixelPoint v)
{
    // The cross product is near zero when the axes are parallel or null: (3,0) and (0,2) give 6,
    // (3,0) and (6,0) give 0, a flat shape left to cairo.
    if (!oursStroke() || std::abs(u.x * v.y - u.y * v.x) < 1e-12) {
        toCairo();
        cairo_.ellipse(centre, u, v);
        return;
    }
    // A hollow ellipse is gathered with the strokes around it, as its batch says: were they
    // laid apart here, a band that the ellipse does not reach would lay them together.
    if (brush_.filled)
        ours_->flush();
    fillThroughCairo([&] { cairo_.ellipse(centre, u, v); });
    toOurs();
    ours_->conic(centre, u, v, 0, 2 * std::numbers::pi, true);
}

void BandPainter::arc(PixelPoint centre, PixelPoint u, PixelPoint v, double start, double sweep)
{
    if (!oursStroke() || std::abs(u.x * v.y - u.y * v.x) < 1e-12) {
        toCairo();
        cairo_.arc(centre, u, v, start, sweep);
        return;
    }
    if (sweep == 0)
        return;
    toOurs();
    ours_->conic(centre, u, v, start, sweep, false);
}

void BandPainter::dot(PixelPoint at)
{
    if (!oursDot()) {
        toCairo();
        cairo_.dot(at);
        return;
    }
    toOurs();
    // A pen of width 0 still marks a square of side 1.
    ours_->square(at, std::max(1.0, pen_.width));
}

void BandPainter::text(PixelPoint origin, const TextStyle& style, std::string_view text)
{
    toCairo();
    cairo_.text(origin, style, text);
}

// The destructor runs this again after an explicit call, so it has to stay repeatable.
void BandPainter::finish()
{
    if (ours_)
        ours_->flush();
    cairo_.finish();
}
