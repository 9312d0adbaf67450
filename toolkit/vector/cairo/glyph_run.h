// Texts painted into an image surface the way cairo_show_text paints them there (cairo's
// FreeType font back end, unhinted, grey anti-aliasing, an opaque colour, OVER), pixel for
// pixel, but from FreeType and pixman directly: no scaled font, glyph cache or lock of cairo's.
// Cairo makes a scaled font for every size and turn of a text, under a lock of the whole
// process, and composites every glyph under another; a drawing's texts, which come in as many
// sizes as texts, then cost more in waiting than in drawing once several threads paint.
//
// A GlyphRun holds a FreeType face of its own, the glyph metrics it has measured and the glyph
// images it has drawn lately; one thread uses it at a time. GlyphRun::lease lends one out of a
// pool for the family, so faces and metrics outlive the painter that used them.
//
// Repeating cairo's arithmetic ties glyph runs to the versions of cairo, pixman and FreeType
// they were made against, which the build states (DGN_GLYPH_RUNS_*): GlyphRun::serves() says
// whether this process has those very versions, built against and loaded, and painters let
// cairo paint every text when it does not.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Versions of the three libraries, each encoded as its own header encodes it: major * 10000 +
// minor * 100 + micro.
struct TextLibraries {
    int cairo = 0;
    int pixman = 0;
    int freetype = 0;

    bool operator==(const TextLibraries&) const = default;
};

class GlyphRun {
public:
    // The versions glyph runs were made against; those this build compiled against; those
    // loaded in this process.
    static TextLibraries madeFor();
    static TextLibraries builtAgainst();
    static TextLibraries loaded();
    // Whether glyph runs may paint in cairo's place: only with the very libraries they were
    // made for, built against and loaded. Decided once a process.
    static bool serves();
    static bool servesWith(const TextLibraries& built, const TextLibraries& loaded);

    struct Deleter {
        void operator()(GlyphRun* run) const;  // gives it back to the pool
    };
    using Lease = std::unique_ptr<GlyphRun, Deleter>;

    // A run for the face fontconfig chooses for `family` (upright, medium weight), or null when
    // fontconfig or FreeType fail.
    static Lease lease(std::string_view family);

    // What cairo_text_extents gives as x_advance for `utf8` in a context whose font matrix is
    // `font`, from the user point `x`: the sum of the glyphs' advances; 0 for text that is
    // not UTF-8.
    double advance(const cairo_matrix_t& font, double x, std::string_view utf8);

    // A context's clip, a rectangle in device pixels. With `reach` 0 it is whole pixels and
    // cuts texts as cairo would. Otherwise the context's clip has edges inside pixels, which
    // cairo covers in part: the rectangle is the whole pixels inside it, and the clip reaches
    // no more than `reach` pixels beyond; a text is painted only when the rectangle holds it
    // whole (cairo then paints it as if unclipped).
    struct Clip {
        int x, y, width, height;
        int reach = 0;
    };

    // Paints `utf8` from the user point (x, y) as cairo_show_text would on `surface` (an image
    // surface, RGB24 or ARGB32) clipped to `clip`, for a context whose matrix is `ctm` and
    // font matrix `font`, in `colour` (0x00BBGGRR). False, with nothing painted, when it
    // cannot (a clip not of whole pixels that would cut the text is one such case): the
    // caller then lets cairo paint it.
    bool show(cairo_surface_t* surface, const Clip& clip, const cairo_matrix_t& ctm,
              const cairo_matrix_t& font, double x, double y, std::string_view utf8,
              uint32_t colour);

    ~GlyphRun();
    GlyphRun(const GlyphRun&) = delete;
    GlyphRun& operator=(const GlyphRun&) = delete;

private:
    struct State;
    explicit GlyphRun(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
