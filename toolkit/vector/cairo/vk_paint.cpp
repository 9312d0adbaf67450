// vkPaint with cairo: the shared object walk through the cairo painter, on a device
// context's cairo context; into a bitmap, in bands on several threads when it is large.
#include "toolkit/imaging/cairo/device_context.h"
#include "toolkit/vector/cairo/bands.h"
#include "toolkit/vector/cairo/painter.h"
#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/painting/object_walk.h"

// `flags` is 1; the drawing's paintFlag decides anti-aliasing (exactly 1: on).
extern "C" int32_t vkPaint(DeviceContext context, VectorHandle* handle, int32_t)
{
    if (vk::drawingOf(handle) == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (context == nullptr || context->cairo == nullptr ||
        cairo_status(context->cairo) != CAIRO_STATUS_SUCCESS)
        return VK_ERR_BAD_RECORD;
    const RECT& r = handle->viewport;
    const PixelRect viewport = {double(r.left), double(r.top), double(r.right), double(r.bottom)};
    const bool antialias = handle->paintFlag == 1;
    if (paintsInBands(context->cairo)) {
        cairo_surface_t* target = cairo_get_target(context->cairo);
        const int64_t pixels = int64_t(cairo_image_surface_get_width(target)) *
                               cairo_image_surface_get_height(target);
        return paintInBands(context->cairo, handle, viewport, antialias,
                            paintThreadsFor(pixels, vk::drawingOf(handle)->objects().size()));
    }
    int32_t result;
    {
        CairoPainter painter(context->cairo, antialias);
        result = paintDrawing(painter, handle, viewport);
        tellTextsLeftOut(handle, painter.textsLeftOut());
    }
    // After an error cairo paints nothing more: a picture it ended in is no picture.
    return result == VK_SUCCESS ? CairoPainter::resultOf(cairo_status(context->cairo)) : result;
}
