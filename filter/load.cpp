// fltLoad: delivers a design as a vector drawing or as rows of a raster image. A drawing that
// fltInfo left in the host's file state is used as it is; otherwise the file is opened by
// name, converted once and closed. A raster image is painted in one pass into one working
// bitmap and handed to the host a row at a time through one row buffer.
#include <cstring>

#include "filter/conversion.h"
#include "interface/exports.h"
#include "filter/info_cache.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"

#define FLT_BITS_PER_PIXEL 24
#define FLT_BITMAP_FLAGS 1
#define FLT_PAINT_FLAGS 1
#define FLT_BLACK 0x00000000u

// The drawing of one load, and whether the filter allocated it (and so releases it).
struct LoadDrawing {
    VectorHandle* drawing;
    int32_t owned;
};

static void dgnReleaseLoadDrawing(const LoadDrawing* load)
{
    if (load->owned != 0)
        dgnReleaseDrawing(load->drawing);
}

static InfoCache* dgnCacheOf(const LoadRequest* request)
{
    if (request->fileState == nullptr)
        return nullptr;
    return static_cast<InfoCache*>(request->fileState->privateData);
}

// Hands the working bitmap to the host's callback, last bitmap row first (the top line of the
// picture), until the callback asks for no more. Returns the last callback result.
static int32_t deliverRows(uint32_t context, BitmapHandle* hostBitmap, BitmapHandle* bitmap,
                           RowCallback callback, uint32_t userData)
{
    auto* row = static_cast<uint8_t*>(ikAlloc(static_cast<uint32_t>(bitmap->bytesPerLine)));
    if (row == nullptr)
        return FLT_ERR_NO_MEMORY;
    ikAccessBitmap(bitmap);

    const int32_t height = bitmap->height;
    int32_t result = FLT_SUCCESS;
    for (int32_t i = 0; i < height; ++i) {
        ikGetBitmapRow(bitmap, row, height - 1 - i, bitmap->bytesPerLine);
        uint32_t rowFlags = FLT_ROW_FLAGS;
        if (i == 0)
            rowFlags += FLT_ROW_FIRST;
        if (i == height - 1)
            rowFlags += FLT_ROW_LAST;
        result = callback(context, hostBitmap, row, rowFlags, i, 1, userData);
        if (result != FLT_SUCCESS)
            break;
    }

    ikReleaseBitmap(bitmap);
    ikFree(row);
    return result;
}

// Paints the drawing into a working bitmap of the request's size and delivers its rows. Every
// path releases the working bitmap, the state and the drawing of the load.
static int32_t dgnPaintAndDeliver(LoadRequest* request, const LoadDrawing* load,
                                  ConversionState* state)
{
    const int32_t width = request->width;
    const int32_t height = request->height;
    VectorHandle* drawing = load->drawing;

    auto* bitmap = static_cast<BitmapHandle*>(ikAlloc(sizeof(BitmapHandle)));
    if (bitmap == nullptr) {
        dgnReleaseLoadDrawing(load);
        dgnStateFree(state);
        return FLT_ERR_NO_MEMORY;
    }
    ikInitBitmap(bitmap, width, height, FLT_BITS_PER_PIXEL);
    bitmap->complete = request->bitmap->complete;
    int32_t result = ikAllocBitmap(bitmap, FLT_BITMAP_FLAGS);
    if (result != FLT_SUCCESS) {
        dgnReleaseLoadDrawing(load);
        dgnStateFree(state);
        ikFree(bitmap);
        return result;
    }
    DeviceContext context = ikCreateDC(bitmap);
    if (context == nullptr) {
        dgnReleaseLoadDrawing(load);
        dgnStateFree(state);
        ikFreeBitmap(bitmap);
        ikFree(bitmap);
        return FLT_ERR_NO_MEMORY;
    }
    ikFillBitmap(bitmap, FLT_BLACK);

    // The default view of the whole drawing over the whole bitmap. These settings stay in
    // the drawing, a cached one included.
    vkSetCamera(drawing, nullptr);
    RECT viewport;
    SetRect(&viewport, 0, 0, width, height);
    drawing->viewport = viewport;  // a packed field: assigned, never pointed to
    const VectorViewOrigin origin = {0, 0};
    vkSetViewOrigin(drawing, &origin);
    if (request->paintFlag == 1)
        drawing->paintFlag = 1;
    vkPaint(context, drawing, FLT_PAINT_FLAGS);
    ikDeleteDC(context);
    dgnStateFree(state);

    BitmapHandle* hostBitmap = request->bitmap;
    hostBitmap->xResolution = request->xResolution;
    hostBitmap->yResolution = request->yResolution;
    hostBitmap->complete = 1;
    result = deliverRows(request->callbackContext, hostBitmap, bitmap, request->rowCallback,
                         request->userData);

    ikFreeBitmap(bitmap);
    ikFree(bitmap);
    dgnReleaseLoadDrawing(load);
    return result;
}

extern "C" int32_t fltLoad(LoadRequest* request)
{
    InfoCache* cache = dgnCacheOf(request);
    if (request->mode == FLT_MODE_VECTOR && cache != nullptr)
        return FLT_SUCCESS;  // fltInfo already converted the file into the drawing

    ConversionState state;
    std::memset(&state, 0, sizeof state);

    LoadDrawing load = {nullptr, 0};
    bool readFile = true;
    if (request->mode == FLT_MODE_VECTOR) {
        if (request->drawing == nullptr)
            return FLT_ERR_INVALID_PARAMETER;
        load.drawing = request->drawing;
    } else if (request->mode == FLT_MODE_RASTER && cache != nullptr) {
        load.drawing = cache->drawing;
        readFile = false;  // the state stays zero-filled: freeing it releases nothing
    } else if (request->mode == FLT_MODE_RASTER) {
        load.drawing = dgnNewDrawing();
        if (load.drawing == nullptr)
            return FLT_ERR_NO_MEMORY;
        load.owned = 1;
    } else {
        return FLT_ERR_INVALID_FORMAT;
    }

    if (readFile) {
        const int32_t file = ikOpen(request->fileName, IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
        if (file < 0) {
            dgnReleaseLoadDrawing(&load);
            return FLT_ERR_FILE_OPEN;
        }
        // The first word is not checked here: a load reads whatever elements the file holds.
        state.checkSignature = 0;
        state.drawing = load.drawing;
        dgnStateInit(&state);
        const int32_t result = dgnConvert(&state, file);
        ikClose(file);
        if (result != FLT_SUCCESS) {
            dgnStateFree(&state);
            dgnReleaseLoadDrawing(&load);
            return result;
        }
    }

    if (request->mode == FLT_MODE_VECTOR) {
        dgnStateFree(&state);
        return FLT_SUCCESS;
    }
    return dgnPaintAndDeliver(request, &load, &state);
}
