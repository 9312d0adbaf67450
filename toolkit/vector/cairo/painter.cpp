#include "toolkit/vector/cairo/painter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "toolkit/vector/painting/utf8.h"

#if defined(__SANITIZE_ADDRESS__)
#define DGN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DGN_LEAK_CHECKED 1
#endif
#endif

#if defined(DGN_LEAK_CHECKED)
#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace {

// Under the leak checker only: cairo and fontconfig keep their fonts, patterns and
// configuration until the process ends, and nothing frees them at exit, so that each would be
// reported as a leak. Handed back here, at exit, before the leak check (registered after it,
// so run before it), nothing needs to be suppressed and any leak reported is one. A host of the
// release build may still use both libraries as it exits: it is left alone.
void releaseFontsAtExit()
{
    cairo_debug_reset_static_data();
    FcFini();
}

const int fontsReleasedAtExit = std::atexit(releaseFontsAtExit);

}  // namespace
#endif

namespace {

// Ems in pixels beyond which text is filled as outlines.
constexpr double kLargestGlyphImage = 256;
// FreeType scales a face to fewer than 65535.5 pixels an em; cairo asks it for a scaled font
// of every size it is given, and at a larger one ends the context in an error.
constexpr double kLargestEm = 65535;

void setColour(cairo_t* cairo, uint32_t colour)
{
    cairo_set_source_rgb(cairo, (colour & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0,
                         ((colour >> 16) & 0xff) / 255.0);
}

bool finite(PixelPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool allFinite(std::span<const PixelPoint> points)
{
    return std::all_of(points.begin(), points.end(), finite);
}

}  // namespace

CairoPainter::CairoPainter(cairo_t* cairo, bool antialias, CairoTexts texts)
    : cairo_(cairo), directGlyphs_(texts.directGlyphs && antialias && GlyphRun::serves())
{
    cairo_save(cairo_);
    cairo_identity_matrix(cairo_);
    cairo_new_path(cairo_);
    cairo_set_antialias(cairo_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_operator(cairo_, CAIRO_OPERATOR_OVER);
    // Unhinted outlines and metrics keep a text's shape and advance proportional to its size,
    // so that alignment places it the same at every scale, turned or not. Every option is set
    // explicitly: cairo resolves a face once per process, with the options it first met.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options,
                                     antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cairo_, options);
    cairo_font_options_destroy(options);
    if (directGlyphs_) {
        cairo_surface_t* target = cairo_get_target(cairo_);
        directGlyphs_ = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
                        cairo_image_surface_get_data(target) != nullptr;
        deviceClip_ = {INT_MIN / 4, INT_MIN / 4, INT_MAX / 2, INT_MAX / 2};
    }
}

CairoPainter::~CairoPainter()
{
    finish();
    cairo_restore(cairo_);
    std::lock_guard hold(cairoFontLock());
    for (auto& [name, face] : faces_)
        cairo_font_face_destroy(face.face);
}

std::mutex& CairoPainter::cairoFontLock()
{
    static std::mutex lock;
    return lock;
}

PixelRect CairoPainter::visibleBounds() const
{
    double x1, y1, x2, y2;
    cairo_clip_extents(cairo_, &x1, &y1, &x2, &y2);
    return {x1, y1, x2, y2};
}

void CairoPainter::clipTo(const PixelRect& rect)
{
    strokePending();
    keepDirectGlyphsWithin(rect);
    if (rect.empty()) {
        cairo_rectangle(cairo_, 0, 0, 0, 0);
    } else {
        cairo_rectangle(cairo_, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top);
    }
    cairo_clip(cairo_);
}

// Glyphs are painted directly within a clip of whole device pixels; within one whose edges
// cut pixels, only where its whole pixels hold them (GlyphRun::Clip).
void CairoPainter::keepDirectGlyphsWithin(const PixelRect& rect)
{
    if (!directGlyphs_)
        return;
    double offsetX, offsetY, scaleX, scaleY;
    cairo_surface_t* target = cairo_get_target(cairo_);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    const double edges[] = {rect.left + offsetX, rect.top + offsetY, rect.right + offsetX,
                            rect.bottom + offsetY};
    auto usable = [](double e) { return std::isfinite(e) && std::fabs(e) < INT_MAX / 4; };
    if (scaleX != 1 || scaleY != 1 || !std::all_of(std::begin(edges), std::end(edges), usable)) {
        directGlyphs_ = false;
        return;
    }
    // The whole pixels inside the rectangle.
    const int left = int(std::ceil(edges[0])), top = int(std::ceil(edges[1]));
    const int right = int(std::floor(edges[2])), bottom = int(std::floor(edges[3]));
    const bool whole = left == edges[0] && top == edges[1] && right == edges[2] && bottom == edges[3];
    int x1 = std::max(deviceClip_.x, left), y1 = std::max(deviceClip_.y, top);
    int x2 = std::min(deviceClip_.x + deviceClip_.width, right);
    int y2 = std::min(deviceClip_.y + deviceClip_.height, bottom);
    deviceClip_ = {x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1),
                   whole ? deviceClip_.reach : 1};
}

void CairoPainter::clear(uint32_t colour)
{
    strokePending();
    setColour(cairo_, colour);
    cairo_paint(cairo_);
}

void CairoPainter::setPen(const PaintPen& pen)
{
    if (pen == pen_)
        return;
    strokePending();
    pen_ = pen;
}

void CairoPainter::setBrush(const PaintBrush& brush) { brush_ = brush; }

void CairoPainter::applyPen()
{
    double width = std::max(1.0, pen_.width);
    setColour(cairo_, pen_.colour);
    cairo_set_line_width(cairo_, width);
    // A thin line covers its end pixels whole, as a one-pixel line does; a wide one is rounded
    // at its ends and corners. Either cap adds half the width at each end of a dash, which
    // the pattern gives back so that dashes and gaps keep their lengths.
    bool wide = width > 1;
    cairo_set_line_cap(cairo_, wide ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cairo_, wide ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_BEVEL);
    std::span<const int> pattern = dashPattern(pen_.style);
    double dashes[kMaxDashes];
    for (size_t i = 0; i < pattern.size(); ++i)
        dashes[i] = i % 2 == 0 ? (pattern[i] - 1) * width : (pattern[i] + 1) * width;
    cairo_set_dash(cairo_, dashes, static_cast<int>(pattern.size()), 0);
}

void CairoPainter::strokePending()
{
    if (batches_.empty())
        return;
    applyPen();
    cairo_stroke(cairo_);
    batches_.close();
}

void CairoPainter::notePending(size_t segments)
{
    batches_.gather(segments);
    if (batches_.full())
        strokePending();
}

void CairoPainter::polyline(std::span<const PixelPoint> points)
{
    if (points.size() < 2 || pen_.style == PenStyle::none || !allFinite(points))
        return;
    cairo_move_to(cairo_, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cairo_, points[i].x, points[i].y);
    notePending(points.size() - 1);
}

void CairoPainter::polygon(std::span<const PixelPoint> points)
{
    if (points.size() < 2 || !allFinite(points))
        return;
    strokePending();
    cairo_move_to(cairo_, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cairo_, points[i].x, points[i].y);
    cairo_close_path(cairo_);
    fillThenStroke();
}

void CairoPainter::fillThenStroke()
{
    if (brush_.filled) {
        setColour(cairo_, brush_.colour);
        cairo_fill_preserve(cairo_);
    }
    if (pen_.style == PenStyle::none) {
        cairo_new_path(cairo_);
        return;
    }
    applyPen();
    cairo_stroke(cairo_);
}

bool CairoPainter::appendConic(PixelPoint centre, PixelPoint u, PixelPoint v, double start,
                               double sweep, bool closed)
{
    double determinant = u.x * v.y - u.y * v.x;
    if (!finite(centre) || !finite(u) || !finite(v) || !std::isfinite(start) ||
        !std::isfinite(sweep) || std::abs(determinant) < 1e-12)
        return false;
    // The unit circle under the matrix that takes (1, 0) to u and (0, 1) to v; the path is
    // kept in pixels, so the pen is applied afterwards without the matrix.
    cairo_matrix_t saved;
    cairo_get_matrix(cairo_, &saved);
    cairo_matrix_t conic = {u.x, u.y, v.x, v.y, centre.x, centre.y};
    cairo_transform(cairo_, &conic);
    cairo_new_sub_path(cairo_);
    if (sweep >= 0)
        cairo_arc(cairo_, 0, 0, 1, start, start + sweep);
    else
        cairo_arc_negative(cairo_, 0, 0, 1, start, start + sweep);
    if (closed)
        cairo_close_path(cairo_);
    cairo_set_matrix(cairo_, &saved);
    return true;
}

void CairoPainter::ellipse(PixelPoint centre, PixelPoint u, PixelPoint v)
{
    if (!brush_.filled) {
        if (pen_.style != PenStyle::none && appendConic(centre, u, v, 0, 2 * std::numbers::pi, true))
            notePending(4);
        return;
    }
    strokePending();
    if (appendConic(centre, u, v, 0, 2 * std::numbers::pi, true))
        fillThenStroke();
}

void CairoPainter::arc(PixelPoint centre, PixelPoint u, PixelPoint v, double start, double sweep)
{
    if (sweep == 0 || pen_.style == PenStyle::none)
        return;
    if (appendConic(centre, u, v, start, sweep, false))
        notePending(4);
}

void CairoPainter::dot(PixelPoint at)
{
    if (!finite(at) || pen_.style == PenStyle::none)
        return;
    strokePending();
    double width = std::max(1.0, pen_.width);
    setColour(cairo_, pen_.colour);
    cairo_rectangle(cairo_, at.x - width / 2, at.y - width / 2, width, width);
    cairo_fill(cairo_);
}

const CairoPainter::Face& CairoPainter::face(std::string_view family)
{
    auto found = faces_.find(family);
    if (found != faces_.end())
        return found->second;
    std::string name(family);
    std::lock_guard hold(cairoFontLock());
    cairo_font_face_t* made = cairo_toy_font_face_create(name.c_str(), CAIRO_FONT_SLANT_NORMAL,
                                                         CAIRO_FONT_WEIGHT_NORMAL);
    // A text's height is that of its capital letters, as a drawing means it; the face's own
    // proportion comes from its "H".
    constexpr double kProbeSize = 1000;
    cairo_save(cairo_);
    cairo_identity_matrix(cairo_);
    cairo_set_font_face(cairo_, made);
    cairo_set_font_size(cairo_, kProbeSize);
    cairo_text_extents_t extents;
    cairo_text_extents(cairo_, "H", &extents);
    cairo_restore(cairo_);
    double capHeight = extents.height > 0 ? extents.height / kProbeSize : 0.7;
    return faces_.emplace(std::move(name), Face{made, capHeight}).first->second;
}

// Glyph runs are a thread's rather than a painter's: the bands of a picture, each with its
// painter, outnumber the threads that paint them, and a run's faces and glyphs serve any.
GlyphRun* CairoPainter::glyphRun(std::string_view family)
{
    thread_local std::map<std::string, GlyphRun::Lease, std::less<>> runs;
    auto found = runs.find(family);
    if (found == runs.end())
        found = runs.emplace(std::string(family), GlyphRun::lease(family)).first;
    return found->second.get();
}

// Paints the text, its context already turned and moved to its origin, straight into the
// surface's pixels as cairo_show_text would; false when that cannot be done.
bool CairoPainter::showDirectly(const TextStyle& style, const cairo_matrix_t& size,
                                std::string_view text, double dy)
{
    GlyphRun* run = glyphRun(style.face);
    if (run == nullptr)
        return false;
    // Where cairo measures and starts the text: its current point, which has been through
    // device space in cairo's fixed point.
    double x, y;
    cairo_get_current_point(cairo_, &x, &y);
    double dx = 0;
    if (style.horizontal != HorizontalAlign::left) {
        const double advance = run->advance(size, x, text);
        dx = style.horizontal == HorizontalAlign::right ? -advance : -advance / 2;
    }
    cairo_move_to(cairo_, dx, dy);
    cairo_get_current_point(cairo_, &x, &y);
    cairo_matrix_t ctm;
    cairo_get_matrix(cairo_, &ctm);
    const bool shown =
        run->show(cairo_get_target(cairo_), deviceClip_, ctm, size, x, y, text, style.colour);
    cairo_new_path(cairo_);
    return shown;
}

void CairoPainter::text(PixelPoint origin, const TextStyle& style, std::string_view text)
{
    // Cairo refuses (and then stops drawing altogether) text that is not UTF-8.
    if (text.empty() || !finite(origin) || !(style.height > 0) || !(style.width > 0) ||
        !std::isfinite(style.height) || !std::isfinite(style.width) ||
        !std::isfinite(style.angle) || !isUtf8(text) || text.find('\0') != text.npos)
        return;
    strokePending();
    cairo_save(cairo_);
    cairo_translate(cairo_, origin.x, origin.y);
    cairo_rotate(cairo_, -style.angle);  // counter-clockwise on a y-down target
    const Face& font = face(style.face);
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, style.width / font.capHeight, style.height / font.capHeight);
    if (!(deviceEm(size) < kLargestEm)) {
        ++textsLeftOut_;
        cairo_restore(cairo_);
        return;
    }
    // The box reaches from the baseline up by the height; y grows downwards here.
    double dy = style.vertical == VerticalAlign::top      ? style.height
                : style.vertical == VerticalAlign::middle ? style.height / 2
                                                          : 0;
    const bool asImages = std::max(style.height, style.width) / font.capHeight <= kLargestGlyphImage;
    if (asImages && directGlyphs_ && showDirectly(style, size, text, dy)) {
        ++textsThroughGlyphRuns_;
        cairo_restore(cairo_);
        return;
    }
    showThroughCairo(font, style, size, text, dy, asImages);
    cairo_restore(cairo_);
}

void CairoPainter::showThroughCairo(const Face& font, const TextStyle& style,
                                    const cairo_matrix_t& size, std::string_view text, double dy,
                                    bool asImages)
{
    textBuffer_.assign(text);  // cairo wants it NUL-terminated
    const char* utf8 = textBuffer_.c_str();
    std::lock_guard hold(cairoFontLock());
    // The scaled font this takes up is let go of again by the restore, still under the lock.
    cairo_save(cairo_);
    cairo_set_font_face(cairo_, font.face);
    cairo_set_font_matrix(cairo_, &size);
    double dx = 0;
    if (style.horizontal != HorizontalAlign::left) {
        cairo_text_extents_t extents;
        cairo_text_extents(cairo_, utf8, &extents);
        dx = style.horizontal == HorizontalAlign::right ? -extents.x_advance
                                                        : -extents.x_advance / 2;
    }
    setColour(cairo_, style.colour);
    cairo_move_to(cairo_, dx, dy);
    if (asImages) {
        cairo_show_text(cairo_, utf8);
    } else {
        // Glyphs this large are filled as outlines, which only costs what can be seen, rather
        // than rendered whole into glyph images first.
        cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_WINDING);
        cairo_text_path(cairo_, utf8);
        cairo_fill(cairo_);
    }
    cairo_new_path(cairo_);
    cairo_restore(cairo_);
}

void CairoPainter::finish() { strokePending(); }

// The longer of the em's two sides in device pixels, as cairo scales the face: the font matrix
// under the context's matrix and the surface's device scale.
double CairoPainter::deviceEm(const cairo_matrix_t& font) const
{
    cairo_matrix_t ctm, scaled;
    cairo_get_matrix(cairo_, &ctm);
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(cairo_get_target(cairo_), &scaleX, &scaleY);
    cairo_matrix_t device;
    cairo_matrix_init_scale(&device, scaleX, scaleY);
    cairo_matrix_multiply(&scaled, &font, &ctm);
    cairo_matrix_multiply(&scaled, &scaled, &device);
    return std::max(std::hypot(scaled.xx, scaled.yx), std::hypot(scaled.xy, scaled.yy));
}

int32_t CairoPainter::resultOf(cairo_status_t status)
{
    if (status == CAIRO_STATUS_SUCCESS)
        return VK_SUCCESS;
    return status == CAIRO_STATUS_NO_MEMORY ? VK_ERR_NO_MEMORY : VK_ERR_PAINT;
}
