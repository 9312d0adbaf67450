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

// The objects of each kind and the extents, without copying the objects.
std::optional<Failure> summarise(const VectorHandle* drawing, KindCounts& counts, Extents& extents);

}  // namespace dgnconv
