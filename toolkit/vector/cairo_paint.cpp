// vkPaint with cairo: the shared object walk through the cairo painter, on a device
// context's cairo context.
#include "toolkit/imaging/device_context.h"
#include "toolkit/vector/cairo_painter.h"
#include "toolkit/vector/drawing.h"
#include "toolkit/vector/paint.h"

// `flags` is 1; the drawing's paintFlag decides anti-aliasing (exactly 1: on).
extern "C" int32_t vkPaint(DeviceContext context, VectorHandle* handle, int32_t)
{
    if (vk::drawingOf(handle) == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (context == nullptr || context->cairo == nullptr ||
        cairo_status(context->cairo) != CAIRO_STATUS_SUCCESS)
        return VK_ERR_BAD_RECORD;
    const RECT& r = handle->viewport;
    CairoPainter painter(context->cairo, handle->paintFlag == 1);
    return paintDrawing(painter, handle, {double(r.left), double(r.top), double(r.right),
                                          double(r.bottom)});
}
