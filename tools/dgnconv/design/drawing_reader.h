// A converted drawing read back through the vector kernel's host extensions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "kernels/vector_kernel.h"
#include "toolkit/vkx/drawing_access.h"
#include "tools/dgnconv/design/drawing_model.h"
#include "tools/dgnconv/base/failure.h"

namespace dgnconv {

// One object as the kernel reports it.
DrawingObject toDrawingObject(const VkxObjectInfo& info);

// Hands every object to `visit`, in the order the drawing holds them. Nothing when every
// object was read, else the kernel's failure.
std::optional<Failure> forEachObject(const VectorHandle* drawing,
                                     const std::function<void(const DrawingObject&)>& visit);

// The same, with each object's index in the drawing.
std::optional<Failure> forEachObject(const VectorHandle* drawing,
                                     const std::function<void(int32_t index, const DrawingObject&)>& visit);

// The objects of each kind and the extents, without copying the objects.
std::optional<Failure> summarise(const VectorHandle* drawing, KindCounts& counts, Extents& extents);

// The levels in use with their objects, from the drawing's layers ("level N", as a conversion
// asked for layers by level makes them; vkxSetLayersByLevel). Empty `levels` when the drawing
// has no objects; nothing in it at all (std::nullopt) when some object's layer is no level's.
std::optional<Failure> levelsOf(const VectorHandle* drawing, std::optional<LevelCounts>& levels);

// Shows in pictures only the layers of the levels in `shown` (vkxShowLayer); the others are
// hidden. A layer that is no level's is left as it is.
std::optional<Failure> showLevels(VectorHandle* drawing, uint64_t shown);

}  // namespace dgnconv
