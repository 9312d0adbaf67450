// Host extensions: a design's levels as the drawing's layers, and which layers a picture shows.
// The filter never calls these.
//
// A host that asks before the conversion gets each object on a layer of its element's level:
//
//     vkInitHandle(&drawing);
//     vkxSetLayersByLevel(&drawing, 1);    // before fltInfo or fltLoad fills the drawing
//     ... fltInfo with request.drawing = &drawing ...
//     VkxObjectInfo object;
//     vkxGetObject(&drawing, 0, &object);   // object.layerName: "level 7"
//     int level = vk::levelOfLayer(object.layerName).value_or(-1);   // C++; C: sscanf
//
// The layers are named "level N", N the level (0 to 63) in decimal, and added in the order in
// which the design first uses each level, one per level and conversion; a level that no object
// uses gets none. Without the request the conversion puts every object on the one layer "0".
#pragma once

#include <stdint.h>

#include "kernels/kernel_api.h"
#include "kernels/vector_kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1: the conversions that fill this drawing from now on put each object on the layer of its
// element's level (the handle's `layerRule` becomes VK_LAYERS_BY_LEVEL); 0: on the one layer
// "0", as without the call. What is in the drawing already stays where it is. Any other value
// is VK_ERR_BAD_RECORD; a handle without a drawing VK_ERR_BAD_HANDLE.
KERNEL_API int32_t KERNEL_CALL vkxSetLayersByLevel(VectorHandle* handle, int32_t byLevel);

// Shows (1) or hides (0) the layer at `index` (as vkxGetLayer counts them) in every picture of
// the drawing: vkPaint and the SVG and PDF pages paint only the objects of layers shown. Hiding
// a layer moves nothing: the picture keeps the frame of the whole drawing (its extents, or the
// host's window), so that pictures of different layers lie one on another. A layer is shown
// as vkAddLayer's descriptor says until this changes it. VK_ERR_EMPTY_REF for an index that is
// no layer's, VK_ERR_BAD_RECORD for a value other than 0 or 1.
KERNEL_API int32_t KERNEL_CALL vkxShowLayer(VectorHandle* handle, int32_t index, int32_t shown);
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus

#include <optional>
#include <string_view>

namespace vk {

// The level that a layer of the name "level N" holds (0 to 63); empty for any other name.
inline std::optional<int> levelOfLayer(std::string_view name)
{
    constexpr std::string_view prefix = "level ";
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 2 ||
        name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() == 2 && digits[0] == '0')
        return std::nullopt;  // no leading zero: one name for each level
    int level = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        level = level * 10 + (c - '0');
    }
    if (level > 63)
        return std::nullopt;
    return level;
}

}  // namespace vk

#endif
