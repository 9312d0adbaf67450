// The painter library's record (painter_library.h): its bitmaps and device contexts over cairo,
// and its paint and export calls.
#include "toolkit/imaging/drawing_context.h"
#include "toolkit/painter_library/painter_library.h"
#include "toolkit/vkx/export.h"
#include "toolkit/vkx/paint_options.h"

extern "C" __attribute__((visibility("default"))) const PainterLibrary* dgnPainterLibrary()
{
    static const PainterLibrary painter = {
        sizeof(PainterLibrary), imaging::allocateStorage, imaging::openDrawingContext,
        imaging::closeDrawingContext, vkPaint, vkxExportSvg, vkxExportPdf, vkxSetPaintThreads,
        vkxWriteSvg, vkxWritePdf,
    };
    return &painter;
}
