// The vector kernel: drawings, layers, objects, view state and painting.
// Operations take 32-bit integers and pointers; a result of 1 is success.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/c_compatible.h"

#include "kernels/imaging_kernel.h"
#include "kernels/kernel_api.h"
#include "platform/platform.h"

#define VK_SUCCESS 1
#define VK_ERR_NO_MEMORY (-1)
#define VK_ERR_BAD_HANDLE (-200)  // a handle that vkInitHandle did not prepare
#define VK_ERR_BAD_RECORD (-201)  // a record whose size, type or contents are not usable
#define VK_ERR_EMPTY_REF (-202)   // an empty or unknown layer or object reference
#define VK_ERR_NO_LAYER (-203)    // an object added while no layer is active
#define VK_ERR_PAINT (-204)       // the painter's graphics library failed: no whole picture

// Records holding doubles are packed to 4 bytes so that every compiler lays them out alike.
#pragma pack(push, 1)

struct VectorElementSink;

// The 765-byte drawing record, allocated by its user. The kernel keeps its own drawing object
// behind `drawing`; `viewport` and `paintFlag` belong to the user. `layerRule`,
// `elementSinkTag` and `elementSink` are the host's requests to whoever fills the drawing: the
// filter reads them when a conversion starts, so that a host can ask for a layer per level
// (vkxSetLayersByLevel, toolkit/vkx/levels.h, writes it) and hear which design element each
// object comes from (VectorElementFacts below) without the filter making any kernel call it
// does not make anyway.
typedef struct VectorHandle {
    uint32_t magic;       // 0: set by vkInitHandle
    void* drawing;        // 4: the kernel's drawing object
    uint8_t gap8[8];
    RECT viewport;        // 16: the pixel rectangle that painting fills
    uint8_t gap32[285];
    int32_t paintFlag;    // 317: 1 paints anti-aliased, 0 without anti-aliasing
    uint32_t layerRule;   // 321: VK_LAYERS_BY_LEVEL, or anything else (0 after vkInitHandle)
    uint32_t elementSinkTag;               // 325: VK_ELEMENT_SINK_TAG, or anything else
    struct VectorElementSink* elementSink; // 329: read only under the tag
    uint8_t gap333[432];
} VectorHandle;
DGN_STATIC_ASSERT(offsetof(VectorHandle, drawing) == 4);
DGN_STATIC_ASSERT(offsetof(VectorHandle, viewport) == 16);
DGN_STATIC_ASSERT(offsetof(VectorHandle, paintFlag) == 317);
DGN_STATIC_ASSERT(offsetof(VectorHandle, layerRule) == 321);
DGN_STATIC_ASSERT(offsetof(VectorHandle, elementSinkTag) == 325);
DGN_STATIC_ASSERT(offsetof(VectorHandle, elementSink) == 329);
DGN_STATIC_ASSERT(sizeof(VectorHandle) == 765);

// `layerRule` of a drawing whose objects go to a layer of their element's level, each named
// "level N" (N the level, 0 to 63, in decimal). The value spells the bytes "LEVL" so that a
// record whose bytes mean something else to another kernel is not taken for the request; any
// other value keeps the one layer "0" that every object of a conversion goes to.
#define VK_LAYERS_BY_LEVEL 0x4C56454Cu

// `elementSinkTag` of a drawing whose host listens to the elements: the bytes "ELEM", so that
// a record whose bytes mean something else to another kernel is not taken for the request (its
// pointer is then never followed). vkInitHandle clears both fields.
#define VK_ELEMENT_SINK_TAG 0x4D454C45u

// Which design element an object comes from: what the drawing does not keep of it (its level
// is its layer's, when the host asks for layers by level). For an object a shared-cell
// placement draws: the part's own type and symbology, and the name of the cell the design
// places (the outermost, when placements nest).
typedef struct VectorElementFacts {
    int32_t size;          // 0: 40
    int32_t elementType;   // 4: the element's type (3 line, 4 line string, 17 text, ...)
    int32_t colour;        // 8: its colour index, 0 to 255
    int32_t weight;        // 12: its line weight, 0 to 31
    int32_t lineStyle;     // 16: its line style, 0 to 7
    char cell[17];         // 20: NUL-terminated; "" for an element drawn where it is stored
    uint8_t reserved[3];   // 37: 0
} VectorElementFacts;
DGN_STATIC_ASSERT(offsetof(VectorElementFacts, cell) == 20);
DGN_STATIC_ASSERT(sizeof(VectorElementFacts) == 40);

// Called by the filter right after each object it adds (vkAddObject succeeded), in the order
// of the objects, on the thread of the conversion, with the sink's `context`.
typedef void (KERNEL_CALL* VectorElementNote)(void* context, const VectorElementFacts* facts);

typedef struct VectorElementSink {
    VectorElementNote note;
    void* context;
} VectorElementSink;

// The descriptor of a layer, 57 bytes.
typedef struct LayerDescriptor {
    int32_t size;         // 0: 57
    char name[41];        // 4: NUL-terminated
    int32_t visible;      // 45: 1 for a layer whose objects are painted
    uint8_t reserved[8];  // 49: 0
} LayerDescriptor;
DGN_STATIC_ASSERT(offsetof(LayerDescriptor, name) == 4);
DGN_STATIC_ASSERT(offsetof(LayerDescriptor, visible) == 45);
DGN_STATIC_ASSERT(offsetof(LayerDescriptor, reserved) == 49);
DGN_STATIC_ASSERT(sizeof(LayerDescriptor) == 57);

#pragma pack(pop)
#pragma pack(push, 4)

typedef struct VectorPoint {
    double x;
    double y;
    double z;
    int32_t reserved;
} VectorPoint;
DGN_STATIC_ASSERT(offsetof(VectorPoint, y) == 8);
DGN_STATIC_ASSERT(offsetof(VectorPoint, z) == 16);
DGN_STATIC_ASSERT(offsetof(VectorPoint, reserved) == 24);
DGN_STATIC_ASSERT(sizeof(VectorPoint) == 28);

// Pen styles (the Windows pen styles).
#define VK_PEN_SOLID 0
#define VK_PEN_DASH 1
#define VK_PEN_DOT 2
#define VK_PEN_DASHDOT 3
#define VK_PEN_DASHDOTDOT 4
#define VK_PEN_NULL 5

typedef struct VectorPen {
    int32_t size;    // 0: 20
    int32_t style;   // 4: VK_PEN_*
    int32_t width;   // 8: pixels; 0 is a one-pixel line
    int32_t flags;   // 12: 1
    uint32_t colour; // 16: 0x00BBGGRR
} VectorPen;
DGN_STATIC_ASSERT(offsetof(VectorPen, style) == 4);
DGN_STATIC_ASSERT(offsetof(VectorPen, width) == 8);
DGN_STATIC_ASSERT(offsetof(VectorPen, flags) == 12);
DGN_STATIC_ASSERT(offsetof(VectorPen, colour) == 16);
DGN_STATIC_ASSERT(sizeof(VectorPen) == 20);

// Brush styles (the Windows brush styles).
#define VK_BRUSH_SOLID 0
#define VK_BRUSH_HOLLOW 1

typedef struct VectorBrush {
    int32_t size;     // 0: 16
    int32_t style;    // 4: VK_BRUSH_*
    uint32_t colour;  // 8: 0x00BBGGRR for a solid brush, else 0
    int32_t hatch;    // 12: 0
} VectorBrush;
DGN_STATIC_ASSERT(offsetof(VectorBrush, style) == 4);
DGN_STATIC_ASSERT(offsetof(VectorBrush, colour) == 8);
DGN_STATIC_ASSERT(offsetof(VectorBrush, hatch) == 12);
DGN_STATIC_ASSERT(sizeof(VectorBrush) == 16);

// The drawing's rotation: three angles in degrees, about x, y and z.
typedef struct VectorRotation {
    double angles[3];
} VectorRotation;
DGN_STATIC_ASSERT(sizeof(VectorRotation) == 24);

// The view that painting uses; a null camera is the default: the whole drawing, unzoomed.
typedef struct VectorCamera {
    int32_t size;   // 0: sizeof(VectorCamera)
    double zoom;    // 4: 1 shows the whole drawing; 2 shows half of it, twice as large
    double centreX; // 12: design point at the centre of the view
    double centreY; // 20
} VectorCamera;
DGN_STATIC_ASSERT(offsetof(VectorCamera, zoom) == 4);
DGN_STATIC_ASSERT(sizeof(VectorCamera) == 28);

// A pixel offset of the view.
typedef struct VectorViewOrigin {
    int32_t x;
    int32_t y;
} VectorViewOrigin;
DGN_STATIC_ASSERT(sizeof(VectorViewOrigin) == 8);

// A reference to a layer or to an object of a drawing; 0 is empty.
typedef struct VectorLayerRef {
    uint32_t id;
} VectorLayerRef;
typedef struct VectorObjectRef {
    uint32_t id;
} VectorObjectRef;

#pragma pack(pop)

#ifdef __cplusplus
extern "C" {
#endif

// Every operation refuses a handle that vkInitHandle did not prepare, or that vkFreeHandle has
// freed, with VK_ERR_BAD_HANDLE, without following anything inside it; a record it cannot use
// (wrong size or type, a null pointer where data are needed, a NaN or a value beyond 1e100)
// with VK_ERR_BAD_RECORD, storing nothing. Handles are independent: several threads may each
// use their own at the same time.

// Handles. vkInitHandle clears all 765 bytes and gives the handle a new, empty drawing
// (releasing the one it held if it was live). vkBeginDrawing starts a conversion into the
// drawing: what earlier conversions added stays, and no layer is active until one is set, so
// each conversion adds its objects to a layer of its own.
KERNEL_API int32_t KERNEL_CALL vkInitHandle(VectorHandle* handle);
KERNEL_API int32_t KERNEL_CALL vkFreeHandle(VectorHandle* handle);
KERNEL_API int32_t KERNEL_CALL vkBeginDrawing(VectorHandle* handle);

// Layers. `flags` is 0. Names need not be unique; `visible` is kept with the layer for
// painting and listing. A reference that names no layer of the drawing is VK_ERR_EMPTY_REF.
KERNEL_API int32_t KERNEL_CALL vkAddLayer(VectorHandle* handle, const LayerDescriptor* layer,
                                          VectorLayerRef* added, int32_t flags);
KERNEL_API int32_t KERNEL_CALL vkSetActiveLayer(VectorHandle* handle, const VectorLayerRef* layer);

// Objects. vkInitObject sets the common header of a descriptor (bytes 8 to 31: the stamp
// VK_OBJECT_STAMP and zeros) and nothing else; vkAddObject refuses a descriptor without it.
// vkAddObject copies the descriptor and everything it points to into the drawing; `type` must
// equal the descriptor's own, and its size that of the type's descriptor. A null layer is the
// active layer (VK_ERR_NO_LAYER when none is); `added`, when not null, receives the new
// object's reference, or the empty reference when the object was not added. A text alignment
// that no VK_ALIGN_* sum makes is kept as VK_ALIGN_UNSET.
KERNEL_API int32_t KERNEL_CALL vkInitObject(void* descriptor);
KERNEL_API int32_t KERNEL_CALL vkAddObject(VectorHandle* handle, const VectorLayerRef* layer,
                                           int32_t type, const void* descriptor,
                                           VectorObjectRef* added);

// Rotation. The drawing's rotation is three angles in degrees, about x, y and z; null sets it
// back to 0. vkRotateObject turns one object by `rotation` about `centre`, in plan: its points
// (a line's ends, the vertices, an ellipse's or arc's centre, a text's origin) turn about
// `centre` by the third angle, counter-clockwise, and all three angles are added to the
// object's own rotation, whose third angle also turns an ellipse's axes, an arc's start and a
// text's baseline. An empty or unknown object reference is VK_ERR_EMPTY_REF; `flags` is 0.
KERNEL_API int32_t KERNEL_CALL vkGetRotation(VectorHandle* handle, VectorRotation* rotation);
KERNEL_API int32_t KERNEL_CALL vkSetRotation(VectorHandle* handle, const VectorRotation* rotation);
KERNEL_API int32_t KERNEL_CALL vkRotateObject(VectorHandle* handle, const VectorRotation* rotation,
                                              const VectorObjectRef* object,
                                              const VectorPoint* centre, int32_t flags);

// View state, kept for painting; a null argument puts that part back to its default (no
// translation, no camera: the whole drawing at zoom 1, view origin 0, 0). A camera needs its
// size and a zoom above 0.
KERNEL_API int32_t KERNEL_CALL vkSetTranslation(VectorHandle* handle, const VectorPoint* offset,
                                                const VectorPoint* reserved);
KERNEL_API int32_t KERNEL_CALL vkSetCamera(VectorHandle* handle, const VectorCamera* camera);
KERNEL_API int32_t KERNEL_CALL vkSetViewOrigin(VectorHandle* handle,
                                               const VectorViewOrigin* origin);

// Sizing and painting. vkFitSize reads and may replace the width and height: every mode fits
// the drawing's extents inside the given width and height, keeping their aspect ratio (the
// limiting side stays, the other shrinks, to 1 at least); a drawing without objects, or whose
// extents are a single point, leaves both as they are. Sizes below 1 are VK_ERR_BAD_RECORD.
// A host's frame (vkxSetFrame) is fitted as it is painted: its window in place of the
// extents, inside the size less its margins, which then come around it.
KERNEL_API int32_t KERNEL_CALL vkFitSize(VectorHandle* handle, int32_t mode, int32_t* width,
                                         int32_t* height);
// vkPaint paints the drawing's background colour (if it has one) over `viewport`, then every object
// of the visible layers in the order added, clipped to `viewport`: the extents fill it,
// centred, aspect kept, y up, and the view state then applies, each part in one line:
//   translation  design units added to every point: the picture pans, the fit stays;
//   rotation     the drawing turned about its extents' centre (about x, then y, then z), seen
//                from above, and the turned extents fitted;
//   camera       its centre shown at the viewport's centre, at `zoom` times the fitted scale;
//   view origin  pixels added to every position, right and down.
// `paintFlag` exactly 1 paints anti-aliased; `flags` is 1. Results: VK_SUCCESS,
// VK_ERR_BAD_HANDLE, VK_ERR_BAD_RECORD for a device context that cannot draw, or
// VK_ERR_NO_MEMORY or VK_ERR_PAINT when painting failed part way (the picture is not whole).
KERNEL_API int32_t KERNEL_CALL vkPaint(DeviceContext context, VectorHandle* handle,
                                       int32_t flags);
#ifdef __cplusplus
}
#endif

#include "kernels/vector_objects.h"
