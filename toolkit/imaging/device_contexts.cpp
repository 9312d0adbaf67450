// Device contexts: the contexts given out and not yet deleted. Each draws into one bitmap's
// storage in the system's own way (drawing_context.h).
#include <mutex>
#include <unordered_set>

#include "toolkit/imaging/drawing_context.h"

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
    IkDeviceContext* context = imaging::openDrawingContext(storage, bitmap);
    if (context != nullptr)
        contexts().add(context);
    return context;
}

extern "C" int32_t ikDeleteDC(DeviceContext context)
{
    if (context == nullptr || !contexts().remove(context))
        return IK_ERR_BAD_CONTEXT;
    imaging::closeDrawingContext(context);
    return IK_SUCCESS;
}
