// Inside the imaging kernel: how a device context is made, the one part of device contexts
// that differs between systems. cairo_drawing_context.cpp makes a cairo context on the
// storage's surface (cairo_device_context.h), win32/gdi_drawing_context.cpp a GDI memory DC
// with the DIB section selected into it (win32/gdi_device_context.h). Which contexts are live
// is device_contexts.cpp's.
#pragma once

#include <memory>

#include "kernels/imaging_kernel.h"
#include "toolkit/imaging/bitmap_storage.h"

namespace imaging {

// A context drawing into `storage`, the storage of `bitmap`, that keeps it alive on its own, so
// that it stays safe to draw with even if the bitmap is freed first; null when none can be had.
IkDeviceContext* openDrawingContext(const std::shared_ptr<BitmapStorage>& storage,
                                    BitmapHandle* bitmap);

// Lets what the context drew reach the pixels, and releases it.
void closeDrawingContext(IkDeviceContext* context);

}  // namespace imaging
