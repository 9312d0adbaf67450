// The object descriptors handed to vkAddObject. Each begins with the common header; a
// descriptor is given to vkInitObject before any of its fields is written.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kernels/vector_kernel.h"
#include "platform/c_compatible.h"
#include "platform/platform.h"

// Object types.
#define VK_OBJECT_LINE 2
#define VK_OBJECT_POLYLINE 4
#define VK_OBJECT_POLYGON 6
#define VK_OBJECT_ELLIPSE 7
#define VK_OBJECT_ARC 9
#define VK_OBJECT_TEXT 14

// Text alignment: a horizontal part (left 0, right 1, centre 2) plus a vertical part (top 0,
// bottom 4, centre 8). VK_ALIGN_UNSET is what a text descriptor holds until one is chosen;
// it paints, like any value that is none of the nine codes, at the left end of the baseline
// (left, bottom), where a design's text without a known justification stands.
#define VK_ALIGN_LEFT 0
#define VK_ALIGN_RIGHT 1
#define VK_ALIGN_CENTRE 2
#define VK_ALIGN_TOP 0
#define VK_ALIGN_BOTTOM 4
#define VK_ALIGN_MIDDLE 8
#define VK_ALIGN_UNSET (-1)

// What vkInitObject writes at offset 8; vkAddObject refuses a descriptor without it.
#define VK_OBJECT_STAMP 0x314A424Fu  // "OBJ1" in memory

#pragma pack(push, 4)

typedef struct ObjectHeader {
    int32_t size;       // 0: the descriptor's size in bytes
    int32_t type;       // 4: VK_OBJECT_*
    uint32_t stamp;     // 8: VK_OBJECT_STAMP, set by vkInitObject
    uint8_t common[20]; // 12: zeroed by vkInitObject
} ObjectHeader;
DGN_STATIC_ASSERT(sizeof(ObjectHeader) == 32);

typedef struct LineDescriptor {
    ObjectHeader header;
    VectorPoint start;  // 32
    VectorPoint end;    // 60
    VectorPen pen;      // 88
} LineDescriptor;
DGN_STATIC_ASSERT(offsetof(LineDescriptor, start) == 32);
DGN_STATIC_ASSERT(offsetof(LineDescriptor, end) == 60);
DGN_STATIC_ASSERT(offsetof(LineDescriptor, pen) == 88);
DGN_STATIC_ASSERT(sizeof(LineDescriptor) == 108);

typedef struct PolylineDescriptor {
    ObjectHeader header;
    VectorPoint* points; // 32
    int32_t pointCount;  // 36
    VectorPen pen;       // 40
} PolylineDescriptor;
DGN_STATIC_ASSERT(offsetof(PolylineDescriptor, points) == 32);
DGN_STATIC_ASSERT(offsetof(PolylineDescriptor, pointCount) == 36);
DGN_STATIC_ASSERT(offsetof(PolylineDescriptor, pen) == 40);
DGN_STATIC_ASSERT(sizeof(PolylineDescriptor) == 60);

typedef struct PolygonDescriptor {
    ObjectHeader header;
    VectorPoint* points; // 32
    int32_t pointCount;  // 36
    VectorPen pen;       // 40
    VectorBrush brush;   // 60
    int32_t closed;      // 76: 1, the outline is closed
} PolygonDescriptor;
DGN_STATIC_ASSERT(offsetof(PolygonDescriptor, points) == 32);
DGN_STATIC_ASSERT(offsetof(PolygonDescriptor, pointCount) == 36);
DGN_STATIC_ASSERT(offsetof(PolygonDescriptor, pen) == 40);
DGN_STATIC_ASSERT(offsetof(PolygonDescriptor, brush) == 60);
DGN_STATIC_ASSERT(offsetof(PolygonDescriptor, closed) == 76);
DGN_STATIC_ASSERT(sizeof(PolygonDescriptor) == 80);

typedef struct EllipseDescriptor {
    ObjectHeader header;
    VectorPoint centre;     // 32
    VectorPen pen;          // 60
    VectorBrush brush;      // 80
    double primaryRadius;   // 96: along x
    double secondaryRadius; // 104: along y
} EllipseDescriptor;
DGN_STATIC_ASSERT(offsetof(EllipseDescriptor, centre) == 32);
DGN_STATIC_ASSERT(offsetof(EllipseDescriptor, pen) == 60);
DGN_STATIC_ASSERT(offsetof(EllipseDescriptor, brush) == 80);
DGN_STATIC_ASSERT(offsetof(EllipseDescriptor, primaryRadius) == 96);
DGN_STATIC_ASSERT(offsetof(EllipseDescriptor, secondaryRadius) == 104);
DGN_STATIC_ASSERT(sizeof(EllipseDescriptor) == 112);

typedef struct ArcDescriptor {
    ObjectHeader header;
    VectorPoint centre; // 32
    VectorPen pen;      // 60
    double radius;      // 80
    double startAngle;  // 88: degrees, counter-clockwise from +x
    double sweepAngle;  // 96: degrees
} ArcDescriptor;
DGN_STATIC_ASSERT(offsetof(ArcDescriptor, centre) == 32);
DGN_STATIC_ASSERT(offsetof(ArcDescriptor, pen) == 60);
DGN_STATIC_ASSERT(offsetof(ArcDescriptor, radius) == 80);
DGN_STATIC_ASSERT(offsetof(ArcDescriptor, startAngle) == 88);
DGN_STATIC_ASSERT(offsetof(ArcDescriptor, sweepAngle) == 96);
DGN_STATIC_ASSERT(sizeof(ArcDescriptor) == 104);

typedef struct TextDescriptor {
    ObjectHeader header;
    VectorPoint origin;                // 32
    const char* text;                  // 60: NUL-terminated
#ifdef __cplusplus
    int32_t alignment = VK_ALIGN_UNSET; // 64: VK_ALIGN_*
#else
    int32_t alignment;                 // 64: VK_ALIGN_*; VK_ALIGN_UNSET until one is chosen
#endif
    double height;                     // 68: design units
    double width;                      // 76: design units
    VectorPen pen;                     // 84
    VectorBrush brush;                 // 104
    int32_t fontRecordSize;            // 120: sizeof(LOGFONTA)
    LOGFONTA font;                     // 124
} TextDescriptor;
DGN_STATIC_ASSERT(offsetof(TextDescriptor, origin) == 32);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, text) == 60);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, alignment) == 64);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, height) == 68);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, width) == 76);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, pen) == 84);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, brush) == 104);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, fontRecordSize) == 120);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, font) == 124);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, font) + offsetof(LOGFONTA, lfCharSet) == 147);
DGN_STATIC_ASSERT(offsetof(TextDescriptor, font) + offsetof(LOGFONTA, lfFaceName) == 152);
DGN_STATIC_ASSERT(sizeof(TextDescriptor) == 184);

#pragma pack(pop)
