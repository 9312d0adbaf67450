// Drawings: the kernel's object behind a VectorHandle, the registry of live drawings, and the
// handle and layer operations.
#include "toolkit/vector/drawing/drawing.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace vk {

namespace {

constexpr uint32_t kHandleMagic = 0x57415244;  // "DRAW" in memory

// Every live drawing and the handle it belongs to. A handle is trusted only when its pointer
// is found here and names that very handle: garbage, a freed handle and a byte copy of a live
// handle are all refused without touching the memory they point to. Removals are counted, so
// that a pair found live stays known live, without a lookup, until the next removal.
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
        removals_.fetch_add(1, std::memory_order_release);
        return true;
    }

    uint32_t removals() const { return removals_.load(std::memory_order_acquire); }

    bool owns(const Drawing* drawing, const VectorHandle* owner) const
    {
        std::lock_guard lock(mutex_);
        auto found = live_.find(const_cast<Drawing*>(drawing));
        return found != live_.end() && found->second == owner;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<Drawing*, const VectorHandle*> live_;
    std::atomic<uint32_t> removals_{0};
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
    // The pair this thread last found live, and the removals counted before it was looked up:
    // while none has happened since, it is live still. A conversion asks for its drawing once
    // or more for every element.
    struct Found {
        const VectorHandle* handle;
        const Drawing* drawing;
        uint32_t removals;
    };
    thread_local Found last{nullptr, nullptr, 0};
    Registry& live = registry();
    const uint32_t removals = live.removals();
    if (last.handle == handle && last.drawing == drawing && last.removals == removals)
        return drawing;
    if (!live.owns(drawing, handle))
        return nullptr;
    last = Found{handle, drawing, removals};
    return drawing;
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

bool Drawing::showLayer(uint32_t index, bool shown)
{
    if (index >= layers_.size())
        return false;
    layers_[index].visible = shown;
    return true;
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

namespace {

// The parts of an object's block line up on the strictest alignment any of them needs.
constexpr size_t kBlockAlignment =
    std::max({alignof(VectorRotation), alignof(int32_t), alignof(double), alignof(void*),
              kPointAlignment});

constexpr size_t alignedSize(size_t bytes)
{
    return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
}

constexpr size_t kRotationBytes = alignedSize(sizeof(VectorRotation));

bool isTurn(const VectorRotation& rotation)
{
    const VectorRotation none{};
    return std::memcmp(&rotation, &none, sizeof none) != 0;
}

}  // namespace

// Bytes of each kind's detail in a block.
size_t Drawing::detailBytes(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::line:
    case ObjectKind::polyline: return 0;
    case ObjectKind::polygon: return alignedSize(sizeof(PolygonDetail));
    case ObjectKind::ellipse: return alignedSize(sizeof(EllipseDetail));
    case ObjectKind::arc: return alignedSize(sizeof(ArcDetail));
    case ObjectKind::text: return alignedSize(sizeof(TextDetail));
    }
    return 0;
}

const VectorRotation* Drawing::rotationIn(const Record& r)
{
    return r.turned ? reinterpret_cast<const VectorRotation*>(r.block) : nullptr;
}

template <class Detail>
const Detail& Drawing::detailIn(const Record& r)
{
    return *reinterpret_cast<const Detail*>(r.block + (r.turned ? kRotationBytes : 0));
}

const void* Drawing::pointsIn(const Record& r)
{
    return r.block + (r.turned ? kRotationBytes : 0) + detailBytes(r.kind);
}

size_t Drawing::blockBytes(ObjectKind kind, bool turned, PointForm form, size_t count)
{
    return alignedSize((turned ? kRotationBytes : 0) + detailBytes(kind) + bytesOf(form, count));
}

std::byte* Drawing::newBlock(ObjectKind kind, bool turned, PointForm form, size_t count)
{
    static_assert(kBlockAlignment % alignof(VectorPoint) == 0 && sizeof(VectorPoint) % 4 == 0);
    struct alignas(kBlockAlignment) Unit {
        std::byte bytes[kBlockAlignment];
    };
    return reinterpret_cast<std::byte*>(
        arena_.allocate<Unit>(blockBytes(kind, turned, form, count) / sizeof(Unit)));
}

void Drawing::reblock(Record& r, bool turned, PointForm form, size_t count)
{
    const size_t from = r.turned ? kRotationBytes : 0, to = turned ? kRotationBytes : 0;
    // The points that follow the detail are the caller's to write: only the detail is kept.
    if (arena_.extendLast(r.block, blockBytes(r.kind, r.turned, r.form, r.pointCount),
                          blockBytes(r.kind, turned, form, count))) {
        std::memmove(r.block + to, r.block + from, detailBytes(r.kind));
    } else {
        std::byte* block = newBlock(r.kind, turned, form, count);
        std::memcpy(block + to, r.block + from, detailBytes(r.kind));
        r.block = block;
    }
    r.turned = turned;
    r.form = form;
}

uint32_t Drawing::addObject(const Object& object, std::span<const VectorPoint> points,
                            const PointSurvey& survey, std::string_view text,
                            const LOGFONTA* font)
{
    // Everything that may fail comes first: a failure leaves the objects as they were (what
    // the arena and the tables already gained is merely unused).
    const PointForm form = survey.form;
    const bool turned = isTurn(object.rotation);
    // A text's characters before its block, so that the block is the arena's last one.
    char* characters = nullptr;
    if (object.kind == ObjectKind::text) {
        characters = arena_.allocate<char>(text.size() + 1);
        std::memcpy(characters, text.data(), text.size());
        characters[text.size()] = '\0';  // so that textOf(...).data() is a C string
    }
    std::byte* block = newBlock(object.kind, turned, form, points.size());
    Record record{object.kind, form, turned, 0, object.layer, pens_.add(object.pen),
                  static_cast<uint32_t>(points.size()), block};
    std::byte* detail = block + (turned ? kRotationBytes : 0);
    // Lines, polylines and polygons cover their points' box; the others reach beyond their
    // one point.
    Bounds bounds = survey.box;
    switch (object.kind) {
    case ObjectKind::line:
    case ObjectKind::polyline:
        break;
    case ObjectKind::polygon:
        new (detail) PolygonDetail{brushes_.add(object.brush), object.closed};
        break;
    case ObjectKind::ellipse:
        new (detail)
            EllipseDetail{brushes_.add(object.brush), {object.radii[0], object.radii[1]}};
        bounds = boundsOf(object, points);
        break;
    case ObjectKind::arc:
        new (detail) ArcDetail{{object.radii[0], object.radii[1]},
                               {object.angles[0], object.angles[1]}};
        bounds = boundsOf(object, points);
        break;
    case ObjectKind::text: {
        static const LOGFONTA none{};
        const uint32_t fontIndex = fonts_.add(font ? *font : none);
        new (detail) TextDetail{characters, static_cast<uint32_t>(text.size()), fontIndex,
                                brushes_.add(object.brush), object.alignment, object.height,
                                object.width};
        Object added = object;
        added.textLength = static_cast<uint32_t>(text.size());
        bounds = boundsOf(added, points);
        break;
    }
    }
    if (turned)
        new (block) VectorRotation(object.rotation);
    encodePoints(form, points, const_cast<void*>(pointsIn(record)));

    objects_.append(record, arena_);
    ++layers_[record.layer].objectCount;
    ++kindCounts_[static_cast<size_t>(record.kind) % kindCounts_.size()];
    extend(bounds);
    return static_cast<uint32_t>(objects_.size());
}

void Drawing::prefetchStyles(const Object& object) const
{
    pens_.prefetch(object.pen);
    if (object.kind != ObjectKind::line && object.kind != ObjectKind::polyline &&
        object.kind != ObjectKind::arc)
        brushes_.prefetch(object.brush);
}

std::optional<uint32_t> Drawing::indexOfRef(uint32_t ref) const
{
    if (ref == 0 || ref > objects_.size())
        return std::nullopt;
    return ref - 1;
}

Object Drawing::object(const Record& r) const
{
    Object o;
    o.kind = r.kind;
    o.layer = r.layer;
    o.pointCount = r.pointCount;
    o.pen = pens_[r.pen];
    if (const VectorRotation* rotation = rotationIn(r))
        o.rotation = *rotation;
    switch (r.kind) {
    case ObjectKind::line:
    case ObjectKind::polyline:
        break;
    case ObjectKind::polygon: {
        const auto& d = detailIn<PolygonDetail>(r);
        o.brush = brushes_[d.brush];
        o.closed = d.closed;
        break;
    }
    case ObjectKind::ellipse: {
        const auto& d = detailIn<EllipseDetail>(r);
        o.brush = brushes_[d.brush];
        o.radii = {d.radii[0], d.radii[1]};
        break;
    }
    case ObjectKind::arc: {
        const auto& d = detailIn<ArcDetail>(r);
        o.radii = {d.radii[0], d.radii[1]};
        o.angles = {d.angles[0], d.angles[1]};
        break;
    }
    case ObjectKind::text: {
        const auto& d = detailIn<TextDetail>(r);
        o.textLength = d.length;
        o.brush = brushes_[d.brush];
        o.alignment = d.alignment;
        o.height = d.height;
        o.width = d.width;
        break;
    }
    }
    return o;
}

VectorRotation Drawing::rotationOf(uint32_t index) const
{
    const Record& r = objects_[index];
    const VectorRotation* rotation = rotationIn(r);
    return rotation != nullptr ? *rotation : VectorRotation{};
}

Object Drawing::object(uint32_t index) const
{
    Object o = object(objects_[index]);
    o.index = index;
    return o;
}

std::span<const VectorPoint> Drawing::pointsOf(const Object& object,
                                               std::vector<VectorPoint>& scratch) const
{
    const Record& r = objects_[object.index];
    if (r.form == PointForm::whole)
        return {static_cast<const VectorPoint*>(pointsIn(r)), r.pointCount};
    scratch.resize(r.pointCount);
    decodePoints(r.form, pointsIn(r), r.pointCount, scratch.data());
    return scratch;
}

VectorPoint Drawing::pointOf(const Object& object, uint32_t point) const
{
    const Record& r = objects_[object.index];
    return decodePoint(r.form, pointsIn(r), point);
}

std::string_view Drawing::textOf(const Object& object) const
{
    const Record& r = objects_[object.index];
    if (r.kind != ObjectKind::text)
        return {};
    const auto& d = detailIn<TextDetail>(r);
    return {d.text, d.length};
}

const LOGFONTA& Drawing::fontOf(const Object& object) const
{
    static const LOGFONTA none{};
    const Record& r = objects_[object.index];
    if (r.kind != ObjectKind::text)
        return none;
    return fonts_[detailIn<TextDetail>(r).font];
}

uint32_t Drawing::countOf(ObjectKind kind) const
{
    return kindCounts_[static_cast<size_t>(kind) % kindCounts_.size()];
}

void Drawing::turnObject(uint32_t index, const VectorRotation& rotation,
                         const VectorPoint& centre, double c, double s)
{
    Record& r = objects_[index];
    const bool turned = r.turned || isTurn(rotation);
    if (turnLeavesInPlace(r, rotation, centre, c, s)) {
        // Nothing that the bounds depend on moves (as most texts are turned: by 0 about their
        // own origin): only the rotation is kept, in a block that has room for it.
        if (!turned)
            return;
        if (!r.turned) {
            // The rotation goes in front of the detail and the points, which stay as they are:
            // in place where the block is the arena's last.
            const size_t bytes = detailBytes(r.kind) + bytesOf(r.form, r.pointCount);
            if (arena_.extendLast(r.block, blockBytes(r.kind, false, r.form, r.pointCount),
                                  blockBytes(r.kind, true, r.form, r.pointCount))) {
                std::memmove(r.block + kRotationBytes, r.block, bytes);
            } else {
                std::byte* block = newBlock(r.kind, true, r.form, r.pointCount);
                std::memcpy(block + kRotationBytes, r.block, bytes);
                r.block = block;
            }
            r.turned = true;
        }
        new (r.block) VectorRotation(rotation);
        return;
    }
    const Object before = object(index);
    const bool last = index + 1 == objects_.size();
    std::optional<Bounds> old;
    if (!last && !extentsStale_)
        old = boundsOf(before, pointsOf(before, turning_));
    auto current = pointsOf(before, turning_);
    if (current.data() != turning_.data())
        turning_.assign(current.begin(), current.end());
    for (VectorPoint& point : turning_) {
        const double dx = point.x - centre.x;
        const double dy = point.y - centre.y;
        point.x = centre.x + dx * c - dy * s;
        point.y = centre.y + dx * s + dy * c;
    }

    // Room first, so that a failure leaves the object as it was: a new block when the points
    // take another form or the rotation has no room yet.
    const PointForm form = formOf(turning_);
    if (form != r.form || turned != r.turned)
        reblock(r, turned, form, turning_.size());
    encodePoints(form, turning_, const_cast<void*>(pointsIn(r)));
    if (turned)
        new (r.block) VectorRotation(rotation);

    if (extentsStale_)
        return;
    Object after = before;
    after.rotation = rotation;
    const Bounds now = boundsOf(after, turning_);
    if (last) {
        // As a pass unites them: the bounds of the ones before, then this one's.
        extents_ = now;
        if (extentsBeforeLast_) {
            extents_ = extentsBeforeLast_;
            extents_->include(now);
        }
    } else if (std::memcmp(&*old, &now, sizeof now) != 0) {
        extentsStale_ = true;
    }
}

// True when turning the object changes neither its points nor the angle its bounds follow:
// every point turns into the very same bits, and the rotation's angle about z stays.
bool Drawing::turnLeavesInPlace(const Record& r, const VectorRotation& rotation,
                                const VectorPoint& centre, double c, double s)
{
    const auto same = [](double a, double b) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    const VectorRotation* turned = rotationIn(r);
    const double angle = turned != nullptr ? turned->angles[2] : 0.0;
    if (!same(angle, rotation.angles[2]))
        return false;
    // Decoded whole first: a point kept as steps is the sum of those before it.
    turning_.resize(r.pointCount);
    decodePoints(r.form, pointsIn(r), r.pointCount, turning_.data());
    for (const VectorPoint& point : turning_) {
        const double dx = point.x - centre.x;
        const double dy = point.y - centre.y;
        if (!same(centre.x + dx * c - dy * s, point.x) ||
            !same(centre.y + dx * s + dy * c, point.y))
            return false;
    }
    return true;
}

Bounds Drawing::boundsAt(uint32_t index, std::vector<VectorPoint>& scratch) const
{
    const Object o = object(index);
    return boundsOf(o, pointsOf(o, scratch));
}

void Drawing::extend(const Bounds& bounds)
{
    extentsBeforeLast_ = extents_;
    if (extents_)
        extents_->include(bounds);
    else
        extents_ = bounds;
}

void Drawing::recomputeExtents() const
{
    std::vector<VectorPoint> scratch;
    extents_.reset();
    extentsBeforeLast_.reset();
    for (uint32_t i = 0; i < objects_.size(); ++i) {
        const Bounds one = boundsAt(i, scratch);
        extentsBeforeLast_ = extents_;
        if (extents_)
            extents_->include(one);
        else
            extents_ = one;
    }
    extentsStale_ = false;
}

std::optional<Bounds> Drawing::extents() const
{
    if (extentsStale_)
        recomputeExtents();
    return extents_;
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
