// A device context on Windows: a GDI memory DC with the storage's DIB section selected into
// it. The context holds a reference to the storage of its own.
#include "toolkit/imaging/drawing_context.h"

#include <windows.h>

#include <new>

#include "toolkit/imaging/win32/gdi_device_context.h"

namespace imaging {

IkDeviceContext* openDrawingContext(const std::shared_ptr<BitmapStorage>& storage,
                                    BitmapHandle* bitmap)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    HGDIOBJ previous = SelectObject(dc, static_cast<HBITMAP>(storage->native()));
    auto* context = previous ? new (std::nothrow) IkDeviceContext{dc, previous, storage, bitmap}
                             : nullptr;
    if (context == nullptr) {
        if (previous != nullptr)
            SelectObject(dc, previous);
        DeleteDC(dc);
    }
    return context;
}

void closeDrawingContext(IkDeviceContext* context)
{
    GdiFlush();
    SelectObject(context->dc, context->previousBitmap);  // the section may be deleted now
    DeleteDC(context->dc);
    delete context;
}

}  // namespace imaging
