// The GDI back end of the painter, for the Windows build. It draws through a device context
// it does not own and leaves that context's state as it found it once finished. GDI draws on
// whole pixels: a point is the pixel it falls in, lines are never anti-aliased, and text is
// anti-aliased when asked for.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "toolkit/vector/painting/painter.h"

class GdiPainter final : public Painter {
public:
    GdiPainter(HDC dc, bool antialias);
    ~GdiPainter() override;
    GdiPainter(const GdiPainter&) = delete;
    GdiPainter& operator=(const GdiPainter&) = delete;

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

private:
    // One GDI object of the painter's own, deleted when replaced or at the end.
    class Object {
    public:
        Object() = default;
        ~Object() { reset(nullptr); }
        Object(const Object&) = delete;
        Object& operator=(const Object&) = delete;
        void reset(HGDIOBJ object)
        {
            if (object_ != nullptr)
                DeleteObject(object_);
            object_ = object;
        }
        HGDIOBJ get() const { return object_; }

    private:
        HGDIOBJ object_ = nullptr;
    };

    bool toPoints(std::span<const PixelPoint> points);
    bool conicPoints(PixelPoint centre, PixelPoint u, PixelPoint v, double start, double sweep);
    void selectPen(bool stroke);
    void selectBrush(bool fill);
    double capHeightOf(std::string_view face);

    HDC dc_;
    int savedState_;
    bool antialias_;
    PaintPen pen_;
    PaintBrush brush_;
    Object penObject_;    // the pen of pen_, made when first needed
    Object brushObject_;  // the brush of brush_, made when first needed
    std::vector<POINT> points_;
    std::map<std::string, double, std::less<>> capHeights_;  // per face, of its em height
};
