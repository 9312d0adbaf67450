// fltLoad: delivers a design as a vector drawing or as rows of a raster image. A drawing that
// fltInfo left in the host's file state is used as it is; otherwise the file is opened by
// name, converted once and closed. A raster image is painted in one pass into one working
// bitmap and handed to the host a row at a time through one row buffer.
#include <cstring>

#include "filter/conversion.h"
#include "filter/info_cache.h"
#include "interface/exports.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"

#define FLT_BITS_PER_PIXEL 24
#define FLT_BITMAP_FLAGS 1
#define FLT_PAINT_FLAGS 1
#define FLT_BLACK 0x00000000u

// Where a load's drawing comes from.
enum LoadSource {
    DGN_FROM_CACHE,  // the drawing fltInfo left: painted as it is, the file not read
    DGN_INTO_HOST,   // the host's drawing: the file is converted into it
    DGN_INTO_OWN,    // a drawing of the load's own: converted into, painted, released
};

// What one load holds, each part released by dgnEndLoad.
struct Load {
    VectorHandle* drawing;
    int32_t ownsDrawing;
    ConversionState state;  // zero-filled until a conversion runs: freeing it releases nothing
    BitmapHandle* bitmap;   // the working bitmap, once allocated
    int32_t bitmapStorage;  // non-zero once the bitmap has its storage
};

// The one exit of fltLoad: releases what the load still holds and passes `result` on. Kept:
// the order (drawing, state, bitmap) is the module's order on every failure path; a path that
// releases a part early does so where it stands (LoadTest.EachFailureReleasesWhatTheLoadTook).
static int32_t dgnEndLoad(Load* load, int32_t result)
{
    if (load->ownsDrawing != 0)
        dgnReleaseDrawing(load->drawing);
    load->ownsDrawing = 0;
    dgnStateFree(&load->state);
    if (load->bitmap != nullptr) {
        if (load->bitmapStorage != 0)
            ikFreeBitmap(load->bitmap);
        ikFree(load->bitmap);
    }
    load->bitmap = nullptr;
    return result;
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

// Converts the named file into the load's drawing, without the signature check: a load reads
// whatever elements the file holds.
static int32_t dgnConvertFile(const LoadRequest* request, Load* load)
{
    const int32_t file = ikOpen(request->fileName, IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    if (file < 0)
        return FLT_ERR_FILE_OPEN;
    load->state.checkSignature = 0;
    load->state.drawing = load->drawing;
    dgnStateInit(&load->state);
    const int32_t result = dgnConvert(&load->state, file);
    ikClose(file);
    // Kept: a failed conversion frees its state before the drawing is released
    // (LoadTest.EachFailureReleasesWhatTheLoadTook, "the conversion fails").
    if (result != FLT_SUCCESS)
        dgnStateFree(&load->state);
    return result;
}

// Paints the drawing into a working bitmap of the request's size and delivers its rows.
static int32_t dgnPaintAndDeliver(LoadRequest* request, Load* load)
{
    const int32_t width = request->width;
    const int32_t height = request->height;
    VectorHandle* drawing = load->drawing;

    load->bitmap = static_cast<BitmapHandle*>(ikAlloc(sizeof(BitmapHandle)));
    if (load->bitmap == nullptr)
        return FLT_ERR_NO_MEMORY;
    BitmapHandle* bitmap = load->bitmap;
    ikInitBitmap(bitmap, width, height, FLT_BITS_PER_PIXEL);
    bitmap->complete = request->bitmap->complete;
    int32_t result = ikAllocBitmap(bitmap, FLT_BITMAP_FLAGS);
    if (result != FLT_SUCCESS)
        return result;
    load->bitmapStorage = 1;
    DeviceContext context = ikCreateDC(bitmap);
    if (context == nullptr)
        return FLT_ERR_NO_MEMORY;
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
    // A paint that failed part way is no picture: its code goes to the host, no row does.
    const int32_t painted = vkPaint(context, drawing, FLT_PAINT_FLAGS);
    ikDeleteDC(context);
    if (painted != VK_SUCCESS)
        return painted;
    // Kept: the state is freed once painted, before any row goes out; the working bitmap once
    // delivered, before the drawing (LoadTest.RasterWithoutCacheConvertsPaintsDeliversAndReleasesInOrder).
    dgnStateFree(&load->state);

    BitmapHandle* hostBitmap = request->bitmap;
    hostBitmap->xResolution = request->xResolution;
    hostBitmap->yResolution = request->yResolution;
    hostBitmap->complete = 1;
    result = deliverRows(request->callbackContext, hostBitmap, bitmap, request->rowCallback,
                         request->userData);
    ikFreeBitmap(bitmap);
    ikFree(bitmap);
    load->bitmap = nullptr;
    return result;
}

extern "C" int32_t fltLoad(LoadRequest* request)
{
    InfoCache* cache = dgnCacheOf(request);
    LoadSource source;
    if (request->mode == FLT_MODE_VECTOR && cache != nullptr)
        return FLT_SUCCESS;  // fltInfo already converted the file into the drawing
    if (request->mode == FLT_MODE_VECTOR)
        source = DGN_INTO_HOST;
    else if (request->mode == FLT_MODE_RASTER)
        source = cache != nullptr ? DGN_FROM_CACHE : DGN_INTO_OWN;
    else
        return FLT_ERR_INVALID_FORMAT;

    Load load;
    std::memset(&load, 0, sizeof load);
    switch (source) {
    case DGN_FROM_CACHE:
        load.drawing = cache->drawing;
        break;
    case DGN_INTO_HOST:
        if (request->drawing == nullptr)
            return FLT_ERR_INVALID_PARAMETER;
        load.drawing = request->drawing;
        break;
    case DGN_INTO_OWN:
        load.drawing = dgnNewDrawing();
        if (load.drawing == nullptr)
            return FLT_ERR_NO_MEMORY;
        load.ownsDrawing = 1;
        break;
    }

    if (source != DGN_FROM_CACHE) {
        const int32_t result = dgnConvertFile(request, &load);
        if (result != FLT_SUCCESS)
            return dgnEndLoad(&load, result);
    }
    if (request->mode == FLT_MODE_VECTOR)
        return dgnEndLoad(&load, FLT_SUCCESS);
    return dgnEndLoad(&load, dgnPaintAndDeliver(request, &load));
}
