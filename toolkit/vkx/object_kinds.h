// An object's kind, for every C++ reader of a drawing (the kernel that keeps objects, the
// painters, the hosts that list them): the VK_OBJECT_* numbers as one enum, and the word for
// each. For C++ hosts: a C host reads VK_OBJECT_* from VkxObjectInfo itself, and sees nothing
// here.
#pragma once

#ifdef __cplusplus

#include <array>
#include <cstdint>
#include <optional>

#include "kernels/vector_objects.h"

namespace vk {

enum class ObjectKind : int32_t {
    line = VK_OBJECT_LINE,
    polyline = VK_OBJECT_POLYLINE,
    polygon = VK_OBJECT_POLYGON,
    ellipse = VK_OBJECT_ELLIPSE,
    arc = VK_OBJECT_ARC,
    text = VK_OBJECT_TEXT,
};

// Every kind, in the order of their numbers.
inline constexpr std::array<ObjectKind, 6> kObjectKinds = {
    ObjectKind::line, ObjectKind::polyline, ObjectKind::polygon,
    ObjectKind::ellipse, ObjectKind::arc, ObjectKind::text};

// The kind that a VK_OBJECT_* number names; empty for any other number.
inline std::optional<ObjectKind> objectKindOf(int32_t type)
{
    for (ObjectKind kind : kObjectKinds)
        if (static_cast<int32_t>(kind) == type)
            return kind;
    return std::nullopt;
}

// "line", "polyline", "polygon", "ellipse", "arc", "text".
inline const char* objectKindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::line: return "line";
    case ObjectKind::polyline: return "polyline";
    case ObjectKind::polygon: return "polygon";
    case ObjectKind::ellipse: return "ellipse";
    case ObjectKind::arc: return "arc";
    case ObjectKind::text: return "text";
    }
    return "object";
}

}  // namespace vk

#endif
