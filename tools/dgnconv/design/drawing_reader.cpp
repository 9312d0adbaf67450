/*
 * Copies what the vector kernel holds of a drawing into dgnconv's own structures, and switches
 * layers on or off by level. Work on a drawing starts from vkxGetDrawingInfo, whose counts bound
 * the loops that follow, and stops at the first kernel error, handed back through kernelFailure.
 * Objects go through toDrawingObject one at a time; the summaries use the kernel's totals per kind
 * and per layer instead.
 */
#include "tools/dgnconv/design/drawing_reader.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "kernels/vector_objects.h"
#include "toolkit/vkx/levels.h"

namespace dgnconv {

namespace {

Point3 point(const VectorPoint& p)
{
    return {p.x, p.y, p.z};
}

}  // namespace

DrawingObject toDrawingObject(const VkxObjectInfo& info)
{
    DrawingObject object;
    // forEachObject drops unknown kinds before it calls here, so the fallback to line only matters
    // to callers that pass an info directly.
    object.kind = vk::objectKindOf(info.kind).value_or(ObjectKind::line);
    object.layer = info.layerName;
    object.level = vk::levelOfLayer(object.layer);
    object.pen = {info.pen.style, info.pen.width, info.pen.colour};
    if (info.hasBrush)
        object.brush = Brush{info.brush.style, info.brush.colour};
    switch (object.kind) {
    case ObjectKind::line:
    case ObjectKind::polyline:
    case ObjectKind::polygon:
        for (int32_t i = 0; i < info.pointCount && info.points != nullptr; ++i)
            object.points.push_back(point(info.points[i]));
        break;
    case ObjectKind::ellipse:
        object.centre = point(info.centre);
        object.radii = {info.radii[0], info.radii[1]};
        break;
    case ObjectKind::arc:
        object.centre = point(info.centre);
        object.radius = info.radii[0];
        object.start = info.angles[0];
        object.sweep = info.angles[1];
        break;
    case ObjectKind::text:
        object.origin = point(info.centre);
        // The length decides where the text ends, so NULs inside it are kept; a negative length
        // gives an empty text.
        if (info.text != nullptr)
            object.text.assign(info.text, static_cast<std::size_t>(std::max(0, info.textLength)));
        object.height = info.height;
        object.width = info.width;
        if (info.alignment != VK_ALIGN_UNSET)
            object.alignment = info.alignment;
        if (info.fontFace != nullptr)
            object.face = info.fontFace;
        break;
    }
    // Objects turn in their own plane: about z.
    object.angle = info.rotation.angles[2];
    return object;
}

std::optional<Failure> forEachObject(const VectorHandle* drawing,
                                     const std::function<void(int32_t index, const DrawingObject&)>& visit)
{
    VkxDrawingInfo about{};
    int32_t code = vkxGetDrawingInfo(drawing, &about);
    for (int32_t i = 0; code == VK_SUCCESS && i < about.objectCount; ++i) {
        VkxObjectInfo info{};
        code = vkxGetObject(drawing, i, &info);
        // An object of an unknown kind is passed over without an error but still uses up its
        // index, so the indexes visited can have gaps.
        if (code == VK_SUCCESS && vk::objectKindOf(info.kind))
            visit(i, toDrawingObject(info));
    }
    return kernelFailure(code);
}

std::optional<Failure> forEachObject(const VectorHandle* drawing,
                                     const std::function<void(const DrawingObject&)>& visit)
{
    // The lambda's two parameters select the indexed overload; with one, this would call itself.
    return forEachObject(drawing, [&](int32_t, const DrawingObject& object) { visit(object); });
}

std::optional<Failure> summarise(const VectorHandle* drawing, KindCounts& counts, Extents& extents)
{
    counts = {};
    VkxDrawingInfo about{};
    // On failure the counts are already zeroed, while the extents keep what the caller had in
    // them.
    if (auto failure = kernelFailure(vkxGetDrawingInfo(drawing, &about)))
        return failure;
    extents = about.empty ? Extents{} : Extents{false, about.minX, about.minY, about.maxX, about.maxY};
    for (ObjectKind kind : vk::kObjectKinds)
        counts[static_cast<std::size_t>(kind)] = about.objectsOfKind[static_cast<int32_t>(kind)];
    return std::nullopt;
}

std::optional<Failure> levelsOf(const VectorHandle* drawing, std::optional<LevelCounts>& levels)
{
    levels.reset();
    VkxDrawingInfo about{};
    if (auto failure = kernelFailure(vkxGetDrawingInfo(drawing, &about)))
        return failure;
    std::array<std::size_t, 64> counts{};
    for (int32_t i = 0; i < about.layerCount; ++i) {
        VkxLayerInfo layer{};
        if (auto failure = kernelFailure(vkxGetLayer(drawing, i, &layer)))
            return failure;
        // Skipped before its name is looked at, so an empty layer that is no level's does not
        // spoil the result.
        if (layer.objectCount == 0)
            continue;
        const std::optional<int> level = vk::levelOfLayer(layer.name);
        // Success without an answer: `levels` was reset above and stays unset.
        if (!level)
            return std::nullopt;
        // Layers that name the same level add up; the level must lie in 0 to 63 to index the
        // array.
        counts[static_cast<std::size_t>(*level)] += static_cast<std::size_t>(layer.objectCount);
    }
    levels.emplace();
    for (int level = 0; level < 64; ++level)
        if (counts[static_cast<std::size_t>(level)] > 0)
            levels->push_back({level, counts[static_cast<std::size_t>(level)]});
    return std::nullopt;
}

std::optional<Failure> showLevels(VectorHandle* drawing, uint64_t shown)
{
    VkxDrawingInfo about{};
    if (auto failure = kernelFailure(vkxGetDrawingInfo(drawing, &about)))
        return failure;
    for (int32_t i = 0; i < about.layerCount; ++i) {
        VkxLayerInfo layer{};
        if (auto failure = kernelFailure(vkxGetLayer(drawing, i, &layer)))
            return failure;
        // Bit n of `shown` stands for level n: with shown = 10 (binary 1010), level 3 gives 1 and
        // is shown, level 2 gives 0 and is hidden. A failure part way leaves the earlier layers
        // already switched.
        if (const std::optional<int> level = vk::levelOfLayer(layer.name))
            if (auto failure = kernelFailure(vkxShowLayer(drawing, i, static_cast<int32_t>((shown >> *level) & 1))))
                return failure;
    }
    return std::nullopt;
}

}  // namespace dgnconv
