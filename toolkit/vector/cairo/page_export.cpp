#include "toolkit/vkx/export.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>

#include "toolkit/vector/cairo/painter.h"
#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/painting/object_walk.h"
#include "toolkit/vkx/drawing_access.h"

namespace {

constexpr int32_t kMaxPage = 100000;

using SurfaceMaker = cairo_surface_t* (*)(cairo_write_func_t, void*, double, double);

// Where cairo's stream surface sends the page. A failed write is remembered here rather than
// left to cairo to report: what cairo makes of its output's errors differs by surface.
struct Sink {
    VkxWrite write;
    void* closure;
    bool failed = false;
};

cairo_status_t toSink(void* closure, const unsigned char* data, unsigned int length)
{
    Sink& sink = *static_cast<Sink*>(closure);
    if (!sink.failed && sink.write(sink.closure, data, length) != 0)
        sink.failed = true;
    return sink.failed ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

int32_t writePage(VectorHandle* handle, VkxWrite write, void* closure, int32_t width,
                  int32_t height, SurfaceMaker make)
{
    if (vk::drawingOf(handle) == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (write == nullptr || width < 1 || height < 1 || width > kMaxPage || height > kMaxPage)
        return VK_ERR_BAD_RECORD;
    Sink sink{write, closure};
    cairo_surface_t* surface = make(toSink, &sink, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return sink.failed ? VKX_ERR_WRITE : VK_ERR_NO_MEMORY;
    }
    cairo_t* cairo = cairo_create(surface);
    int32_t result;
    {
        CairoPainter painter(cairo, true);
        // A raster load starts from black; the page does too, unless the drawing says
        // otherwise (paintDrawing paints its background over this) or wants none at all.
        const vk::Drawing* drawing = vk::drawingOf(handle);
        if (!drawing->background || *drawing->background != VKX_NO_BACKGROUND)
            painter.clear(0x000000);
        result = paintDrawing(painter, handle, {0, 0, double(width), double(height)});
        tellTextsLeftOut(handle, painter.textsLeftOut());
    }
    if (result == VK_SUCCESS)
        result = CairoPainter::resultOf(cairo_status(cairo));
    // Finishing the page writes out the fonts of its texts and lets go of their scaled fonts.
    std::lock_guard hold(CairoPainter::cairoFontLock());
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    if (result == VK_SUCCESS && (sink.failed || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS))
        result = sink.failed ? VKX_ERR_WRITE : VK_ERR_NO_MEMORY;
    cairo_surface_destroy(surface);
    return result;
}

int32_t KERNEL_CALL toFile(void* closure, const unsigned char* data, uint32_t length)
{
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? 0 : 1;
}

int32_t exportPage(VectorHandle* handle, const char* path, int32_t width, int32_t height,
                   SurfaceMaker make)
{
    if (vk::drawingOf(handle) == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (path == nullptr || width < 1 || height < 1 || width > kMaxPage || height > kMaxPage)
        return VK_ERR_BAD_RECORD;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return VKX_ERR_WRITE;
    int32_t result = writePage(handle, toFile, file, width, height, make);
    // What stays in the stream's buffer is written by the close, which can fail as well.
    if (std::fclose(file) != 0 && result == VK_SUCCESS)
        result = VKX_ERR_WRITE;
    return result;
}

}  // namespace

extern "C" int32_t vkxWriteSvg(VectorHandle* handle, VkxWrite write, void* closure,
                               int32_t width, int32_t height)
{
    return writePage(handle, write, closure, width, height, cairo_svg_surface_create_for_stream);
}

extern "C" int32_t vkxWritePdf(VectorHandle* handle, VkxWrite write, void* closure,
                               int32_t width, int32_t height)
{
    return writePage(handle, write, closure, width, height, cairo_pdf_surface_create_for_stream);
}

extern "C" int32_t vkxExportSvg(VectorHandle* handle, const char* path, int32_t width,
                                int32_t height)
{
    return exportPage(handle, path, width, height, cairo_svg_surface_create_for_stream);
}

extern "C" int32_t vkxExportPdf(VectorHandle* handle, const char* path, int32_t width,
                                int32_t height)
{
    return exportPage(handle, path, width, height, cairo_pdf_surface_create_for_stream);
}
