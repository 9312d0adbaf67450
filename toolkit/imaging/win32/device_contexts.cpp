// Device contexts on Windows: a GDI memory DC with the bitmap's DIB section selected into it.
// The context holds a reference to the section of its own, so that it stays safe to draw
// with even if the bitmap is freed first.
#include <mutex>
#include <new>
#include <unordered_set>

#include "toolkit/imaging/win32/device_context.h"

namespace {

// The contexts given out and not yet deleted; anything else handed to ikDeleteDC is refused.
class ContextRegistry {
public:
    void add(IkDeviceContext* context)
    {
        std::lock_guard lock(mutex_);
        contexts_.insert(context);
    }

    bool remove(IkDeviceContext* context)
    {
        std::lock_guard lock(mutex_);
        return contexts_.erase(context) == 1;
    }

private:
    std::mutex mutex_;
    std::unordered_set<IkDeviceContext*> contexts_;
};

ContextRegistry& contexts()
{
    static ContextRegistry registry;
    return registry;
}

}  // namespace

extern "C" DeviceContext ikCreateDC(BitmapHandle* bitmap)
{
    int32_t error;
    std::shared_ptr<imaging::BitmapStorage> section = imaging::storageOf(bitmap, &error);
    if (!section)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    HGDIOBJ previous = SelectObject(dc, static_cast<HBITMAP>(section->native()));
    auto* context = previous ? new (std::nothrow) IkDeviceContext{dc, previous, section, bitmap}
                             : nullptr;
    if (context == nullptr) {
        if (previous != nullptr)
            SelectObject(dc, previous);
        DeleteDC(dc);
        return nullptr;
    }
    contexts().add(context);
    return context;
}

extern "C" int32_t ikDeleteDC(DeviceContext context)
{
    if (context == nullptr || !contexts().remove(context))
        return IK_ERR_BAD_CONTEXT;
    GdiFlush();
    SelectObject(context->dc, context->previousBitmap);  // the section may be deleted now
    DeleteDC(context->dc);
    delete context;
    return IK_SUCCESS;
}
