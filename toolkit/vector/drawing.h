// The vector kernel's drawing: what a VectorHandle refers to. Layers, objects, the pools that
// hold their points and strings, the view state and the background, with a read-only way to
// walk them for painting, export and the host extensions.
//
// Geometry is kept in design units, y up. Everything an object points to is copied into the
// drawing's own pools when it is added, so an object is a small fixed record with offsets
// into them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/vector_kernel.h"

namespace vk {

enum class ObjectKind : int32_t {
    Line = VK_OBJECT_LINE,
    Polyline = VK_OBJECT_POLYLINE,
    Polygon = VK_OBJECT_POLYGON,
    Ellipse = VK_OBJECT_ELLIPSE,
    Arc = VK_OBJECT_ARC,
    Text = VK_OBJECT_TEXT,
};

struct Layer {
    std::string name;
    bool visible = true;
};

// A span of a pool: `offset` entries in, `count` long.
struct PoolRange {
    uint32_t offset = 0;
    uint32_t count = 0;
};

// One object. Which fields mean something depends on `kind`:
//   line      points: start, end
//   polyline  points: the vertices; polygon the same, plus `brush` and `closed`
//   ellipse   points: the centre; radii: primary (along x before rotation), secondary
//   arc       points: the centre; radii: radius, radius; angles: start, sweep (degrees,
//             counter-clockwise from +x before rotation)
//   text      points: the origin; text, font, alignment, height, width, brush
// Positions in the point pool are stored already turned by vkRotateObject. `rotation` is the
// sum of every rotation vkRotateObject applied; its third angle (about z, counter-clockwise)
// is the angle by which an ellipse's axes, an arc's start and a text's baseline are turned
// about their centre or origin when painted. Lines, polylines and polygons need no angle:
// their points carry all of it.
struct Object {
    ObjectKind kind = ObjectKind::Line;
    uint32_t layer = 0;           // index into Drawing::layers()
    PoolRange points;             // into the point pool
    PoolRange text;               // into the string pool; a NUL follows (text only)
    uint32_t font = 0;            // index into the font pool (text only)
    VectorPen pen{};
    VectorBrush brush{};          // polygon, ellipse, text; size 0 for the others
    std::array<double, 2> radii{};
    std::array<double, 2> angles{};
    VectorRotation rotation{};
    int32_t alignment = VK_ALIGN_UNSET;  // text: VK_ALIGN_* or VK_ALIGN_UNSET
    double height = 0.0;          // text: design units
    double width = 0.0;           // text: design units, a character's width
    int32_t closed = 0;           // polygon: the descriptor's value
};

// An axis-aligned box in design units.
struct Bounds {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;

    void include(double x, double y);
    void include(const Bounds& other);
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};

// What the painter needs besides the objects. Each part is empty (or zero) at its default,
// which is what a conversion leaves before painting. How painting applies each part is told
// in view_transform.h; in short:
//   translation  design units added to every position
//   rotation     the drawing's rotation as vkSetRotation set it (vkGetRotation reads it back,
//                and the filter adds it to each text's own angle); painting turns the view by it
//   camera       empty: the whole drawing (its extents) centred in the viewport, zoom 1;
//                otherwise the design point (centreX, centreY) at the viewport's centre, the
//                whole-drawing scale multiplied by zoom
//   viewOrigin   pixels added to every painted position (x right, y down)
struct ViewState {
    std::optional<VectorPoint> translation;
    VectorRotation rotation{};
    std::optional<VectorCamera> camera;
    VectorViewOrigin viewOrigin{};
};

class Drawing {
public:
    // Starts a conversion: no layer is active until one is set. Layers and objects stay.
    void begin();

    // Layers: references are index + 1, so 0 stays the empty reference.
    uint32_t addLayer(std::string name, bool visible);
    bool setActiveLayer(uint32_t ref);
    std::optional<uint32_t> activeLayer() const { return activeLayer_; }
    std::optional<uint32_t> layerOfRef(uint32_t ref) const;

    // Objects, added through the kernel's validation (vector_objects.cpp). References are
    // index + 1. `addObject` takes a filled object and the data its ranges will point to.
    uint32_t addObject(Object object, std::span<const VectorPoint> points,
                       std::string_view text = {}, const LOGFONTA* font = nullptr);
    Object* objectOfRef(uint32_t ref);
    std::span<VectorPoint> pointsOf(const Object& object);

    // Read-only walk.
    const std::vector<Layer>& layers() const { return layers_; }
    const std::vector<Object>& objects() const { return objects_; }
    std::span<const VectorPoint> pointsOf(const Object& object) const;
    std::string_view textOf(const Object& object) const;  // of a text: data() is NUL-terminated
    const LOGFONTA& fontOf(const Object& object) const;

    // The union of the objects' bounds; empty for a drawing without objects.
    std::optional<Bounds> extents() const;

    ViewState& view() { return view_; }
    const ViewState& view() const { return view_; }

    // A colour (0x00BBGGRR) painted over the whole viewport before any object; empty: none.
    std::optional<uint32_t> background;

    // A host's frame (vkxSetFrame): the part of the design shown in place of the extents, and
    // the pixels kept free inside the viewport's edges. Empty and 0: the whole drawing, edge
    // to edge.
    std::optional<Bounds> window;
    int32_t margin = 0;

private:
    std::vector<Layer> layers_;
    std::vector<Object> objects_;
    std::vector<VectorPoint> points_;
    std::string strings_;
    std::vector<LOGFONTA> fonts_;
    std::optional<uint32_t> activeLayer_;
    ViewState view_;
};

// The bounds of one object, as extents() unites them: an ellipse by its radii turned by its
// angle, an arc by arcBounds() of its turned start, a text by the estimate of textBox().
Bounds boundsOf(const Drawing& drawing, const Object& object);

// The bounds of the part of a circular arc that is drawn: its end points and the circle's
// extreme points within its sweep (a sweep beyond a full turn is the whole circle); a sweep
// of 0 gives its start point alone. Angles in degrees, counter-clockwise from +x; an angle
// that is not finite gives the whole circle.
Bounds arcBounds(const VectorPoint& centre, double radius, double startAngle, double sweepAngle);

// The four corners (bottom left, bottom right, top right, top left) of a text's box as
// estimated from its height, its character width (the height when the width is 0) times its
// character count, its alignment and its angle, in design units.
std::array<VectorPoint, 4> textBox(const Drawing& drawing, const Object& text);

// The drawing behind a handle that vkInitHandle prepared and vkFreeHandle has not freed;
// nullptr for any other handle. Safe on handles never initialised or already freed.
Drawing* drawingOf(const VectorHandle* handle);

}  // namespace vk
