// fltInfo: converts the design once, reports the picture's size and keeps the drawing for a
// later load. fltFreeData releases what it kept.
#include <cstring>

#include "filter/conversion.h"
#include "filter/info_cache.h"
#include "interface/exports.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"

#define FLT_DEFAULT_SIZE 400
#define FLT_SIZING_AS_REQUESTED 1

// `width` and `height` are the final size, after defaults and fitting; from the request itself
// only the resolutions are copied.
static void dgnFillFileInfo(FileInfo* info, const InfoRequest* request, int32_t width,
                            int32_t height)
{
    info->format = FLT_FORMAT_DGN;
    info->hostField60 = 0;
    info->hostField64 = 1;
    info->width = width;
    info->height = height;
    info->xResolution = request->xResolution;
    info->yResolution = request->yResolution;
    info->bitsPerPixel = 24;
    // A line's bytes rounded up to a multiple of 4, in 32-bit arithmetic as the host expects.
    const uint32_t bytesPerLine =
        ((static_cast<uint32_t>(info->bitsPerPixel) * static_cast<uint32_t>(info->width) + 31) >>
         3) & ~3u;
    // At 24 bits, a width of 401 needs 1203 bytes, which rounds up to 1204 per line; 400 needs
    // exactly 1200.
    info->imageSize = bytesPerLine * static_cast<uint32_t>(info->height);
    lstrcpyA(info->compression, "None");
}

extern "C" int32_t fltInfo(InfoRequest* request)
{
    auto* cache = static_cast<InfoCache*>(ikAlloc(sizeof(InfoCache)));
    if (cache == nullptr)
        return FLT_ERR_NO_MEMORY;
    // A drawing supplied by the host is converted into directly and stays the host's: with
    // `ownsDrawing` 0, dgnReleaseCache frees only the record.
    if (request->drawing != nullptr) {
        cache->drawing = request->drawing;
        cache->ownsDrawing = 0;
    } else {
        cache->drawing = dgnNewDrawing();
        if (cache->drawing == nullptr) {
            // `ownsDrawing` is not set yet and dgnReleaseCache reads it, so the record is freed
            // directly.
            ikFree(cache);
            return FLT_ERR_NO_MEMORY;
        }
        cache->ownsDrawing = 1;
    }

    ConversionState state;
    std::memset(&state, 0, sizeof state);
    // The signature is checked here, unlike in fltLoad, which converts with the check off.
    state.checkSignature = 1;
    state.drawing = cache->drawing;

    // The handle is the host's: it is rewound before reading and left open on every path.
    ikSeek(request->fileHandle, 0, IK_SEEK_SET);
    dgnStateInit(&state);
    int32_t result = dgnConvert(&state, request->fileHandle);
    if (result != FLT_SUCCESS) {
        dgnStateFree(&state);
        dgnReleaseCache(cache);
        return result;
    }

    // Each side defaults on its own: a request of 0 by 300 becomes 400 by 300.
    int32_t width = request->width < 1 ? FLT_DEFAULT_SIZE : request->width;
    int32_t height = request->height < 1 ? FLT_DEFAULT_SIZE : request->height;
    if (request->sizingMode != FLT_SIZING_AS_REQUESTED)
        result = vkFitSize(cache->drawing, request->sizingMode, &width, &height);
    // Freed before the fit's result is tested, so success and failure share this one release; the
    // drawing stays with the cache.
    dgnStateFree(&state);
    if (result != FLT_SUCCESS) {
        dgnReleaseCache(cache);
        return result;
    }

    // Storing the record hands it to the host, for fltLoad to find and fltFreeData to release.
    // Without a file state nothing could reach it later, so it goes now and only the size is
    // reported.
    if (request->fileState != nullptr)
        request->fileState->privateData = cache;
    else
        dgnReleaseCache(cache);

    dgnFillFileInfo(request->fileInfo, request, width, height);
    return FLT_SUCCESS;
}

// Any other `kind`, or a null cache, releases nothing and still reports success.
extern "C" int32_t fltFreeData(InfoCache* cache, int32_t kind)
{
    if (kind == 0 && cache != nullptr)
        dgnReleaseCache(cache);
    return FLT_SUCCESS;
}
