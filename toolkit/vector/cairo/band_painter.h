// The painter of one band of an image surface (bands.h): strokes of a solid pen a pixel wide
// (nearly every pen of a design), and dots, are painted by our own rasteriser (raster/), the
// rest (fills, texts, wide and dashed pens) by cairo, chosen operation by operation and laid
// in the order they come. Ours serves only with anti-aliasing and within a clip of whole
// pixels; DGN_PAINT_CAIRO_ONLY=1 in the environment sends everything to cairo.
#pragma once

#include <cairo.h>

#include <optional>

#include "toolkit/vector/cairo/painter.h"
#include "toolkit/vector/painting/painter.h"
#include "toolkit/vector/raster/thin_strokes.h"

class BandPainter final : public Painter {
public:
    // `cairo` draws into the whole of an image surface; the band paints rows [top, bottom).
    BandPainter(cairo_t* cairo, bool antialias, int top, int bottom);
    ~BandPainter() override;
    BandPainter(const BandPainter&) = delete;
    BandPainter& operator=(const BandPainter&) = delete;

    // Whether DGN_PAINT_CAIRO_ONLY asks for cairo alone.
    static bool cairoOnly();

    PixelRect visibleBounds() const override { return cairo_.visibleBounds(); }
    void clipTo(const PixelRect& rect) override;
    void clear(uint32_t colour) override;
    void setPen(const PaintPen& pen) override;
    void setBrush(const PaintBrush& brush) override;
    void polyline(std::span<const PixelPoint> points) override;
    void polygon(std::span<const PixelPoint> points) override;
    void ellipse(PixelPoint centre, PixelPoint u, PixelPoint v) override;
    void arc(PixelPoint centre, PixelPoint u, PixelPoint v, double start, double sweep) override;
    void dot(PixelPoint at) override;
    void text(PixelPoint origin, const TextStyle& style, std::string_view text) override;
    void finish() override;

    // Lays what either back end has gathered (the end of a batch of strokes).
    void strokeGathered();

    // Texts cairo could not paint, left out (CairoPainter::textsLeftOut).
    size_t textsLeftOut() const { return cairo_.textsLeftOut(); }

private:
    // Whether the pen's strokes are ours, and the dots.
    bool oursStroke() const;
    bool oursDot() const;
    // Hands the next operation to cairo, or to ours: what the other gathered is laid first.
    void toCairo();
    void toOurs();
    // Fills with cairo alone (the brush), the pen's stroke left for ours.
    void fillThroughCairo(const auto& paint);

    CairoPainter cairo_;
    std::optional<raster::ThinStrokes> ours_;
    PaintPen pen_;
    PaintBrush brush_;
    PixelRect clip_;
    bool clipWhole_ = true;
};
