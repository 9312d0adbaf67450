// The vector kernel's drawing: what a VectorHandle refers to. Layers, objects and what they
// point to, the view state and the background, with a read-only way to walk them for painting,
// export and the host extensions.
//
// Geometry is kept in design units, y up. Everything an object points to is copied into the
// drawing's own storage when it is added (storage.h): an object is a small fixed record,
// its points are kept in the most compact form that gives them back exactly (point_forms.h),
// its pen, brush and font are kept once for all the objects that share them. The extents are
// kept up to date as objects are added and turned, so that reading them costs no pass.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/vector_kernel.h"
#include "toolkit/vector/drawing/bounds.h"
#include "toolkit/vector/drawing/point_forms.h"
#include "toolkit/vector/drawing/storage.h"
#include "toolkit/vkx/object_kinds.h"

// Marks what the painter reads of a drawing. Where the painter is a library of its own
// (toolkit/painter_library), the toolkit's library exports these few for it; hosts read
// drawings through the vkx calls only.
#if defined(_WIN32)
#define VK_PAINTER_READS
#else
#define VK_PAINTER_READS __attribute__((visibility("default")))
#endif

namespace vk {

struct Layer {
    std::string name;
    bool visible = true;
    uint32_t objectCount = 0;
};

// One object, as the drawing gives it back (a copy: changing it changes nothing). Which fields
// mean something depends on `kind`:
//   line      points: start, end
//   polyline  points: the vertices; polygon the same, plus `brush` and `closed`
//   ellipse   points: the centre; radii: primary (along x before rotation), secondary
//   arc       points: the centre; radii: radius, radius; angles: start, sweep (degrees,
//             counter-clockwise from +x before rotation)
//   text      points: the origin; text, font, alignment, height, width, brush
// Positions are stored already turned by vkRotateObject. `rotation` is the
// sum of every rotation vkRotateObject applied; its third angle (about z, counter-clockwise)
// is the angle by which an ellipse's axes, an arc's start and a text's baseline are turned
// about their centre or origin when painted. Lines, polylines and polygons need no angle:
// their points carry all of it.
struct Object {
    ObjectKind kind = ObjectKind::line;
    uint32_t layer = 0;           // index into Drawing::layers()
    uint32_t index = 0;           // its place in the drawing, from 0
    uint32_t pointCount = 0;
    uint32_t textLength = 0;      // text: characters, before the NUL that follows them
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
    // Shows or hides a layer's objects in every picture; false for an index that is no layer's.
    bool showLayer(uint32_t index, bool shown);

    // Objects, added through the kernel's validation (objects.cpp). References are index + 1.
    // `addObject` takes a filled object (its kind, layer, pen and the fields of its kind), the
    // data it points to and the survey of its points; a text's characters end at `text`'s size.
    // Throws std::bad_alloc, leaving the drawing's objects as they were.
    uint32_t addObject(const Object& object, std::span<const VectorPoint> points,
                       const PointSurvey& survey, std::string_view text = {},
                       const LOGFONTA* font = nullptr);
    // Starts bringing into the cache what adding `object` will look up (its pen's and brush's
    // places in their tables); called as soon as the object is known, before its points are
    // read.
    void prefetchStyles(const Object& object) const;
    std::optional<uint32_t> indexOfRef(uint32_t ref) const;
    // Sets the object's rotation to `rotation` (the sum of every turn so far) and turns its points about `centre` by the angle
    // whose cosine and sine are given; throws std::bad_alloc, leaving the object as it was.
    void turnObject(uint32_t index, const VectorRotation& rotation, const VectorPoint& centre,
                    double cosine, double sine);

    // Read-only walk. An object's points come back as VectorPoints: those kept in a compact
    // form are written into `scratch`, the span then pointing into it.
    const std::vector<Layer>& layers() const { return layers_; }
    uint32_t objectCount() const { return static_cast<uint32_t>(objects_.size()); }
    VK_PAINTER_READS Object object(uint32_t index) const;
    VectorRotation rotationOf(uint32_t index) const;  // as object(index).rotation
    VK_PAINTER_READS std::span<const VectorPoint> pointsOf(const Object& object,
                                          std::vector<VectorPoint>& scratch) const;
    VectorPoint pointOf(const Object& object, uint32_t point) const;
    VK_PAINTER_READS std::string_view textOf(const Object& object) const;  // of a text: data() is NUL-terminated
    VK_PAINTER_READS const LOGFONTA& fontOf(const Object& object) const;
    // Objects of each kind, by VK_OBJECT_* value.
    uint32_t countOf(ObjectKind kind) const;

    // Every object in order, each an Object as object() gives it.
    class Objects;
    Objects objects() const;

    // The union of the objects' bounds; empty for a drawing without objects. After an object
    // other than the last was turned, the first read makes the pass (reading a drawing from
    // several threads at once is safe once it has been read).
    VK_PAINTER_READS std::optional<Bounds> extents() const;

    ViewState& view() { return view_; }
    const ViewState& view() const { return view_; }

    // A colour (0x00BBGGRR) painted over the whole viewport before any object; empty: none.
    std::optional<uint32_t> background;
    // A host's colour rule (vkxSetColourRule): true paints colours too close to a light
    // background black (painting/page_colours.h); false, the default, paints them as stored.
    bool coloursForPage = false;

    // A host's frame (vkxSetFrame): the part of the design shown in place of the extents, and
    // the pixels kept free inside the viewport's edges. Empty and 0: the whole drawing, edge
    // to edge.
    std::optional<Bounds> window;
    int32_t margin = 0;

    // What the drawing's reader left out (toolkit/vkx/warnings.h), one a kind, in the order
    // first told. `warn` adds a count to its kind's warning, or adds the kind with these
    // offset and words; throws std::bad_alloc, leaving the warnings as they were.
    struct Warning {
        std::string kind;
        int32_t count = 0;
        int32_t offset = -1;
        std::string words;
    };
    const std::vector<Warning>& warnings() const { return warnings_; }
    void warn(std::string_view kind, int32_t count, int32_t offset, std::string_view words);
    // What a picture of the drawing shows: the window, or else the extents.
    std::optional<Bounds> shown() const { return window ? window : extents(); }

    // The most texts that one paint of the drawing left out, too large to paint at its
    // picture's scale (object_painter.h); tellTextsLeftOut (object_walk.h) keeps it.
    uint32_t textsLeftOutMost = 0;

private:
    // What an object keeps besides its record, by kind.
    struct PolygonDetail {
        uint32_t brush;
        int32_t closed;
    };
    struct EllipseDetail {
        uint32_t brush;
        double radii[2];
    };
    struct ArcDetail {
        double radii[2];
        double angles[2];
    };
    struct TextDetail {
        const char* text;  // NUL-terminated
        uint32_t length;
        uint32_t font;
        uint32_t brush;
        int32_t alignment;
        double height;
        double width;
    };

    // An object as stored: 20 bytes in the 32-bit build. What it points to is one block of
    // the arena: the rotation when the object has been turned, the kind's detail (none for
    // lines and polylines), then the points in `form`.
    struct Record {
        ObjectKind kind;
        PointForm form;
        bool turned;         // the block begins with the object's rotation
        uint8_t unused;
        uint32_t layer;
        uint32_t pen;        // into pens_
        uint32_t pointCount;
        std::byte* block;
    };

    // The parts of a record's block.
    static size_t detailBytes(ObjectKind kind);
    static const VectorRotation* rotationIn(const Record& record);
    template <class Detail>
    static const Detail& detailIn(const Record& record);
    static const void* pointsIn(const Record& record);
    // A block for an object of `kind` with `count` points in `form`, its detail and points not
    // yet written; the rotation first when `turned`. Throws std::bad_alloc.
    std::byte* newBlock(ObjectKind kind, bool turned, PointForm form, size_t count);
    static size_t blockBytes(ObjectKind kind, bool turned, PointForm form, size_t count);
    // Gives the record a block of the new layout, in place where its block is the arena's
    // last (that of the object just added, which a conversion turns next), else a new one;
    // its detail is kept, its points are the caller's to write. Throws std::bad_alloc,
    // leaving the record as it was.
    void reblock(Record& record, bool turned, PointForm form, size_t count);

    Object object(const Record& record) const;
    bool turnLeavesInPlace(const Record& record, const VectorRotation& rotation,
                           const VectorPoint& centre, double cosine, double sine);
    Bounds boundsAt(uint32_t index, std::vector<VectorPoint>& scratch) const;
    void extend(const Bounds& bounds);
    void recomputeExtents() const;

    std::vector<Layer> layers_;
    std::vector<Warning> warnings_;
    Arena arena_;
    Sequence<Record> objects_;  // its blocks in arena_
    ValueTable<VectorPen> pens_;
    ValueTable<VectorBrush> brushes_;
    ValueTable<LOGFONTA> fonts_;
    std::array<uint32_t, 16> kindCounts_{};
    std::optional<uint32_t> activeLayer_;
    ViewState view_;
    std::vector<VectorPoint> turning_;  // turnObject's points, its room kept for the next one

    // The union of every object's bounds, and of every one but the last: turning the object
    // just added (as a conversion turns each text) needs no pass. Turning another one marks
    // both stale until they are next read.
    mutable std::optional<Bounds> extents_;
    mutable std::optional<Bounds> extentsBeforeLast_;
    mutable bool extentsStale_ = false;
};

// The objects of a drawing as a range, each an Object by value.
class Drawing::Objects {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Object;
        using difference_type = std::ptrdiff_t;
        iterator(const Drawing* drawing, uint32_t index) : drawing_(drawing), index_(index) {}
        Object operator*() const { return drawing_->object(index_); }
        iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator==(const iterator& other) const { return index_ == other.index_; }

    private:
        const Drawing* drawing_;
        uint32_t index_;
    };

    explicit Objects(const Drawing* drawing) : drawing_(drawing) {}
    iterator begin() const { return {drawing_, 0}; }
    iterator end() const { return {drawing_, drawing_->objectCount()}; }
    size_t size() const { return drawing_->objectCount(); }

private:
    const Drawing* drawing_;
};

inline Drawing::Objects Drawing::objects() const
{
    return Objects(this);
}

// The bounds of one object with these points, as extents() unites them: an ellipse by its
// radii turned by its angle, an arc by arcBounds() of its turned start, a text by the estimate
// of textBox().
Bounds boundsOf(const Object& object, std::span<const VectorPoint> points);
Bounds boundsOf(const Drawing& drawing, const Object& object);

// The bounds of the part of a circular arc that is drawn: its end points and the circle's
// extreme points within its sweep (a sweep beyond a full turn is the whole circle); a sweep
// of 0 gives its start point alone. Angles in degrees, counter-clockwise from +x; an angle
// that is not finite gives the whole circle.
VK_PAINTER_READS Bounds arcBounds(const VectorPoint& centre, double radius, double startAngle, double sweepAngle);

// The four corners (bottom left, bottom right, top right, top left) of a text's box as
// estimated from its height, its character width (the height when the width is 0) times its
// character count, its alignment and its angle, in design units, from its origin.
std::array<VectorPoint, 4> textBox(const Object& text, const VectorPoint& origin);
std::array<VectorPoint, 4> textBox(const Drawing& drawing, const Object& text);

// The drawing behind a handle that vkInitHandle prepared and vkFreeHandle has not freed;
// nullptr for any other handle. Safe on handles never initialised or already freed.
VK_PAINTER_READS Drawing* drawingOf(const VectorHandle* handle);

}  // namespace vk
