#include "toolkit/vkx/export.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "toolkit/vector/cairo/painter.h"
#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/painting/object_walk.h"

namespace {

constexpr int32_t kMaxPage = 100000;

using SurfaceMaker = cairo_surface_t* (*)(const char*, double, double);

int32_t exportDrawing(VectorHandle* handle, const char* path, int32_t width, int32_t height,
                      SurfaceMaker make)
{
    if (vk::drawingOf(handle) == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (path == nullptr || width < 1 || height < 1 || width > kMaxPage || height > kMaxPage)
        return VK_ERR_BAD_RECORD;
    cairo_surface_t* surface = make(path, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return VKX_ERR_WRITE;
    }
    cairo_t* cairo = cairo_create(surface);
    int32_t result;
    {
        CairoPainter painter(cairo, true);
        // A raster load starts from black; the page does too, unless the drawing says
        // otherwise (paintDrawing paints its background over this).
        painter.clear(0x000000);
        result = paintDrawing(painter, handle, {0, 0, double(width), double(height)});
    }
    // Finishing the page writes out the fonts of its texts and lets go of their scaled fonts.
    std::lock_guard hold(CairoPainter::cairoFontLock());
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    if (result == VK_SUCCESS && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        result = VKX_ERR_WRITE;
    cairo_surface_destroy(surface);
    return result;
}

}  // namespace

extern "C" int32_t vkxExportSvg(VectorHandle* handle, const char* path, int32_t width,
                                int32_t height)
{
    return exportDrawing(handle, path, width, height, cairo_svg_surface_create);
}

extern "C" int32_t vkxExportPdf(VectorHandle* handle, const char* path, int32_t width,
                                int32_t height)
{
    return exportDrawing(handle, path, width, height, cairo_pdf_surface_create);
}
