// The cairo back end of the painter. It draws through a cairo context it does not own (a
// device context's, or one on an SVG or PDF surface) and leaves that context's state as it
// found it once finished.
#pragma once

#include <cairo.h>

#include <array>
#include <map>
#include <string>

#include "toolkit/vector/cairo/glyph_run.h"
#include "toolkit/vector/painting/painter.h"
#include "toolkit/vector/painting/stroke_batches.h"

// How a cairo painter draws texts.
struct CairoTexts {
    // What cairo draws of texts comes from FreeType faces of the painter's own rather than the
    // faces the process shares: for painters that paint at the same time on several threads.
    bool ownFaces = false;
    // The context is a new one on an image surface, unclipped, and texts may be painted into
    // its pixels as cairo would paint them, without cairo's scaled fonts (made and cached
    // under a lock of the whole process, which painters on several threads would wait on for
    // every text of a new size, and which cairo also composites every text under). Glyph runs
    // do that where they serve (GlyphRun::serves()); elsewhere cairo paints every text.
    bool directGlyphs = false;
};

class CairoPainter final : public Painter {
public:
    // `antialias` false paints every edge to whole pixels (and texts through cairo).
    CairoPainter(cairo_t* cairo, bool antialias, CairoTexts texts = {});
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
    // together by the batching rule (stroke_batches.h). strokeGathered() strokes what is
    // gathered now, as a change of pen or any operation that paints at once does.
    void strokeGathered() { strokePending(); }

    // How many texts went through glyph runs rather than cairo's own text path.
    size_t textsThroughGlyphRuns() const { return textsThroughGlyphRuns_; }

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
    static GlyphRun* glyphRun(std::string_view family);
    void keepDirectGlyphsWithin(const PixelRect& rect);
    bool showDirectly(const TextStyle& style, const cairo_matrix_t& size, std::string_view text,
                      double dy);
    void holdScaledFont();

    // The scaled fonts of the last texts painted, each with a reference of this painter's.
    // Cairo lets go of a scaled font's last reference without its lock, so a font that
    // another thread lets go of (cairo keeps the latest font of any thread) just as this
    // painter takes it up again can be freed while in use; a painter that holds the fonts it
    // uses keeps every one of them above that last reference while it may take it up again.
    static constexpr size_t kHeldFonts = 64;
    std::array<cairo_scaled_font_t*, kHeldFonts> heldFonts_{};
    size_t nextHeld_ = 0;

    cairo_t* cairo_;
    PaintPen pen_;
    PaintBrush brush_;
    StrokeBatches batches_;
    std::map<std::string, Face, std::less<>> faces_;
    bool ownFaces_;
    bool directGlyphs_;
    GlyphRun::Clip deviceClip_{};  // while directGlyphs_: the clip, in the surface's pixels
    std::string textBuffer_;
    size_t textsThroughGlyphRuns_ = 0;
};
