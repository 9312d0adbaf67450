// What the painting tests share: a canvas with a device context of its own, drawings built
// through the kernel's calls, pixel probes and the comparison with reference pictures.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernels/vector_kernel.h"
#include "toolkit/imaging/cairo/device_context.h"

namespace paint_test {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;    // 0x00BBGGRR
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kYellow = 0x00FFFF;

// A 24-bit picture held in a cairo image surface, with a device context on it.
class Canvas {
public:
    Canvas(int width, int height, uint32_t fill = kBlack);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    DeviceContext dc() { return &context_; }
    int width() const { return width_; }
    int height() const { return height_; }
    cairo_surface_t* surface() const { return surface_; }

    // The colour at (x, y), y counted from the top, as 0x00BBGGRR.
    uint32_t at(int x, int y) const;
    // How many pixels inside the rectangle (right and bottom excluded) have a colour near
    // `colour` (every channel within `tolerance`).
    int count(uint32_t colour, int left = 0, int top = 0, int right = -1, int bottom = -1,
              int tolerance = 60) const;
    // The bounding box of the pixels near `colour`; all -1 when there are none.
    struct Box {
        int left, top, right, bottom;  // inclusive
        double width() const { return right - left + 1; }
        double height() const { return bottom - top + 1; }
        double centreX() const { return (left + right + 1) / 2.0; }
        double centreY() const { return (top + bottom + 1) / 2.0; }
    };
    Box boxOf(uint32_t colour, int tolerance = 60) const;

private:
    int width_, height_;
    cairo_surface_t* surface_;
    IkDeviceContext context_;
};

// A drawing in a caller-owned VectorHandle, with one layer, built through the kernel's calls.
class TestDrawing {
public:
    TestDrawing();
    ~TestDrawing();
    TestDrawing(const TestDrawing&) = delete;
    TestDrawing& operator=(const TestDrawing&) = delete;

    VectorHandle* handle() { return &handle_; }

    static VectorPen pen(uint32_t colour, int32_t width = 0, int32_t style = VK_PEN_SOLID);
    static VectorBrush solid(uint32_t colour);
    static VectorBrush hollow();

    VectorObjectRef line(double x1, double y1, double x2, double y2, VectorPen pen);
    VectorObjectRef polyline(const std::vector<VectorPoint>& points, VectorPen pen);
    VectorObjectRef polygon(const std::vector<VectorPoint>& points, VectorPen pen,
                            VectorBrush brush);
    VectorObjectRef ellipse(double x, double y, double primary, double secondary, VectorPen pen,
                            VectorBrush brush);
    VectorObjectRef arc(double x, double y, double radius, double start, double sweep,
                        VectorPen pen);
    VectorObjectRef text(double x, double y, const char* text, int32_t alignment, double height,
                         double width, VectorPen pen, const char* face = "Arial");
    // Turns an object about (x, y) by `degrees` counter-clockwise.
    void rotate(VectorObjectRef object, double x, double y, double degrees);

    // Paints into the canvas filling its whole size.
    void paint(Canvas& canvas, bool antialias = true);

private:
    VectorObjectRef add(int32_t type, void* descriptor);
    VectorHandle handle_;
};

// Two pictures of one size match when every pixel of each differs, channel by channel, from
// the other's at its place by no more than a little and half the contrast the other shows
// around that place, apart from one pixel in a thousand: edges softened differently and
// shapes a fraction of a pixel over pass; a wrong colour, size, fill or alignment, or a
// shape or text a whole pixel over, does not.
bool picturesMatch(cairo_surface_t* a, cairo_surface_t* b);

// Compares with tests/toolkit/reference/<name>.png, or writes it there (and skips) when the
// environment variable DGN_UPDATE_REFERENCES is set.
void expectMatchesReference(const Canvas& canvas, const std::string& name);

}  // namespace paint_test
