// A drawing's objects as dgnconv reports them: every field the vector kernel keeps, in design
// units, read from a host drawing after a conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/vkx/object_kinds.h"

namespace dgnconv {

using vk::ObjectKind;

struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct Pen {
    int32_t style = 0;    // VK_PEN_*
    int32_t width = 0;    // pixels
    uint32_t colour = 0;  // 0x00BBGGRR
};

struct Brush {
    int32_t style = 0;    // VK_BRUSH_*
    uint32_t colour = 0;  // 0x00BBGGRR
};

struct DrawingObject {
    ObjectKind kind = ObjectKind::line;
    std::string layer;
    Pen pen;
    std::optional<Brush> brush;         // polygon, ellipse, text
    std::vector<Point3> points;         // line (start, end), polyline, polygon
    Point3 centre;                      // ellipse, arc
    std::array<double, 2> radii{};      // ellipse: primary (along x), secondary
    double radius = 0;                  // arc
    double start = 0;                   // arc: degrees, counter-clockwise from +x
    double sweep = 0;                   // arc: degrees
    Point3 origin;                      // text
    std::string text;                   // text
    double height = 0;                  // text: design units
    double width = 0;                   // text: design units
    std::optional<int32_t> alignment;   // text: VK_ALIGN_*, none when never set
    double angle = 0;                   // text: degrees turned by vkRotateObject
};

// The bounding box of a drawing in design units; empty for a drawing without objects.
struct Extents {
    bool empty = true;
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
};

// How many objects of each kind a drawing holds, indexed by the kind's VK_OBJECT_* number as
// VkxDrawingInfo::objectsOfKind is.
using KindCounts = std::array<std::size_t, 16>;

}  // namespace dgnconv
