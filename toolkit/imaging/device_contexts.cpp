// Device contexts: a cairo context on a bitmap's storage. The context holds a reference to
// the storage of its own, so that it stays safe to draw with even if the bitmap is freed first.
#include <mutex>
#include <new>
#include <unordered_set>

#include "toolkit/imaging/bitmap_storage.h"
#include "toolkit/imaging/device_context.h"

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
    std::shared_ptr<imaging::BitmapStorage> storage = imaging::storageOf(bitmap, &error);
    if (!storage)
        return nullptr;
    // cairo_create takes a reference to the surface.
    cairo_t* cairo = cairo_create(static_cast<cairo_surface_t*>(storage->native()));
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cairo);
        return nullptr;
    }
    auto* context = new (std::nothrow) IkDeviceContext{cairo, bitmap};
    if (context == nullptr) {
        cairo_destroy(cairo);
        return nullptr;
    }
    contexts().add(context);
    return context;
}

extern "C" int32_t ikDeleteDC(DeviceContext context)
{
    if (context == nullptr || !contexts().remove(context))
        return IK_ERR_BAD_CONTEXT;
    cairo_surface_flush(cairo_get_target(context->cairo));
    cairo_destroy(context->cairo);
    delete context;
    return IK_SUCCESS;
}
