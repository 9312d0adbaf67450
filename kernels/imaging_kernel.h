// The imaging kernel: memory, files, 24-bit bitmaps and device contexts.
// Every operation takes 32-bit integers and pointers and returns a 32-bit value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/kernel_api.h"

// Flags of ikOpen: read-only access in binary mode, and read permission.
#define IK_OPEN_READ_BINARY 0x8000
#define IK_PERMISSION_READ 0x100

// ikSeek origins.
#define IK_SEEK_SET 0
#define IK_SEEK_CUR 1

// Results of the bitmap operations.
#define IK_SUCCESS 1
#define IK_ERR_NO_MEMORY (-1)
#define IK_ERR_BAD_SIZE (-100)      // width or height below 1, or bits per pixel other than 24
#define IK_ERR_TOO_LARGE (-101)     // the pixel storage would exceed 2 GiB
#define IK_ERR_BAD_BITMAP (-102)    // a record that ikInitBitmap did not prepare
#define IK_ERR_BAD_HANDLE (-103)    // a file handle that is not open

// A bitmap record of 156 bytes, allocated by its user. Rows are numbered bottom-up, as in a
// Windows DIB: row 0 is the bottom line of the picture.
struct BitmapHandle {
    uint32_t magic;          // 0: set by ikInitBitmap
    uint8_t gap4[4];
    int32_t width;           // 8: pixels per row
    int32_t height;          // 12: rows
    int32_t bitsPerPixel;    // 16: always 24
    int32_t bytesPerLine;    // 20: a 24-bit row rounded up to a multiple of 4
    void* storage;           // 24: the kernel's pixel storage, or null
    int32_t storageStride;   // 28: bytes per row of the storage
    uint8_t gap32[16];
    int32_t complete;        // 48: non-zero once the bitmap holds a whole picture (see below)
    uint8_t gap52[16];
    int32_t xResolution;     // 68
    int32_t yResolution;     // 72
    uint8_t gap76[80];
};
// `complete` is carried for the bitmap's users: the kernel never sets or reads it. A host
// clears it before a load; whoever fills the bitmap sets it to 1 when the picture is whole.

static_assert(offsetof(BitmapHandle, width) == 8);
static_assert(offsetof(BitmapHandle, height) == 12);
static_assert(offsetof(BitmapHandle, bitsPerPixel) == 16);
static_assert(offsetof(BitmapHandle, bytesPerLine) == 20);
static_assert(offsetof(BitmapHandle, complete) == 48);
static_assert(offsetof(BitmapHandle, xResolution) == 68);
static_assert(offsetof(BitmapHandle, yResolution) == 72);
static_assert(sizeof(BitmapHandle) == 156);

// A device context that draws into one bitmap.
typedef struct IkDeviceContext* DeviceContext;

extern "C" {

// Memory.
KERNEL_API void* KERNEL_CALL ikAlloc(uint32_t size);
KERNEL_API int32_t KERNEL_CALL ikFree(void* block);

// Files. A handle is 0 or more; ikOpen gives a negative value when the file cannot be opened.
KERNEL_API int32_t KERNEL_CALL ikOpen(const char* name, int32_t access, int32_t permission);
KERNEL_API int32_t KERNEL_CALL ikClose(int32_t file);
KERNEL_API int32_t KERNEL_CALL ikRead(int32_t file, void* buffer, uint32_t count);
KERNEL_API int32_t KERNEL_CALL ikSeek(int32_t file, int32_t offset, int32_t origin);

// Bitmaps.
KERNEL_API int32_t KERNEL_CALL ikInitBitmap(BitmapHandle* bitmap, int32_t width, int32_t height,
                                            int32_t bitsPerPixel);
KERNEL_API int32_t KERNEL_CALL ikAllocBitmap(BitmapHandle* bitmap, int32_t flags);
KERNEL_API int32_t KERNEL_CALL ikFreeBitmap(BitmapHandle* bitmap);
KERNEL_API int32_t KERNEL_CALL ikFillBitmap(BitmapHandle* bitmap, uint32_t colour);
KERNEL_API int32_t KERNEL_CALL ikAccessBitmap(BitmapHandle* bitmap);
KERNEL_API int32_t KERNEL_CALL ikGetBitmapRow(BitmapHandle* bitmap, void* buffer, int32_t row,
                                              int32_t count);
KERNEL_API int32_t KERNEL_CALL ikReleaseBitmap(BitmapHandle* bitmap);

// Device contexts.
KERNEL_API DeviceContext KERNEL_CALL ikCreateDC(BitmapHandle* bitmap);
KERNEL_API int32_t KERNEL_CALL ikDeleteDC(DeviceContext context);
}
