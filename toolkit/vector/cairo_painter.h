// The cairo back end of the painter. It draws through a cairo context it does not own (a
// device context's, or one on an SVG or PDF surface) and leaves that context's state as it
// found it once finished.
#pragma once

#include <cairo.h>

#include <map>
#include <string>

#include "toolkit/vector/painter.h"

class CairoPainter final : public Painter {
public:
    // `antialias` false paints every edge to whole pixels.
    // `ownFaces`: draw texts from FreeType faces of this painter's own rather than the faces
    // the process shares, for painters that paint at the same time on several threads.
    CairoPainter(cairo_t* cairo, bool antialias, bool ownFaces = false);
    ~CairoPainter() override;
    CairoPainter(const CairoPainter&) = delete;
    CairoPainter& operator=(const CairoPainter&) = delete;

    PixelRect visibleBounds() const override;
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

    // Consecutive strokes with one pen gather in cairo's current path and are stroked
    // together, up to this many segments: the work is far less. strokeGathered() strokes what
    // is gathered now, as a change of pen or any operation that paints at once does.
    static constexpr size_t kMaxGatheredSegments = 16384;
    void strokeGathered() { strokePending(); }

private:
    void strokePending();
    void notePending(size_t segments);
    void applyPen();
    // Fills the current path with the brush unless it is hollow, then strokes it with the pen.
    void fillThenStroke();
    bool appendConic(PixelPoint centre, PixelPoint u, PixelPoint v, double start, double sweep,
                     bool closed);
    struct Face {
        cairo_font_face_t* face;
        double capHeight;  // of the capital letters, in ems
    };
    const Face& face(std::string_view family);

    cairo_t* cairo_;
    PaintPen pen_;
    PaintBrush brush_;
    size_t pendingSegments_ = 0;
    std::map<std::string, Face, std::less<>> faces_;
    bool ownFaces_;
    std::string textBuffer_;
};
