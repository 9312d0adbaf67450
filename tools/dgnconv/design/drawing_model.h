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
    std::optional<int> level;           // the design's level, when its layer is a level's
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
    std::string face;                   // text: the face its font record names
    // Degrees turned about z by vkRotateObject: a text's baseline, an ellipse's axes, an arc's
    // start (which the painter adds to `start`).
    double angle = 0;
};

// The bounding box of a drawing in design units; empty for a drawing without objects.
struct Extents {
    bool empty = true;
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
};

// The levels a drawing's objects are on, each with its objects, in the order of the levels;
// a level without objects is not among them.
struct LevelCount {
    int level = 0;
    std::size_t objects = 0;
};
using LevelCounts = std::vector<LevelCount>;

// How many objects of each kind a drawing holds, indexed by the kind's VK_OBJECT_* number as
// VkxDrawingInfo::objectsOfKind is.
using KindCounts = std::array<std::size_t, 16>;

}  // namespace dgnconv
