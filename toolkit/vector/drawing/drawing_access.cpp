// Host extensions: a drawing read back as plain records, and its background.
#include "toolkit/vkx/drawing_access.h"

#include <cmath>

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/vector/drawing/drawing.h"

using vk::Drawing;
using vk::Object;
using vk::ObjectKind;

namespace {

// Fills the 41-byte field with at most 40 characters, so a 50-character name keeps its first 40.
// Clearing the field first supplies the terminator and leaves no stale bytes behind a shorter
// name.
void copyName(char (&target)[41], const std::string& name)
{
    std::memset(target, 0, sizeof target);
    std::memcpy(target, name.data(), std::min(name.size(), sizeof target - 1));
}

bool validIndex(int32_t index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}

}  // namespace

// Every failure returns before the record is touched, so the caller's old contents survive an
// error.
extern "C" int32_t vkxGetDrawingInfo(const VectorHandle* handle, VkxDrawingInfo* info)
{
    const Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (info == nullptr)
        return VK_ERR_BAD_RECORD;
    *info = VkxDrawingInfo{};
    info->layerCount = static_cast<int32_t>(drawing->layers().size());
    info->objectCount = static_cast<int32_t>(drawing->objectCount());
    auto active = drawing->activeLayer();
    // -1 stands for no active layer, because 0 is the index of the first one.
    info->activeLayer = active ? static_cast<int32_t>(*active) : -1;
    // The flag tells a background of 0 from none at all, since both give 0 in the value field.
    info->hasBackground = drawing->background.has_value();
    info->background = drawing->background.value_or(0);
    auto extents = drawing->extents();
    // Without extents the four limits keep their reset values, so a host must look at this flag
    // before using them.
    info->empty = !extents.has_value();
    if (extents) {
        info->minX = extents->minX;
        info->minY = extents->minY;
        info->maxX = extents->maxX;
        info->maxY = extents->maxY;
    }
    const vk::ViewState& view = drawing->view();
    info->rotation = view.rotation;
    info->hasTranslation = view.translation.has_value();
    info->translation = view.translation.value_or(VectorPoint{});
    info->hasCamera = view.camera.has_value();
    info->camera = view.camera.value_or(VectorCamera{});
    info->viewOrigin = view.viewOrigin;
    // Kinds carry the same numbers as the VK_OBJECT_* types, so a host can index these counts by
    // type.
    for (ObjectKind kind : vk::kObjectKinds)
        info->objectsOfKind[static_cast<int32_t>(kind)] =
            static_cast<int32_t>(drawing->countOf(kind));
    return VK_SUCCESS;
}

extern "C" int32_t vkxGetLayer(const VectorHandle* handle, int32_t index, VkxLayerInfo* info)
{
    const Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (info == nullptr)
        return VK_ERR_BAD_RECORD;
    // The index is a position in the layer list, not a layer reference; with 3 layers, 0 to 2
    // pass.
    if (!validIndex(index, drawing->layers().size()))
        return VK_ERR_EMPTY_REF;
    const vk::Layer& layer = drawing->layers()[index];
    *info = VkxLayerInfo{};
    copyName(info->name, layer.name);
    info->visible = layer.visible;
    info->objectCount = static_cast<int32_t>(layer.objectCount);
    return VK_SUCCESS;
}

// Reads one object by position. The record borrows its points, text and face name instead of
// copying them; the points may lie in the thread's buffer, which a later call on the same thread
// can overwrite, so copy them first if they must last.
extern "C" int32_t vkxGetObject(const VectorHandle* handle, int32_t index, VkxObjectInfo* info)
{
    const Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (info == nullptr)
        return VK_ERR_BAD_RECORD;
    if (!validIndex(index, drawing->objectCount()))
        return VK_ERR_EMPTY_REF;
    const Object o = drawing->object(static_cast<uint32_t>(index));
    // Points kept in a compact form are handed out from a buffer of the calling thread's.
    thread_local std::vector<VectorPoint> expanded;
    auto points = drawing->pointsOf(o, expanded);

    *info = VkxObjectInfo{};
    info->kind = static_cast<int32_t>(o.kind);
    info->layer = static_cast<int32_t>(o.layer);
    copyName(info->layerName, drawing->layers()[o.layer].name);
    info->points = points.data();
    info->pointCount = static_cast<int32_t>(points.size());
    info->alignment = VK_ALIGN_UNSET;
    info->rotation = o.rotation;
    info->pen = o.pen;
    // Adding an object writes only the fields of its kind, so each case copies just those and the
    // others keep their reset values.
    switch (o.kind) {
    case ObjectKind::line:
    case ObjectKind::polyline:
        break;
    case ObjectKind::polygon:
        info->closed = o.closed;
        info->hasBrush = 1;
        break;
    case ObjectKind::ellipse:
    case ObjectKind::arc:
        // Ellipses, arcs and texts are stored with a single point, their centre or origin.
        info->centre = points[0];
        info->radii[0] = o.radii[0];
        info->radii[1] = o.radii[1];
        info->hasBrush = o.kind == ObjectKind::ellipse;
        if (o.kind == ObjectKind::arc) {
            // The start angle excludes the object's rotation, which the bounds add: a start of 30
            // with a rotation of 90 is measured from 120.
            info->angles[0] = o.angles[0];
            info->angles[1] = o.angles[1];
        }
        break;
    case ObjectKind::text: {
        std::string_view text = drawing->textOf(o);
        const LOGFONTA& font = drawing->fontOf(o);
        info->centre = points[0];
        info->text = text.data();
        // The length goes with the pointer because a string view promises no terminator.
        info->textLength = static_cast<int32_t>(text.size());
        info->alignment = o.alignment;
        info->height = o.height;
        info->width = o.width;
        info->fontFace = font.lfFaceName;
        info->hasBrush = 1;
        break;
    }
    }
    // Lines, polylines and arcs never had a brush filled in, so theirs must not be read.
    if (info->hasBrush)
        info->brush = o.brush;
    // Reuses the points fetched above. A text's box is an estimate: height 10, width 0 and 4
    // characters give 40 by 10 before turning.
    vk::Bounds bounds = vk::boundsOf(o, points);
    info->boundsMinX = bounds.minX;
    info->boundsMinY = bounds.minY;
    info->boundsMaxX = bounds.maxX;
    info->boundsMaxY = bounds.maxY;
    return VK_SUCCESS;
}

extern "C" int32_t vkxSetBackground(VectorHandle* handle, const uint32_t* colour)
{
    Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    // The top byte must be zero, except in VKX_NO_BACKGROUND, which is stored like a colour and
    // reads back with hasBackground set. A null pointer instead removes the setting.
    if (colour != nullptr && (*colour & 0xFF000000u) != 0 && *colour != VKX_NO_BACKGROUND)
        return VK_ERR_BAD_RECORD;
    if (colour != nullptr)
        drawing->background = *colour;
    else
        drawing->background.reset();
    return VK_SUCCESS;
}

extern "C" int32_t vkxSetColourRule(VectorHandle* handle, int32_t rule)
{
    Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (rule != VKX_COLOURS_AS_STORED && rule != VKX_COLOURS_FOR_PAGE)
        return VK_ERR_BAD_RECORD;
    drawing->coloursForPage = rule == VKX_COLOURS_FOR_PAGE;
    return VK_SUCCESS;
}

// Checks everything before storing anything, so a refused call leaves both the window and the
// margin as they were.
extern "C" int32_t vkxSetFrame(VectorHandle* handle, const double* window, int32_t margin)
{
    Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (margin < 0)
        return VK_ERR_BAD_RECORD;
    if (window != nullptr) {
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(window[i]))
                return VK_ERR_BAD_RECORD;
        // The order is min x, min y, max x, max y, and both sides need a positive length: 0, 0,
        // 10, 0 is refused for having no height.
        if (!(window[2] > window[0]) || !(window[3] > window[1]))
            return VK_ERR_BAD_RECORD;
        drawing->window = vk::Bounds{window[0], window[1], window[2], window[3]};
    } else {
        drawing->window.reset();
    }
    // The margin is replaced even when a null window has just cleared the old one.
    drawing->margin = margin;
    return VK_SUCCESS;
}
