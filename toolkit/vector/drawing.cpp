// Drawings: the kernel's object behind a VectorHandle, the registry of live drawings, and the
// handle and layer operations.
#include "toolkit/vector/drawing.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace vk {

namespace {

constexpr uint32_t kHandleMagic = 0x57415244;  // "DRAW" in memory

// Makes room for `extra` more elements, growing geometrically: reserving only what the next
// object needs would copy the whole store on every addition.
template <class Container>
void reserveMore(Container& container, size_t extra)
{
    const size_t needed = container.size() + extra;
    if (needed > container.capacity())
        container.reserve(std::max(needed, container.capacity() * 2));
}

// Every live drawing and the handle it belongs to. A handle is trusted only when its pointer
// is found here and names that very handle: garbage, a freed handle and a byte copy of a live
// handle are all refused without touching the memory they point to.
class Registry {
public:
    void add(Drawing* drawing, const VectorHandle* owner)
    {
        std::lock_guard lock(mutex_);
        live_[drawing] = owner;
    }

    bool remove(Drawing* drawing, const VectorHandle* owner)
    {
        std::lock_guard lock(mutex_);
        auto found = live_.find(drawing);
        if (found == live_.end() || found->second != owner)
            return false;
        live_.erase(found);
        return true;
    }

    bool owns(const Drawing* drawing, const VectorHandle* owner) const
    {
        std::lock_guard lock(mutex_);
        auto found = live_.find(const_cast<Drawing*>(drawing));
        return found != live_.end() && found->second == owner;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<Drawing*, const VectorHandle*> live_;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

Drawing* drawingOf(const VectorHandle* handle)
{
    if (handle == nullptr || handle->magic != kHandleMagic)
        return nullptr;
    auto* drawing = static_cast<Drawing*>(handle->drawing);
    return registry().owns(drawing, handle) ? drawing : nullptr;
}

void Bounds::include(double x, double y)
{
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

void Bounds::include(const Bounds& other)
{
    include(other.minX, other.minY);
    include(other.maxX, other.maxY);
}

void Drawing::begin()
{
    activeLayer_.reset();
}

uint32_t Drawing::addLayer(std::string name, bool visible)
{
    layers_.push_back(Layer{std::move(name), visible});
    return static_cast<uint32_t>(layers_.size());
}

std::optional<uint32_t> Drawing::layerOfRef(uint32_t ref) const
{
    if (ref == 0 || ref > layers_.size())
        return std::nullopt;
    return ref - 1;
}

bool Drawing::setActiveLayer(uint32_t ref)
{
    auto layer = layerOfRef(ref);
    if (!layer)
        return false;
    activeLayer_ = layer;
    return true;
}

uint32_t Drawing::addObject(Object object, std::span<const VectorPoint> points,
                            std::string_view text, const LOGFONTA* font)
{
    // Reserve everything first so that a failed allocation leaves the drawing as it was.
    reserveMore(objects_, 1);
    reserveMore(points_, points.size());
    reserveMore(strings_, text.size() + 1);
    if (font != nullptr)
        reserveMore(fonts_, 1);

    object.points = {static_cast<uint32_t>(points_.size()), static_cast<uint32_t>(points.size())};
    points_.insert(points_.end(), points.begin(), points.end());
    object.text = {static_cast<uint32_t>(strings_.size()), static_cast<uint32_t>(text.size())};
    if (object.kind == ObjectKind::Text) {
        strings_.append(text);
        strings_.push_back('\0');  // so that textOf(...).data() is a C string
    }
    if (font != nullptr) {
        object.font = static_cast<uint32_t>(fonts_.size());
        fonts_.push_back(*font);
    }
    objects_.push_back(object);
    return static_cast<uint32_t>(objects_.size());
}

Object* Drawing::objectOfRef(uint32_t ref)
{
    if (ref == 0 || ref > objects_.size())
        return nullptr;
    return &objects_[ref - 1];
}

std::span<VectorPoint> Drawing::pointsOf(const Object& object)
{
    return std::span(points_).subspan(object.points.offset, object.points.count);
}

std::span<const VectorPoint> Drawing::pointsOf(const Object& object) const
{
    return std::span(points_).subspan(object.points.offset, object.points.count);
}

std::string_view Drawing::textOf(const Object& object) const
{
    return std::string_view(strings_).substr(object.text.offset, object.text.count);
}

const LOGFONTA& Drawing::fontOf(const Object& object) const
{
    static const LOGFONTA none{};
    return object.kind == ObjectKind::Text && object.font < fonts_.size() ? fonts_[object.font]
                                                                           : none;
}

std::optional<Bounds> Drawing::extents() const
{
    std::optional<Bounds> all;
    for (const Object& object : objects_) {
        Bounds one = boundsOf(*this, object);
        if (all)
            all->include(one);
        else
            all = one;
    }
    return all;
}

}  // namespace vk

using vk::Drawing;
using vk::drawingOf;

// Preparing a handle that is already live frees its drawing first, so that no drawing leaks.
extern "C" int32_t vkInitHandle(VectorHandle* handle)
{
    if (handle == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (Drawing* old = drawingOf(handle)) {
        vk::registry().remove(old, handle);
        delete old;
    }
    auto* drawing = new (std::nothrow) Drawing;
    if (drawing == nullptr)
        return VK_ERR_NO_MEMORY;
    std::memset(handle, 0, sizeof *handle);
    try {
        vk::registry().add(drawing, handle);
    } catch (...) {
        delete drawing;
        return VK_ERR_NO_MEMORY;
    }
    handle->drawing = drawing;
    handle->magic = vk::kHandleMagic;
    return VK_SUCCESS;
}

extern "C" int32_t vkFreeHandle(VectorHandle* handle)
{
    if (handle == nullptr || handle->magic != vk::kHandleMagic)
        return VK_ERR_BAD_HANDLE;
    auto* drawing = static_cast<Drawing*>(handle->drawing);
    if (!vk::registry().remove(drawing, handle))
        return VK_ERR_BAD_HANDLE;
    delete drawing;
    handle->drawing = nullptr;
    handle->magic = 0;
    return VK_SUCCESS;
}

// A conversion begins: the drawing keeps what earlier conversions added (a host's drawing may
// receive several, each with its own layer) but no layer is active until the new one is set.
extern "C" int32_t vkBeginDrawing(VectorHandle* handle)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    drawing->begin();
    return VK_SUCCESS;
}

// `flags` is 0; other values are refused so that a later meaning cannot be mistaken.
extern "C" int32_t vkAddLayer(VectorHandle* handle, const LayerDescriptor* layer,
                              VectorLayerRef* added, int32_t flags)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (layer == nullptr || layer->size != static_cast<int32_t>(sizeof(LayerDescriptor)) ||
        flags != 0)
        return VK_ERR_BAD_RECORD;
    std::string name(layer->name, strnlen(layer->name, sizeof layer->name));
    uint32_t ref;
    try {
        ref = drawing->addLayer(std::move(name), layer->visible != 0);
    } catch (...) {
        return VK_ERR_NO_MEMORY;
    }
    if (added != nullptr)
        added->id = ref;
    return VK_SUCCESS;
}

extern "C" int32_t vkSetActiveLayer(VectorHandle* handle, const VectorLayerRef* layer)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (layer == nullptr || !drawing->setActiveLayer(layer->id))
        return VK_ERR_EMPTY_REF;
    return VK_SUCCESS;
}
