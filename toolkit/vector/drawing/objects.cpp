// Objects: preparing descriptors, validating and copying them into a drawing, and turning them.
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/drawing/turns.h"
#include "toolkit/vkx/text_codes.h"
#include "toolkit/vector/drawing/validation.h"

using vk::Drawing;
using vk::drawingOf;
using vk::Object;
using vk::ObjectKind;
using vk::usable;

namespace {

constexpr int32_t kPenWidestPixels = 1000;

bool usablePen(const VectorPen& pen)
{
    return pen.size == static_cast<int32_t>(sizeof(VectorPen)) && pen.style >= VK_PEN_SOLID &&
           pen.style <= VK_PEN_NULL && pen.width >= 0 && pen.width <= kPenWidestPixels;
}

bool usableBrush(const VectorBrush& brush)
{
    return brush.size == static_cast<int32_t>(sizeof(VectorBrush)) &&
           (brush.style == VK_BRUSH_SOLID || brush.style == VK_BRUSH_HOLLOW);
}

int32_t descriptorSize(int32_t type)
{
    switch (type) {
    case VK_OBJECT_LINE: return sizeof(LineDescriptor);
    case VK_OBJECT_POLYLINE: return sizeof(PolylineDescriptor);
    case VK_OBJECT_POLYGON: return sizeof(PolygonDescriptor);
    case VK_OBJECT_ELLIPSE: return sizeof(EllipseDescriptor);
    case VK_OBJECT_ARC: return sizeof(ArcDescriptor);
    case VK_OBJECT_TEXT: return sizeof(TextDescriptor);
    default: return 0;
    }
}

// A text alignment outside the codes that VK_ALIGN_* can make is kept as unset.
int32_t knownAlignment(int32_t alignment)
{
    return vk::decodeAlignment(alignment) ? alignment : VK_ALIGN_UNSET;
}

// What one descriptor becomes: the object record and the data it points to. Only what the
// descriptor's kind fills is written.
struct Candidate {
    Object object;
    std::span<const VectorPoint> points;
    VectorPoint single[2];
    const char* text = nullptr;
    LOGFONTA font;
};

bool readPointList(Candidate& c, const VectorPoint* points, int32_t count)
{
    if (points == nullptr || count < 1)
        return false;
    c.points = {points, static_cast<size_t>(count)};
    return true;
}

void readSingle(Candidate& c, const VectorPoint& first)
{
    c.single[0] = first;
    c.points = {c.single, 1};
}

// Fills `c` from a descriptor whose size and type have been checked; false for a record
// whose contents cannot be used. The points themselves are checked by their survey.
bool read(Candidate& c, int32_t type, const void* descriptor)
{
    Object& o = c.object;
    o.kind = static_cast<ObjectKind>(type);
    switch (type) {
    case VK_OBJECT_LINE: {
        const auto& d = *static_cast<const LineDescriptor*>(descriptor);
        c.single[0] = d.start;
        c.single[1] = d.end;
        c.points = {c.single, 2};
        o.pen = d.pen;
        return usablePen(d.pen);
    }
    case VK_OBJECT_POLYLINE: {
        const auto& d = *static_cast<const PolylineDescriptor*>(descriptor);
        o.pen = d.pen;
        return usablePen(d.pen) && readPointList(c, d.points, d.pointCount);
    }
    case VK_OBJECT_POLYGON: {
        const auto& d = *static_cast<const PolygonDescriptor*>(descriptor);
        o.pen = d.pen;
        o.brush = d.brush;
        o.closed = d.closed;
        return usablePen(d.pen) && usableBrush(d.brush) &&
               readPointList(c, d.points, d.pointCount);
    }
    case VK_OBJECT_ELLIPSE: {
        const auto& d = *static_cast<const EllipseDescriptor*>(descriptor);
        readSingle(c, d.centre);
        o.pen = d.pen;
        o.brush = d.brush;
        o.radii = {d.primaryRadius, d.secondaryRadius};
        return usablePen(d.pen) && usableBrush(d.brush) && usable(d.primaryRadius) &&
               usable(d.secondaryRadius);
    }
    case VK_OBJECT_ARC: {
        const auto& d = *static_cast<const ArcDescriptor*>(descriptor);
        readSingle(c, d.centre);
        o.pen = d.pen;
        o.radii = {d.radius, d.radius};
        o.angles = {d.startAngle, d.sweepAngle};
        return usablePen(d.pen) && usable(d.radius) && usable(d.startAngle) &&
               usable(d.sweepAngle);
    }
    case VK_OBJECT_TEXT: {
        const auto& d = *static_cast<const TextDescriptor*>(descriptor);
        if (d.text == nullptr)
            return false;
        readSingle(c, d.origin);
        o.pen = d.pen;
        o.brush = d.brush;
        o.alignment = knownAlignment(d.alignment);
        o.height = d.height;
        o.width = d.width;
        c.font = d.font;
        c.font.lfFaceName[LF_FACESIZE - 1] = '\0';  // a full face name would run on
        if (!usablePen(d.pen) || !usableBrush(d.brush) || !usable(d.height) ||
            !usable(d.width) || d.fontRecordSize != static_cast<int32_t>(sizeof(LOGFONTA)))
            return false;
        c.text = d.text;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

extern "C" int32_t vkInitObject(void* descriptor)
{
    if (descriptor == nullptr)
        return VK_ERR_BAD_RECORD;
    auto* header = static_cast<uint8_t*>(descriptor);
    std::memset(header + offsetof(ObjectHeader, stamp), 0,
                sizeof(ObjectHeader) - offsetof(ObjectHeader, stamp));
    uint32_t stamp = VK_OBJECT_STAMP;
    std::memcpy(header + offsetof(ObjectHeader, stamp), &stamp, sizeof stamp);
    return VK_SUCCESS;
}

extern "C" int32_t vkAddObject(VectorHandle* handle, const VectorLayerRef* layer, int32_t type,
                               const void* descriptor, VectorObjectRef* added)
{
    // A failed add leaves the reference empty, so that turning the "new" object afterwards
    // turns nothing.
    if (added != nullptr)
        added->id = 0;
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (descriptor == nullptr)
        return VK_ERR_BAD_RECORD;
    ObjectHeader header;
    std::memcpy(&header, descriptor, sizeof header);
    int32_t size = descriptorSize(type);
    if (size == 0 || header.type != type || header.size != size ||
        header.stamp != VK_OBJECT_STAMP)
        return VK_ERR_BAD_RECORD;

    std::optional<uint32_t> target = layer != nullptr ? drawing->layerOfRef(layer->id)
                                                      : drawing->activeLayer();
    if (!target)
        return layer != nullptr ? VK_ERR_EMPTY_REF : VK_ERR_NO_LAYER;

    Candidate candidate;
    if (!read(candidate, type, descriptor))
        return VK_ERR_BAD_RECORD;
    drawing->prefetchStyles(candidate.object);
    const std::optional<vk::PointSurvey> survey = vk::survey(candidate.points);
    if (!survey)
        return VK_ERR_BAD_RECORD;
    candidate.object.layer = *target;

    uint32_t ref;
    try {
        // A text's characters are counted only once the whole record has passed.
        const std::string_view text = candidate.text != nullptr
                                          ? std::string_view(candidate.text)
                                          : std::string_view();
        ref = drawing->addObject(candidate.object, candidate.points, *survey, text,
                                 type == VK_OBJECT_TEXT ? &candidate.font : nullptr);
    } catch (...) {
        return VK_ERR_NO_MEMORY;
    }
    if (added != nullptr)
        added->id = ref;
    return VK_SUCCESS;
}

// Drawings are seen in plan: the third angle (about z) turns the object in the x-y plane about
// `centre`; all three angles are added to the object's rotation record.
extern "C" int32_t vkRotateObject(VectorHandle* handle, const VectorRotation* rotation,
                                  const VectorObjectRef* object, const VectorPoint* centre,
                                  int32_t flags)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (object == nullptr)
        return VK_ERR_EMPTY_REF;
    const std::optional<uint32_t> index = drawing->indexOfRef(object->id);
    if (!index)
        return VK_ERR_EMPTY_REF;
    if (rotation == nullptr || centre == nullptr || flags != 0 || !usable(*rotation) ||
        !usable(*centre))
        return VK_ERR_BAD_RECORD;

    VectorRotation sum = drawing->rotationOf(*index);
    for (int i = 0; i < 3; ++i)
        sum.angles[i] += rotation->angles[i];
    if (!usable(sum))
        return VK_ERR_BAD_RECORD;

    const auto [c, s] = vk::turnOf(rotation->angles[2] * std::numbers::pi / 180.0);
    try {
        drawing->turnObject(*index, sum, *centre, c, s);
    } catch (...) {
        return VK_ERR_NO_MEMORY;
    }
    return VK_SUCCESS;
}
