// The recording vector kernel: logs every call with copies of its records, keeps no drawing.
#include "tests/recording/state.h"

using namespace recording;
using namespace recording::detail;

namespace {

// Largest descriptor size vkAddObject accepts; the limit keeps a garbage size field from driving a
// huge copy.
constexpr int32_t kMaxDescriptor = 512;
// 1048576 points. A count above this leaves Call::points empty and records no fault.
constexpr int32_t kMaxPoints = 1 << 20;
// 65536 bytes. A longer text is cut there, which also bounds the search for its terminator.
constexpr size_t kMaxText = 1 << 16;

// Runs the injected failure of a call that was just logged, if any.
#define RETURN_IF_INJECTED(call, name)              \
    if (auto code = injected(name))                 \
        return static_cast<int32_t>((call).result = *code)

// Takes the byte count from the pointer's type, so the copy is shallow: pointers inside the record
// are kept as addresses only.
template <class T>
void copyRecord(Call& call, const T* record)
{
    // A null record adds no entry, so later ones move down. In vkRotateObject with a null object,
    // the centre is records[1] instead of records[2].
    if (record != nullptr)
        call.records.push_back(copyOf(record, sizeof(T)));
}

}  // namespace

extern "C" int32_t vkInitHandle(VectorHandle* handle)
{
    Call& call = logCall("vkInitHandle", {word(handle)});
    // Returns from the whole function when a failure applies. The handle is then neither cleared
    // nor registered, so a later vkFreeHandle of it counts as a fault unless an earlier
    // vkInitHandle registered it.
    RETURN_IF_INJECTED(call, "vkInitHandle");
    std::memset(handle, 0, sizeof *handle);
    state().liveDrawings.insert(handle);
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkFreeHandle(VectorHandle* handle)
{
    Call& call = logCall("vkFreeHandle", {word(handle)});
    RETURN_IF_INJECTED(call, "vkFreeHandle");
    // Drawings are known by address alone. A second free finds nothing to erase and is recorded as
    // a fault, yet still returns success. An injected failure returns earlier and leaves the
    // drawing live.
    if (state().liveDrawings.erase(handle) == 0)
        fault("vkFreeHandle of a handle that vkInitHandle did not prepare");
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkBeginDrawing(VectorHandle* handle)
{
    Call& call = logCall("vkBeginDrawing", {word(handle)});
    RETURN_IF_INJECTED(call, "vkBeginDrawing");
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkAddLayer(VectorHandle* handle, const LayerDescriptor* layer,
                              VectorLayerRef* added, int32_t flags)
{
    Call& call = logCall("vkAddLayer", {word(handle), word(layer), word(added), word(flags)});
    // Copied before the failure check, so a test can inspect the layer even when the call is made
    // to fail.
    copyRecord(call, layer);
    RETURN_IF_INJECTED(call, "vkAddLayer");
    // Ids are used up only by successful calls that pass `added`. After a reset, two such calls
    // give 1 and 2, and a call with null `added` between them takes no number.
    if (added != nullptr)
        added->id = state().nextLayerId++;
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkSetActiveLayer(VectorHandle* handle, const VectorLayerRef* layer)
{
    Call& call = logCall("vkSetActiveLayer", {word(handle), word(layer)});
    copyRecord(call, layer);
    RETURN_IF_INJECTED(call, "vkSetActiveLayer");
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkInitObject(void* descriptor)
{
    Call& call = logCall("vkInitObject", {word(descriptor)});
    auto* bytes = static_cast<uint8_t*>(descriptor);
    // Bytes 0 to 7 stay as the caller set them. Byte 8 becomes 0xA8 and byte 31 becomes 0xBF, so
    // each offset has its own value and a later overwrite shows.
    for (size_t i = 8; i < 32; ++i)
        bytes[i] = initPattern(i);
    call.records.push_back(copyOf(descriptor, 32));
    RETURN_IF_INJECTED(call, "vkInitObject");
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkAddObject(VectorHandle* handle, const VectorLayerRef* layer, int32_t type,
                               const void* descriptor, VectorObjectRef* added)
{
    Call& call = logCall("vkAddObject",
                         {word(handle), word(layer), word(type), word(descriptor), word(added)});
    if (descriptor != nullptr) {
        int32_t size;
        // The size is the descriptor's first 32-bit field; memcpy reads it without assuming that
        // the pointer is aligned.
        std::memcpy(&size, descriptor, sizeof size);
        // Sizes 8 and 512 pass. A size of 600 records a fault and is then treated as 8, so the
        // call is still logged with a short record.
        if (size < 8 || size > kMaxDescriptor) {
            fault("vkAddObject with a descriptor size of " + std::to_string(size));
            size = 8;
        }
        call.records.push_back(copyOf(descriptor, static_cast<size_t>(size)));
        if (type == VK_OBJECT_POLYLINE || type == VK_OBJECT_POLYGON) {
            PolylineDescriptor list;  // the polygon begins with the same fields
            std::memcpy(&list, descriptor, sizeof list);
            // The points are copied now because the caller may release or reuse its array after
            // the call.
            if (list.points != nullptr && list.pointCount > 0 && list.pointCount <= kMaxPoints)
                call.points.assign(list.points, list.points + list.pointCount);
        } else if (type == VK_OBJECT_TEXT && size >= static_cast<int32_t>(sizeof(TextDescriptor))) {
            const char* text;
            std::memcpy(&text, static_cast<const uint8_t*>(descriptor) +
                                   offsetof(TextDescriptor, text), sizeof text);
            if (text != nullptr) {
                // Stops at the terminator or at the limit, whichever comes first.
                call.text.assign(text, strnlen(text, kMaxText));
                // Tells an empty string from a null text pointer, since Call::text is empty in
                // both cases.
                call.hasText = true;
            }
        }
    }
    RETURN_IF_INJECTED(call, "vkAddObject");
    if (added != nullptr)
        added->id = state().nextObjectId++;
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkGetRotation(VectorHandle* handle, VectorRotation* rotation)
{
    Call& call = logCall("vkGetRotation", {word(handle), word(rotation)});
    // Checked before anything is written: a failed call leaves the caller's rotation untouched and
    // has no record.
    RETURN_IF_INJECTED(call, "vkGetRotation");
    *rotation = state().rotation;
    // Unlike in the setters, the copy follows the write, because the record shows what was handed
    // back.
    copyRecord(call, rotation);
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkSetRotation(VectorHandle* handle, const VectorRotation* rotation)
{
    Call& call = logCall("vkSetRotation", {word(handle), word(rotation)});
    copyRecord(call, rotation);
    RETURN_IF_INJECTED(call, "vkSetRotation");
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkRotateObject(VectorHandle* handle, const VectorRotation* rotation,
                                  const VectorObjectRef* object, const VectorPoint* centre,
                                  int32_t flags)
{
    Call& call = logCall("vkRotateObject",
                         {word(handle), word(rotation), word(object), word(centre), word(flags)});
    copyRecord(call, rotation);
    copyRecord(call, object);
    copyRecord(call, centre);
    RETURN_IF_INJECTED(call, "vkRotateObject");
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkSetTranslation(VectorHandle* handle, const VectorPoint* offset,
                                    const VectorPoint* reserved)
{
    Call& call = logCall("vkSetTranslation", {word(handle), word(offset), word(reserved)});
    copyRecord(call, offset);
    copyRecord(call, reserved);
    RETURN_IF_INJECTED(call, "vkSetTranslation");
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkSetCamera(VectorHandle* handle, const VectorCamera* camera)
{
    Call& call = logCall("vkSetCamera", {word(handle), word(camera)});
    copyRecord(call, camera);
    RETURN_IF_INJECTED(call, "vkSetCamera");
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkSetViewOrigin(VectorHandle* handle, const VectorViewOrigin* origin)
{
    Call& call = logCall("vkSetViewOrigin", {word(handle), word(origin)});
    copyRecord(call, origin);
    RETURN_IF_INJECTED(call, "vkSetViewOrigin");
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkFitSize(VectorHandle* handle, int32_t mode, int32_t* width, int32_t* height)
{
    Call& call = logCall("vkFitSize", {word(handle), word(mode)});
    // The width and height pointers are not among the args. Their values are copied before being
    // replaced below, so the records keep what the caller passed in.
    copyRecord(call, width);
    copyRecord(call, height);
    RETURN_IF_INJECTED(call, "vkFitSize");
    // Without a size from setFitSize, both values stay as received.
    if (const auto& size = state().fitSize) {
        *width = size->first;
        *height = size->second;
    }
    return call.result = VK_SUCCESS;
}

extern "C" int32_t vkPaint(DeviceContext context, VectorHandle* handle, int32_t flags)
{
    Call& call = logCall("vkPaint", {word(context), word(handle), word(flags)});
    copyRecord(call, handle);
    RETURN_IF_INJECTED(call, "vkPaint");
    return call.result = VK_SUCCESS;
}

// The kernel's optional warning operation: records[0] = the kind, Call::text = the words.
extern "C" int32_t vkxAddWarning(VectorHandle* handle, const char* kind, int32_t count,
                                 int32_t offset, const char* words)
{
    Call& call = logCall("vkxAddWarning", {word(handle), word(kind), word(count), word(offset), word(words)});
    // The record holds the characters without the terminating zero, so "ab" gives two bytes; a
    // null kind gives no record.
    if (kind != nullptr)
        call.records.emplace_back(kind, kind + std::strlen(kind));
    if (words != nullptr) {
        call.text = words;
        call.hasText = true;
    }
    RETURN_IF_INJECTED(call, "vkxAddWarning");
    return call.result = VK_SUCCESS;
}
