// A drawing owned by a test, and descriptors built as a translator builds them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernels/vector_kernel.h"
#include "toolkit/vkx/drawing_access.h"

namespace vectortest {

// Owns one kernel drawing handle for the length of a test: the constructor initialises it, the
// destructor frees it, and copying is deleted because two copies would free the same handle. The
// free functions below build descriptors by value, which a test passes by address to add(), then
// reads the result back through info() and object(). Kernel failures are recorded with EXPECT,
// since ASSERT cannot be used in constructors or in functions that return a value, so a test runs
// on after one.
class TestDrawing {
public:
    TestDrawing() { EXPECT_EQ(vkInitHandle(&handle_), VK_SUCCESS); }
    ~TestDrawing() { EXPECT_EQ(vkFreeHandle(&handle_), VK_SUCCESS); }
    TestDrawing(const TestDrawing&) = delete;
    TestDrawing& operator=(const TestDrawing&) = delete;

    VectorHandle* get() { return &handle_; }

    VectorLayerRef addLayer(const char* name, int32_t visible = 1)
    {
        LayerDescriptor layer;
        std::memset(&layer, 0, sizeof layer);
        layer.size = sizeof layer;
        // Copies at most one byte less than the field holds; the last byte stays zero from the
        // memset, so an overlong name is cut but still terminated.
        std::strncpy(layer.name, name, sizeof layer.name - 1);
        layer.visible = visible;
        VectorLayerRef ref{};
        EXPECT_EQ(vkAddLayer(&handle_, &layer, &ref, 0), VK_SUCCESS);
        return ref;
    }

    // A layer named "0", made active, as a conversion makes it.
    VectorLayerRef addActiveLayer(const char* name = "0")
    {
        VectorLayerRef ref = addLayer(name);
        EXPECT_EQ(vkSetActiveLayer(&handle_, &ref), VK_SUCCESS);
        return ref;
    }

    // Hands the kernel's status back unchecked, unlike the other methods, so the caller must test
    // it and can also expect a refusal.
    int32_t add(int32_t type, const void* descriptor, VectorObjectRef* added = nullptr)
    {
        return vkAddObject(&handle_, nullptr, type, descriptor, added);
    }

    VkxDrawingInfo info()
    {
        VkxDrawingInfo info{};
        EXPECT_EQ(vkxGetDrawingInfo(&handle_, &info), VK_SUCCESS);
        return info;
    }

    VkxObjectInfo object(int32_t index)
    {
        VkxObjectInfo info{};
        EXPECT_EQ(vkxGetObject(&handle_, index, &info), VK_SUCCESS);
        return info;
    }

private:
    VectorHandle handle_;
};

inline VectorPoint point(double x, double y, double z = 0.0)
{
    return VectorPoint{x, y, z, 0};
}

inline VectorPen pen(int32_t style = VK_PEN_SOLID, int32_t width = 0, uint32_t colour = 0xFF0000)
{
    return VectorPen{sizeof(VectorPen), style, width, 1, colour};
}

inline VectorBrush solid(uint32_t colour)
{
    return VectorBrush{sizeof(VectorBrush), VK_BRUSH_SOLID, colour, 0};
}

inline VectorBrush hollow()
{
    return VectorBrush{sizeof(VectorBrush), VK_BRUSH_HOLLOW, 0, 0};
}

// A descriptor prepared with vkInitObject, then given its size and type.
template <typename Descriptor>
Descriptor prepared(int32_t type)
{
    Descriptor d{};
    vkInitObject(&d);
    // Set after vkInitObject, so these two values stand whatever that call leaves in the header.
    d.header.size = sizeof d;
    d.header.type = type;
    return d;
}

inline LineDescriptor line(VectorPoint start, VectorPoint end, VectorPen p = pen())
{
    auto d = prepared<LineDescriptor>(VK_OBJECT_LINE);
    d.start = start;
    d.end = end;
    d.pen = p;
    return d;
}

// The descriptor keeps the caller's pointer, not a copy: the array must hold at least `count`
// points and outlive the descriptor's use.
inline PolylineDescriptor polyline(VectorPoint* points, int32_t count, VectorPen p = pen())
{
    auto d = prepared<PolylineDescriptor>(VK_OBJECT_POLYLINE);
    d.points = points;
    d.pointCount = count;
    d.pen = p;
    return d;
}

// Borrows `points` as polyline() does. By default the fill differs from the outline: in 0x00BBGGRR
// order 0xFF is red, while pen() gives 0xFF0000, blue.
inline PolygonDescriptor polygon(VectorPoint* points, int32_t count, VectorBrush b = solid(0xFF))
{
    auto d = prepared<PolygonDescriptor>(VK_OBJECT_POLYGON);
    d.points = points;
    d.pointCount = count;
    d.pen = pen();
    d.brush = b;
    d.closed = 1;
    return d;
}

inline EllipseDescriptor ellipse(VectorPoint centre, double primary, double secondary)
{
    auto d = prepared<EllipseDescriptor>(VK_OBJECT_ELLIPSE);
    d.centre = centre;
    d.pen = pen();
    d.brush = hollow();
    d.primaryRadius = primary;
    d.secondaryRadius = secondary;
    return d;
}

inline ArcDescriptor arc(VectorPoint centre, double radius, double start, double sweep)
{
    auto d = prepared<ArcDescriptor>(VK_OBJECT_ARC);
    d.centre = centre;
    d.pen = pen();
    d.radius = radius;
    d.startAngle = start;
    d.sweepAngle = sweep;
    return d;
}

// `characters` is borrowed too, so a string built at run time must outlive the descriptor.
inline TextDescriptor text(VectorPoint origin, const char* characters, double height = 10.0,
                           double width = 5.0)
{
    auto d = prepared<TextDescriptor>(VK_OBJECT_TEXT);
    d.origin = origin;
    d.text = characters;
    d.height = height;
    d.width = width;
    d.pen = pen();
    d.brush = solid(0xFF0000);
    d.fontRecordSize = sizeof(LOGFONTA);
    d.font.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(d.font.lfFaceName, "Arial");
    return d;
}

}  // namespace vectortest
