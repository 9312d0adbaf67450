// Device contexts on Windows: a memory DC holding the bitmap's DIB section.
#include <new>

#include "toolkit/imaging/win32/device_context.h"
#include "toolkit/imaging/win32/dib_section.h"

extern "C" DeviceContext ikCreateDC(BitmapHandle* bitmap)
{
    DibSection* dib = dibSectionOf(bitmap);
    if (dib == nullptr)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    HGDIOBJ previous = SelectObject(dc, dib->bitmap);
    auto* context = new (std::nothrow) IkDeviceContext{dc, previous, bitmap};
    if (previous == nullptr || context == nullptr) {
        if (previous != nullptr)
            SelectObject(dc, previous);
        DeleteDC(dc);
        delete context;
        return nullptr;
    }
    return context;
}

extern "C" int32_t ikDeleteDC(DeviceContext context)
{
    if (context == nullptr)
        return IK_ERR_BAD_BITMAP;
    GdiFlush();
    SelectObject(context->dc, context->previousBitmap);
    DeleteDC(context->dc);
    delete context;
    return IK_SUCCESS;
}
