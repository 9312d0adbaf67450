// A device context as a cairo context on the storage's image surface. The cairo context holds
// a reference to the surface of its own, which keeps the storage's pixels alive.
#include "toolkit/imaging/drawing_context.h"

#include <cairo.h>

#include <new>

#include "toolkit/imaging/cairo/device_context.h"

namespace imaging {

IkDeviceContext* openDrawingContext(const std::shared_ptr<BitmapStorage>& storage,
                                    BitmapHandle* bitmap)
{
    cairo_t* cairo = cairo_create(static_cast<cairo_surface_t*>(storage->native()));
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cairo);
        return nullptr;
    }
    auto* context = new (std::nothrow) IkDeviceContext{cairo, bitmap};
    if (context == nullptr)
        cairo_destroy(cairo);
    return context;
}

void closeDrawingContext(IkDeviceContext* context)
{
    cairo_surface_flush(cairo_get_target(context->cairo));
    cairo_destroy(context->cairo);
    delete context;
}

}  // namespace imaging
