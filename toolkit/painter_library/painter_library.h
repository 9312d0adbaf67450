// The painter (the object walk, the cairo back end, glyph runs, SVG and PDF export, and the
// cairo bitmaps and device contexts they draw into) is a library of its own, libdgnpainter,
// beside the toolkit's, loaded by the first call that needs it: a host that only reads
// designs (dgnconv info and dump) maps none of cairo, pixman, FreeType or fontconfig.
//
// This record is all the two libraries exchange. The toolkit's calls that paint (vkPaint,
// vkxExportSvg, vkxExportPdf, vkxWriteSvg, vkxWritePdf, vkxSetPaintThreads, and inside the imaging kernel a bitmap's
// storage and a device context) load the painter and go through it; the painter reads the
// drawing through the few functions drawing.h marks for it.
#pragma once

#include <cstdint>
#include <memory>

#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "toolkit/imaging/bitmap_storage.h"
#include "toolkit/vkx/export.h"

struct PainterLibrary {
    uint32_t size;  // sizeof(PainterLibrary) as the painter was built: a mismatch is refused
    std::shared_ptr<imaging::BitmapStorage> (*allocateStorage)(int32_t width, int32_t height);
    IkDeviceContext* (*openDrawingContext)(const std::shared_ptr<imaging::BitmapStorage>& storage,
                                           BitmapHandle* bitmap);
    void (*closeDrawingContext)(IkDeviceContext* context);
    int32_t (*paint)(DeviceContext context, VectorHandle* handle, int32_t flags);
    int32_t (*exportSvg)(VectorHandle* handle, const char* path, int32_t width, int32_t height);
    int32_t (*exportPdf)(VectorHandle* handle, const char* path, int32_t width, int32_t height);
    int32_t (*setPaintThreads)(int32_t threads);
    int32_t (*writeSvg)(VectorHandle* handle, VkxWrite write, void* closure, int32_t width,
                        int32_t height);
    int32_t (*writePdf)(VectorHandle* handle, VkxWrite write, void* closure, int32_t width,
                        int32_t height);
};

// The painter library's one exported name.
extern "C" const PainterLibrary* dgnPainterLibrary();

// The painter, loaded on the first call from the library beside the toolkit's; null when it
// cannot be (the reason is written to standard error, once).
const PainterLibrary* painterLibrary();
