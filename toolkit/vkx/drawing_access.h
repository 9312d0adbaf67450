// Host extensions of the vector kernel: reading a drawing back (its layers, its objects with
// every field, its extents) and giving it a background. The filter never calls these; hosts
// build listings, information and exports on them. Results are VK_SUCCESS or a VK_ERR_* code.
//
// Pointers handed out (an object's points, its text, its font face) stay valid until the
// drawing next changes (an object added or turned, a handle freed or prepared again); an
// object's points, which the drawing may keep in a compact form, only until the same thread
// next calls vkxGetObject.
#pragma once

#include <stdint.h>

#include "kernels/vector_kernel.h"

#pragma pack(push, 4)

typedef struct VkxDrawingInfo {
    int32_t layerCount;
    int32_t objectCount;
    int32_t activeLayer;     // index of the active layer, -1 when none is active
    int32_t hasBackground;   // 1 when vkxSetBackground gave the drawing a colour
    uint32_t background;     // 0x00BBGGRR, 0 without background
    int32_t empty;           // 1 for a drawing without objects: the extents are all 0
    double minX;             // extents in design units: the union of the objects' bounds
    double minY;
    double maxX;
    double maxY;
    // The view state as the vk* setters left it; each part 0 at its default.
    VectorRotation rotation;
    int32_t hasTranslation;
    VectorPoint translation;
    int32_t hasCamera;
    VectorCamera camera;
    VectorViewOrigin viewOrigin;
    int32_t objectsOfKind[16];  // objects of each kind, indexed by VK_OBJECT_* value
} VkxDrawingInfo;

typedef struct VkxLayerInfo {
    char name[41];           // NUL-terminated
    int32_t visible;
    int32_t objectCount;
} VkxLayerInfo;

// One object. Fields a kind does not use are 0 (alignment: VK_ALIGN_UNSET).
typedef struct VkxObjectInfo {
    int32_t kind;                // VK_OBJECT_*
    int32_t layer;               // index of its layer
    char layerName[41];
    const VectorPoint* points;   // line: start, end; polyline, polygon: vertices (`reserved` 0);
    int32_t pointCount;          // ellipse, arc: the centre; text: the origin
    VectorPoint centre;          // ellipse, arc: the centre; text: the origin
    double radii[2];             // ellipse: primary, secondary; arc: radius, radius
    double angles[2];            // arc: start, sweep (degrees, counter-clockwise)
    const char* text;            // text: NUL-terminated
    int32_t textLength;
    int32_t alignment;           // text: VK_ALIGN_*, VK_ALIGN_UNSET when none was set
    double height;               // text: design units
    double width;                // text: design units
    const char* fontFace;        // text: the face named in its font record
    VectorRotation rotation;     // the sum of the rotations vkRotateObject applied
    VectorPen pen;
    int32_t hasBrush;            // polygon, ellipse, text
    VectorBrush brush;
    int32_t closed;              // polygon: as given
    double boundsMinX;           // the object's own bounds, as the extents unite them
    double boundsMinY;
    double boundsMaxX;
    double boundsMaxY;
} VkxObjectInfo;

#pragma pack(pop)

#ifdef __cplusplus
extern "C" {
#endif

KERNEL_API int32_t KERNEL_CALL vkxGetDrawingInfo(const VectorHandle* handle,
                                                 VkxDrawingInfo* info);
// Indices run from 0 to the count less one; any other index is VK_ERR_EMPTY_REF.
KERNEL_API int32_t KERNEL_CALL vkxGetLayer(const VectorHandle* handle, int32_t index,
                                           VkxLayerInfo* info);
KERNEL_API int32_t KERNEL_CALL vkxGetObject(const VectorHandle* handle, int32_t index,
                                            VkxObjectInfo* info);
// A colour 0x00BBGGRR painted over the whole viewport before any object; null removes it.
// VKX_NO_BACKGROUND paints nothing under the objects, not even the black a page starts from:
// an SVG or PDF page stays transparent, a bitmap keeps what it held. Any other colour with a
// non-zero top byte is VK_ERR_BAD_RECORD.
#define VKX_NO_BACKGROUND 0xFF000000u
KERNEL_API int32_t KERNEL_CALL vkxSetBackground(VectorHandle* handle, const uint32_t* colour);

// How pictures colour the objects. VKX_COLOURS_AS_STORED, the default: in the colours the
// drawing holds. VKX_COLOURS_FOR_PAGE: on a light background, as paper is, every colour too
// close to it to be seen is painted black (pens and brushes alike, in bitmaps, SVG and PDF),
// as a drawing in white is drawn on paper; a black background, none or VKX_NO_BACKGROUND
// paint as stored all the same. A page is light when its relative luminance is above 0.179
// (black stands out on it more than white); a colour is too close when its CIELAB distance
// (CIE 1976) to the page is below 15: white and near-white on white, while yellow, cyan and
// green keep their colours. The drawing keeps its colours; vkxGetObject gives them as stored.
// Any other rule is VK_ERR_BAD_RECORD.
#define VKX_COLOURS_AS_STORED 0
#define VKX_COLOURS_FOR_PAGE 1
KERNEL_API int32_t KERNEL_CALL vkxSetColourRule(VectorHandle* handle, int32_t rule);

// How painting and export frame the drawing. `window` (minX, minY, maxX, maxY in design units)
// takes the place of the extents: that part of the design is fitted into the viewport and
// nothing outside it is painted; null shows the extents. `margin` pixels inside each edge of
// the viewport stay background (when the viewport leaves room for them). Null and 0, the
// defaults, paint as before. A window that is not finite or has no width or no height, or a
// margin below 0, is VK_ERR_BAD_RECORD.
KERNEL_API int32_t KERNEL_CALL vkxSetFrame(VectorHandle* handle, const double* window,
                                           int32_t margin);
#ifdef __cplusplus
}
#endif
