// A converted drawing read back through the vector kernel's host extensions.
#pragma once

#include <cstdint>
#include <functional>

#include "kernels/vector_kernel.h"
#include "toolkit/vkx/drawing_access.h"
#include "tools/dgnconv/drawing_model.h"

namespace dgnconv {

// One object as the kernel reports it.
DrawingObject toDrawingObject(const VkxObjectInfo& info);

// Hands every object to `visit`, in the order the drawing holds them. Returns VK_SUCCESS or
// the kernel's code.
int32_t forEachObject(const VectorHandle* drawing,
                      const std::function<void(const DrawingObject&)>& visit);

// The objects of each kind and the extents, without copying the objects.
int32_t summarise(const VectorHandle* drawing, KindCounts& counts, Extents& extents);

}  // namespace dgnconv
