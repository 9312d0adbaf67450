/* A host written in C, built against the installed headers with the flags of the pkg-config
 * file: it loads the module with dlopen, as a host does, examines a design into a drawing of
 * its own, reads the drawing back through the toolkit's host extensions, and loads the
 * picture row by row. It prints what it saw on one line:
 *   <width> <height> <objects> <rows received> <result words>
 * and exits 0 only when every call succeeded.
 *
 *   c_host MODULE DESIGN
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "interface/exports.h"
#include "interface/host_records.h"
#include "interface/result_text.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/export.h"
#include "toolkit/vkx/levels.h"
#include "toolkit/vkx/paint_options.h"

typedef int32_t (*InfoFunction)(InfoRequest* request);
typedef int32_t (*LoadFunction)(LoadRequest* request);
typedef int32_t (*FreeFunction)(InfoCache* cache, int32_t kind);

typedef struct Received {
    int32_t rows;
} Received;

static int32_t receiveRow(uint32_t context, BitmapHandle* bitmap, uint8_t* row, uint32_t rowFlags,
                          int32_t rowIndex, uint32_t lineCount, uint32_t userData)
{
    Received* received = (Received*)(uintptr_t)context;
    (void)bitmap;
    (void)row;
    (void)rowFlags;
    (void)rowIndex;
    (void)userData;
    received->rows += (int32_t)lineCount;
    return 1;
}

static int fail(const char* step, int32_t code)
{
    const char* words = fltResultText(code);
    fprintf(stderr, "c_host: %s: %d (%s)\n", step, code, words != NULL ? words : "?");
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: c_host MODULE DESIGN\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        fprintf(stderr, "c_host: %s\n", dlerror());
        return 1;
    }
    /* A function pointer from dlsym, as POSIX allows. */
    InfoFunction info;
    LoadFunction load;
    FreeFunction freeData;
    *(void**)&info = dlsym(module, "fltInfo");
    *(void**)&load = dlsym(module, "fltLoad");
    *(void**)&freeData = dlsym(module, "fltFreeData");
    if (info == NULL || load == NULL || freeData == NULL) {
        fprintf(stderr, "c_host: the module lacks an export\n");
        return 1;
    }

    int32_t file = ikOpen(argv[2], IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    if (file < 0)
        return fail("ikOpen", file);

    VectorHandle drawing;
    int32_t code = vkInitHandle(&drawing);
    if (code != VK_SUCCESS)
        return fail("vkInitHandle", code);
    /* A layer for each level the design uses. */
    code = vkxSetLayersByLevel(&drawing, 1);
    if (code != VK_SUCCESS)
        return fail("vkxSetLayersByLevel", code);

    FileInfo fileInfo;
    HostFileState fileState;
    InfoRequest request;
    memset(&fileInfo, 0, sizeof fileInfo);
    memset(&fileState, 0, sizeof fileState);
    memset(&request, 0, sizeof request);
    request.fileHandle = file;
    request.fileInfo = &fileInfo;
    request.fileState = &fileState;
    request.drawing = &drawing;
    request.width = 400;
    request.height = 300;
    code = info(&request);
    if (code != FLT_SUCCESS)
        return fail("fltInfo", code);

    VkxDrawingInfo drawingInfo;
    code = vkxGetDrawingInfo(&drawing, &drawingInfo);
    if (code != VK_SUCCESS)
        return fail("vkxGetDrawingInfo", code);

    BitmapHandle bitmap;
    code = ikInitBitmap(&bitmap, fileInfo.width, fileInfo.height, 24);
    if (code != IK_SUCCESS)
        return fail("ikInitBitmap", code);
    Received received = {0};
    LoadRequest loadRequest;
    memset(&loadRequest, 0, sizeof loadRequest);
    loadRequest.fileName = argv[2];
    loadRequest.bitmap = &bitmap;
    loadRequest.rowCallback = receiveRow;
    loadRequest.callbackContext = (uint32_t)(uintptr_t)&received;
    loadRequest.width = fileInfo.width;
    loadRequest.height = fileInfo.height;
    loadRequest.fileState = &fileState;
    loadRequest.paintFlag = 1;
    loadRequest.mode = FLT_MODE_RASTER;
    code = load(&loadRequest);
    if (code != FLT_SUCCESS)
        return fail("fltLoad", code);

    if (fileState.privateData != NULL)
        freeData((InfoCache*)fileState.privateData, 0);
    vkFreeHandle(&drawing);
    ikClose(file);
    printf("%d %d %d %d %d %s\n", fileInfo.width, fileInfo.height, drawingInfo.objectCount,
           drawingInfo.layerCount, received.rows, fltResultText(code));
    dlclose(module);
    return 0;
}
