// vkPaint with GDI: the shared object walk through the GDI painter, on a device context's
// memory DC.
#include "toolkit/imaging/win32/gdi_device_context.h"
#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/painting/object_walk.h"
#include "toolkit/vector/gdi/painter.h"

// `flags` is 1; the drawing's paintFlag decides anti-aliasing (exactly 1: on), which GDI
// gives to text only.
extern "C" int32_t vkPaint(DeviceContext context, VectorHandle* handle, int32_t)
{
    if (vk::drawingOf(handle) == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (context == nullptr || context->dc == nullptr)
        return VK_ERR_BAD_RECORD;
    const RECT& r = handle->viewport;
    GdiPainter painter(context->dc, handle->paintFlag == 1);
    return paintDrawing(painter, handle, {double(r.left), double(r.top), double(r.right),
                                          double(r.bottom)});
}
