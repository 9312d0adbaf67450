#include "toolkit/vector/gdi/painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Pixel coordinates with the centre of the top-left pixel at (0.5, 0.5) name GDI's pixel
// floor(x), floor(y). Anything beyond this many pixels from the target is clamped: GDI's
// coordinates are 27-bit on some systems, and the object painter has cut geometry this far
// out already.
constexpr double kLimit = 1 << 26;

LONG pixel(double value)
{
    return static_cast<LONG>(std::floor(std::clamp(value, -kLimit, kLimit)));
}

bool finite(PixelPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

int cosmeticStyle(PenStyle style)
{
    switch (style) {
    case PenStyle::dash: return PS_DASH;
    case PenStyle::dot: return PS_DOT;
    case PenStyle::dashDot: return PS_DASHDOT;
    case PenStyle::dashDotDot: return PS_DASHDOTDOT;
    case PenStyle::none: return PS_NULL;
    default: return PS_SOLID;
    }
}

HPEN makePen(const PaintPen& pen)
{
    const int width = std::max(1, static_cast<int>(std::lround(std::max(1.0, pen.width))));
    if (pen.style == PenStyle::none || width == 1)
        return CreatePen(cosmeticStyle(pen.style), pen.style == PenStyle::none ? 0 : 1,
                         pen.colour);
    // A wide pen is rounded at its ends and corners, as the cairo back end's is.
    const LOGBRUSH brush{BS_SOLID, pen.colour, 0};
    const DWORD shape = PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND;
    // A one-pixel pen uses GDI's own styles, which are the same patterns.
    std::span<const int> pattern = dashPattern(pen.style);
    if (pattern.empty())
        return ExtCreatePen(shape | PS_SOLID, width, &brush, 0, nullptr);
    DWORD dashes[kMaxDashes];
    for (size_t i = 0; i < pattern.size(); ++i)
        dashes[i] = static_cast<DWORD>(pattern[i] * width);
    return ExtCreatePen(shape | PS_USERSTYLE, width, &brush, static_cast<DWORD>(pattern.size()),
                        dashes);
}

// UTF-8, as the painter is given text, to the UTF-16 that GDI draws.
std::wstring wide(std::string_view text)
{
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), out.data(), length);
    return out;
}

}  // namespace

GdiPainter::GdiPainter(HDC dc, bool antialias)
    : dc_(dc), savedState_(SaveDC(dc)), antialias_(antialias)
{
    SetBkMode(dc_, TRANSPARENT);
    SetPolyFillMode(dc_, ALTERNATE);  // even-odd
    SetROP2(dc_, R2_COPYPEN);
    SetMapMode(dc_, MM_TEXT);
}

GdiPainter::~GdiPainter()
{
    finish();
    RestoreDC(dc_, savedState_);  // deselects the painter's pen and brush before they go
}

PixelRect GdiPainter::visibleBounds() const
{
    RECT box;
    if (GetClipBox(dc_, &box) == NULLREGION)
        return {0, 0, 0, 0};
    return {double(box.left), double(box.top), double(box.right), double(box.bottom)};
}

void GdiPainter::clipTo(const PixelRect& rect)
{
    if (rect.empty()) {
        IntersectClipRect(dc_, 0, 0, 0, 0);
        return;
    }
    IntersectClipRect(dc_, pixel(rect.left), pixel(rect.top),
                      static_cast<LONG>(std::ceil(std::clamp(rect.right, -kLimit, kLimit))),
                      static_cast<LONG>(std::ceil(std::clamp(rect.bottom, -kLimit, kLimit))));
}

void GdiPainter::clear(uint32_t colour)
{
    RECT box;
    if (GetClipBox(dc_, &box) == NULLREGION)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc_, &box, brush);
    DeleteObject(brush);
}

// Pens and brushes are made when first drawn with; a replaced one is deselected first, since
// GDI must not delete an object that a DC holds.
void GdiPainter::setPen(const PaintPen& pen)
{
    if (pen == pen_)
        return;
    pen_ = pen;
    SelectObject(dc_, GetStockObject(NULL_PEN));
    penObject_.reset(nullptr);
}

void GdiPainter::setBrush(const PaintBrush& brush)
{
    if (brush == brush_)
        return;
    brush_ = brush;
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    brushObject_.reset(nullptr);
}

void GdiPainter::selectPen(bool stroke)
{
    if (!stroke || pen_.style == PenStyle::none) {
        SelectObject(dc_, GetStockObject(NULL_PEN));
        return;
    }
    if (penObject_.get() == nullptr)
        penObject_.reset(makePen(pen_));
    SelectObject(dc_, penObject_.get() ? penObject_.get() : GetStockObject(BLACK_PEN));
}

void GdiPainter::selectBrush(bool fill)
{
    if (!fill || !brush_.filled) {
        SelectObject(dc_, GetStockObject(NULL_BRUSH));
        return;
    }
    if (brushObject_.get() == nullptr)
        brushObject_.reset(CreateSolidBrush(brush_.colour));
    SelectObject(dc_, brushObject_.get() ? brushObject_.get() : GetStockObject(NULL_BRUSH));
}

bool GdiPainter::toPoints(std::span<const PixelPoint> points)
{
    if (!std::all_of(points.begin(), points.end(), finite))
        return false;
    points_.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        points_[i] = POINT{pixel(points[i].x), pixel(points[i].y)};
    return true;
}

void GdiPainter::polyline(std::span<const PixelPoint> points)
{
    if (points.size() < 2 || pen_.style == PenStyle::none || !toPoints(points))
        return;
    selectPen(true);
    Polyline(dc_, points_.data(), static_cast<int>(points_.size()));
    // GDI leaves out a line's last pixel; the cairo back end ends on it.
    if (std::lround(pen_.width) <= 1)
        SetPixelV(dc_, points_.back().x, points_.back().y, pen_.colour);
}

void GdiPainter::polygon(std::span<const PixelPoint> points)
{
    if (points.size() < 2 || !toPoints(points))
        return;
    selectPen(true);
    selectBrush(true);
    Polygon(dc_, points_.data(), static_cast<int>(points_.size()));
}

// The curve centre + u cos t + v sin t from `start` over `sweep` as cubic Bezier pieces of at
// most a quarter turn each: a start point, then three points a piece.
bool GdiPainter::conicPoints(PixelPoint centre, PixelPoint u, PixelPoint v, double start,
                             double sweep)
{
    const double determinant = u.x * v.y - u.y * v.x;
    if (!finite(centre) || !finite(u) || !finite(v) || !std::isfinite(start) ||
        !std::isfinite(sweep) || std::abs(determinant) < 1e-12)
        return false;
    const int pieces = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2))), 1, 64);
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double t) {
        return PixelPoint{centre.x + u.x * std::cos(t) + v.x * std::sin(t),
                          centre.y + u.y * std::cos(t) + v.y * std::sin(t)};
    };
    auto tangent = [&](double t) {
        return PixelPoint{-u.x * std::sin(t) + v.x * std::cos(t),
                          -u.y * std::sin(t) + v.y * std::cos(t)};
    };
    std::vector<PixelPoint> curve;
    curve.reserve(1 + 3 * static_cast<size_t>(pieces));
    curve.push_back(at(start));
    for (int i = 0; i < pieces; ++i) {
        const double t0 = start + i * step, t1 = t0 + step;
        const PixelPoint p0 = at(t0), p1 = at(t1), d0 = tangent(t0), d1 = tangent(t1);
        curve.push_back({p0.x + k * d0.x, p0.y + k * d0.y});
        curve.push_back({p1.x - k * d1.x, p1.y - k * d1.y});
        curve.push_back(p1);
    }
    return toPoints(curve);
}

void GdiPainter::ellipse(PixelPoint centre, PixelPoint u, PixelPoint v)
{
    if (!conicPoints(centre, u, v, 0, 2 * std::numbers::pi))
        return;
    BeginPath(dc_);
    PolyBezier(dc_, points_.data(), static_cast<DWORD>(points_.size()));
    CloseFigure(dc_);
    EndPath(dc_);
    const bool stroke = pen_.style != PenStyle::none;
    selectPen(stroke);
    selectBrush(true);
    if (brush_.filled && stroke)
        StrokeAndFillPath(dc_);
    else if (brush_.filled)
        FillPath(dc_);
    else if (stroke)
        StrokePath(dc_);
    else
        AbortPath(dc_);
}

void GdiPainter::arc(PixelPoint centre, PixelPoint u, PixelPoint v, double start, double sweep)
{
    if (sweep == 0 || pen_.style == PenStyle::none || !conicPoints(centre, u, v, start, sweep))
        return;
    selectPen(true);
    PolyBezier(dc_, points_.data(), static_cast<DWORD>(points_.size()));
}

void GdiPainter::dot(PixelPoint at)
{
    if (!finite(at) || pen_.style == PenStyle::none)
        return;
    const double width = std::max(1.0, pen_.width);
    RECT square{pixel(at.x - width / 2 + 0.5), pixel(at.y - width / 2 + 0.5), 0, 0};
    square.right = square.left + static_cast<LONG>(std::lround(width));
    square.bottom = square.top + static_cast<LONG>(std::lround(width));
    HBRUSH brush = CreateSolidBrush(pen_.colour);
    FillRect(dc_, &square, brush);
    DeleteObject(brush);
}

void GdiPainter::text(PixelPoint origin, const TextStyle& style, std::string_view text)
{
    if (text.empty() || !finite(origin) || !(style.height > 0) || !(style.width > 0) ||
        !std::isfinite(style.height) || !std::isfinite(style.width) ||
        !std::isfinite(style.angle) || text.find('\0') != text.npos || style.height > kLimit)
        return;
    const std::wstring characters = wide(text);
    if (characters.empty())
        return;

    // The height is that of the capital letters, as with the cairo back end: the em height
    // follows from the face's own proportion.
    const double em = style.height / capHeightOf(style.face);
    if (!(em <= kLimit))
        return;
    LOGFONTA font{};
    font.lfHeight = -std::max(1L, std::lround(em));  // negative: the em height
    const long tenths = std::lround(style.angle * 1800 / std::numbers::pi);
    font.lfEscapement = font.lfOrientation = static_cast<LONG>(tenths % 3600);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = antialias_ ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY;
    const size_t faceLength = std::min(style.face.size(), size_t{LF_FACESIZE - 1});
    std::memcpy(font.lfFaceName, style.face.data(), faceLength);

    HFONT handle = CreateFontIndirectA(&font);
    if (handle == nullptr)
        return;
    HGDIOBJ previous = SelectObject(dc_, handle);
    if (style.width != style.height) {
        // The em width stretches the glyphs: GDI takes it as the average character width.
        TEXTMETRICA metrics;
        if (GetTextMetricsA(dc_, &metrics) && metrics.tmAveCharWidth > 0) {
            font.lfWidth = std::max(1L, std::lround(metrics.tmAveCharWidth * style.width / style.height));
            if (HFONT stretched = CreateFontIndirectA(&font)) {
                SelectObject(dc_, stretched);
                DeleteObject(handle);
                handle = stretched;
            }
        }
    }

    // The box reaches from the baseline up by the height: move the origin down the text's own
    // vertical to the baseline, then let GDI align along it.
    const double down = style.vertical == VerticalAlign::top      ? style.height
                        : style.vertical == VerticalAlign::middle ? style.height / 2
                                                                  : 0;
    const double x = origin.x + down * std::sin(style.angle);
    const double y = origin.y + down * std::cos(style.angle);
    const UINT horizontal = style.horizontal == HorizontalAlign::right    ? TA_RIGHT
                            : style.horizontal == HorizontalAlign::centre ? TA_CENTER
                                                                          : TA_LEFT;
    SetTextAlign(dc_, TA_BASELINE | TA_NOUPDATECP | horizontal);
    SetTextColor(dc_, style.colour);
    TextOutW(dc_, pixel(x), pixel(y), characters.data(), static_cast<int>(characters.size()));
    SelectObject(dc_, previous);
    DeleteObject(handle);
}

double GdiPainter::capHeightOf(std::string_view face)
{
    auto found = capHeights_.find(face);
    if (found != capHeights_.end())
        return found->second;
    // Measured once per face on a large em, from the black box of its "H".
    constexpr LONG kProbeSize = 1000;
    double capHeight = 0.7;
    LOGFONTA probe{};
    probe.lfHeight = -kProbeSize;
    probe.lfWeight = FW_NORMAL;
    probe.lfCharSet = DEFAULT_CHARSET;
    probe.lfOutPrecision = OUT_TT_PRECIS;
    const size_t faceLength = std::min(face.size(), size_t{LF_FACESIZE - 1});
    std::memcpy(probe.lfFaceName, face.data(), faceLength);
    if (HFONT handle = CreateFontIndirectA(&probe)) {
        HGDIOBJ previous = SelectObject(dc_, handle);
        GLYPHMETRICS metrics;
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        if (GetGlyphOutlineW(dc_, L'H', GGO_METRICS, &metrics, 0, nullptr, &identity) !=
                GDI_ERROR &&
            metrics.gmBlackBoxY > 0)
            capHeight = static_cast<double>(metrics.gmBlackBoxY) / kProbeSize;
        SelectObject(dc_, previous);
        DeleteObject(handle);
    }
    return capHeights_.emplace(std::string(face), capHeight).first->second;
}

void GdiPainter::finish() { GdiFlush(); }
