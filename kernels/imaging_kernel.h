// The imaging kernel: memory, files, 24-bit bitmaps and device contexts.
// Every operation takes 32-bit integers and pointers and returns a 32-bit value.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kernels/kernel_api.h"
#include "platform/c_compatible.h"

// Flags of ikOpen: read-only access in binary mode, and read permission.
#define IK_OPEN_READ_BINARY 0x8000
#define IK_PERMISSION_READ 0x100

// ikSeek origins.
#define IK_SEEK_SET 0
#define IK_SEEK_CUR 1

// Results of the file and bitmap operations. The file operations give -1 for any failure,
// except ikClose of a handle that is not open.
#define IK_SUCCESS 1
#define IK_ERR_NO_MEMORY (-1)       // the pixel storage or a record could not be allocated
#define IK_ERR_BAD_SIZE (-100)      // width or height below 1, or bits per pixel other than 24
#define IK_ERR_TOO_LARGE (-101)     // the storage would pass 2 GiB, or a side over 32767
                                    // pixels (what cairo can paint)
#define IK_ERR_BAD_BITMAP (-102)    // no record, one ikInitBitmap did not prepare, one without
                                    // storage where storage is needed, or one whose size
                                    // fields no longer match its storage
#define IK_ERR_BAD_HANDLE (-103)    // a file handle that is not open
#define IK_ERR_BAD_ROW (-104)       // a row outside the bitmap, no buffer or a negative count
#define IK_ERR_BAD_CONTEXT (-105)   // a device context that ikCreateDC did not give, or one
                                    // already deleted

// A bitmap record of 156 bytes, allocated by its user. Rows are numbered bottom-up, as in a
// Windows DIB: row 0 is the bottom line of the picture. ikInitBitmap writes `magic` to
// `storageSerial` and nothing else; the other fields are the users'.
typedef struct BitmapHandle {
    uint32_t magic;          // 0: set by ikInitBitmap
    uint8_t gap4[4];
    int32_t width;           // 8: pixels per row
    int32_t height;          // 12: rows
    int32_t bitsPerPixel;    // 16: 24 for every bitmap that gets storage
    int32_t bytesPerLine;    // 20: a row of ikGetBitmapRow: bitsPerPixel x width bits rounded
                             //     up to a multiple of 4 bytes; 0 when that is not a size
    void* storage;           // 24: the kernel's pixel storage (a cairo image surface), or null
    int32_t storageStride;   // 28: bytes per line of the storage (32 bits a pixel)
    uint32_t storageSerial;  // 32: tells this storage from a later one at the same address
    uint8_t gap36[12];
    int32_t complete;        // 48: the users' mark of a whole picture (see below)
    uint8_t gap52[16];
    int32_t xResolution;     // 68: the users'
    int32_t yResolution;     // 72: the users'
    uint8_t gap76[80];
} BitmapHandle;
// `complete` is carried for the bitmap's users, 1 meaning the picture is whole: the kernel
// never sets or reads it, no operation of the kernel changes it, and a copy of one record into
// another carries it along.

DGN_STATIC_ASSERT(offsetof(BitmapHandle, width) == 8);
DGN_STATIC_ASSERT(offsetof(BitmapHandle, height) == 12);
DGN_STATIC_ASSERT(offsetof(BitmapHandle, bitsPerPixel) == 16);
DGN_STATIC_ASSERT(offsetof(BitmapHandle, bytesPerLine) == 20);
DGN_STATIC_ASSERT(offsetof(BitmapHandle, complete) == 48);
DGN_STATIC_ASSERT(offsetof(BitmapHandle, xResolution) == 68);
DGN_STATIC_ASSERT(offsetof(BitmapHandle, yResolution) == 72);
DGN_STATIC_ASSERT(sizeof(BitmapHandle) == 156);

// A device context that draws into one bitmap.
typedef struct IkDeviceContext* DeviceContext;

#ifdef __cplusplus
extern "C" {
#endif

// Memory: ikAlloc gives a block of at least `size` bytes (a block of its own for 0), or null.
KERNEL_API void* KERNEL_CALL ikAlloc(uint32_t size);
KERNEL_API int32_t KERNEL_CALL ikFree(void* block);

// Files, read-only. A handle is 0 or more; ikOpen gives a negative value when the file cannot
// be opened. ikRead gives the bytes read: fewer than asked at the end of the file, -1 on a
// failure. ikSeek gives the new position from the start, or -1 (and the position stays) for
// a position before the start or past 2 GiB; origin 0 is the start, 1 the current position,
// 2 the end of the file. Seeking never reads, and ikSeek(file, 0, 1) only tells the position.
KERNEL_API int32_t KERNEL_CALL ikOpen(const char* name, int32_t access, int32_t permission);
KERNEL_API int32_t KERNEL_CALL ikClose(int32_t file);
KERNEL_API int32_t KERNEL_CALL ikRead(int32_t file, void* buffer, uint32_t count);
KERNEL_API int32_t KERNEL_CALL ikSeek(int32_t file, int32_t offset, int32_t origin);

// Bitmaps. Each gives IK_SUCCESS (ikGetBitmapRow a byte count) or one of the IK_ERR_* codes
// above; a bad record is refused with a code and left as it is. Order: ikInitBitmap, ikAllocBitmap, painting between
// ikCreateDC and ikDeleteDC, reading between ikAccessBitmap and ikReleaseBitmap, ikFreeBitmap.
//
// ikInitBitmap prepares the record for a bitmap of that size without storage, whatever the
// size (a result other than IK_SUCCESS tells the code ikAllocBitmap will refuse it with); a
// record that still holds storage must be freed first. ikAllocBitmap (flags not used) gets
// storage, every pixel black; a record that already has storage is refused.
// ikFillBitmap sets every pixel to a colour 0x00BBGGRR. ikGetBitmapRow copies
// min(count, bytesPerLine) bytes of row `row` (0 the bottom line), blue-green-red, the bytes
// past the pixels 0, and gives the number of bytes copied. ikFreeBitmap releases the storage;
// a device context still open keeps drawing into it safely until ikDeleteDC.
KERNEL_API int32_t KERNEL_CALL ikInitBitmap(BitmapHandle* bitmap, int32_t width, int32_t height,
                                            int32_t bitsPerPixel);
KERNEL_API int32_t KERNEL_CALL ikAllocBitmap(BitmapHandle* bitmap, int32_t flags);
KERNEL_API int32_t KERNEL_CALL ikFreeBitmap(BitmapHandle* bitmap);
KERNEL_API int32_t KERNEL_CALL ikFillBitmap(BitmapHandle* bitmap, uint32_t colour);
KERNEL_API int32_t KERNEL_CALL ikAccessBitmap(BitmapHandle* bitmap);
KERNEL_API int32_t KERNEL_CALL ikGetBitmapRow(BitmapHandle* bitmap, void* buffer, int32_t row,
                                              int32_t count);
KERNEL_API int32_t KERNEL_CALL ikReleaseBitmap(BitmapHandle* bitmap);

// Device contexts: ikCreateDC gives a context drawing into the bitmap's storage, or 0 when the
// bitmap has no storage or no context can be had.
KERNEL_API DeviceContext KERNEL_CALL ikCreateDC(BitmapHandle* bitmap);
KERNEL_API int32_t KERNEL_CALL ikDeleteDC(DeviceContext context);
#ifdef __cplusplus
}
#endif
