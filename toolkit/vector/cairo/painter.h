// The cairo back end of the painter. It draws through a cairo context it does not own (a
// device context's, or one on an SVG or PDF surface) and leaves that context's state as it
// found it once finished.
#pragma once

#include <cairo.h>

#include <map>
#include <mutex>
#include <string>

#include "toolkit/vector/cairo/glyph_run.h"
#include "toolkit/vector/painting/painter.h"
#include "toolkit/vector/painting/stroke_batches.h"

// How a cairo painter draws texts.
struct CairoTexts {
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

    // Cairo's scaled fonts (made, cached and let go of behind the font faces) are not safe to
    // take up and let go of on several threads at once: painters that did so on the threads
    // of one picture's bands ended waiting for ever on cairo's own font locks. Every call into
    // cairo that may make, use or release a scaled font holds this lock, across the process.
    static std::mutex& cairoFontLock();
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
    // Texts whose em in device pixels is more than FreeType scales a face to, left out: cairo
    // would end the context in an error (and leak what it made for the size) instead.
    size_t textsLeftOut() const { return textsLeftOut_; }

    // What a paint through a context that ended in `status` gives: VK_SUCCESS while cairo
    // has seen no error, VK_ERR_NO_MEMORY, or VK_ERR_PAINT for any other error (after one,
    // cairo draws nothing more: the picture is not whole).
    static int32_t resultOf(cairo_status_t status);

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
    double deviceEm(const cairo_matrix_t& font) const;
    static GlyphRun* glyphRun(std::string_view family);
    void keepDirectGlyphsWithin(const PixelRect& rect);
    bool showDirectly(const TextStyle& style, const cairo_matrix_t& size, std::string_view text,
                      double dy);
    // Cairo's own text path, for every text that glyph runs do not paint (other surfaces,
    // clips that are not whole pixels, ems too large for glyph images, no anti-aliasing, a
    // run that cannot serve): safe on any number of threads, under cairoFontLock().
    void showThroughCairo(const Face& font, const TextStyle& style, const cairo_matrix_t& size,
                          std::string_view text, double dy, bool asImages);

    cairo_t* cairo_;
    PaintPen pen_;
    PaintBrush brush_;
    StrokeBatches batches_;
    std::map<std::string, Face, std::less<>> faces_;
    bool directGlyphs_;
    GlyphRun::Clip deviceClip_{};  // while directGlyphs_: the clip, in the surface's pixels
    std::string textBuffer_;
    size_t textsThroughGlyphRuns_ = 0;
    size_t textsLeftOut_ = 0;
};
