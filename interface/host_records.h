// The records the host exchanges with the module: the file information, the cache left
// between fltInfo and fltLoad, and the requests. Byte offsets are fixed; fields the filter
// does not use are the host's and are kept as unnamed gaps.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "platform/c_compatible.h"
#include "platform/platform.h"

// Fixes, byte for byte, the memory that host and module share, so fields cannot be reordered,
// resized or inserted freely. An information request points to a FileInfo and to a HostFileState,
// whose privateData carries the InfoCache over to the load request, which has its own fileState
// pointer. A raster load also carries a RowCallback. Static assertions after the host's records
// stop the build if a checked field moves; the offsets count 4 bytes for a pointer, so they hold
// only in a 32-bit build.
typedef struct FileInfo {
    int32_t format;        // 0: FLT_FORMAT_DGN
    uint8_t gap4[16];
    int32_t width;         // 20
    int32_t height;        // 24
    int32_t bitsPerPixel;  // 28
    uint8_t gap32[4];
    uint32_t imageSize;    // 36
    // The array has a fixed 20 bytes, so a NUL-terminated name can have at most 19 characters; a
    // longer one would run into hostField60.
    char compression[20];  // 40
    int32_t hostField60;   // 60: written as 0
    int32_t hostField64;   // 64: written as 1
    uint8_t gap68[8];
    int32_t xResolution;   // 76
    int32_t yResolution;   // 80
} FileInfo;
// The gaps produce these offsets: 4 bytes of format plus 16 of gap4 put width at 20. Changing one
// gap shifts every field after it.
DGN_STATIC_ASSERT(offsetof(FileInfo, width) == 20);
DGN_STATIC_ASSERT(offsetof(FileInfo, height) == 24);
DGN_STATIC_ASSERT(offsetof(FileInfo, bitsPerPixel) == 28);
DGN_STATIC_ASSERT(offsetof(FileInfo, imageSize) == 36);
DGN_STATIC_ASSERT(offsetof(FileInfo, compression) == 40);
DGN_STATIC_ASSERT(offsetof(FileInfo, hostField60) == 60);
DGN_STATIC_ASSERT(offsetof(FileInfo, hostField64) == 64);
DGN_STATIC_ASSERT(offsetof(FileInfo, xResolution) == 76);
DGN_STATIC_ASSERT(offsetof(FileInfo, yResolution) == 80);
DGN_STATIC_ASSERT(sizeof(FileInfo) == 84);

// What the filter leaves with the host between fltInfo and fltLoad.
typedef struct InfoCache {
    VectorHandle* drawing;
    // Code that releases the cache must check this first, since the drawing may belong to someone
    // else.
    int32_t ownsDrawing;   // 1 when the filter allocated `drawing`
} InfoCache;

typedef struct HostFileState {
    uint8_t gap0[1152];
    // The pointer is untyped, so a reader has to cast it to InfoCache, after checking for null.
    void* privateData;     // 1152: the InfoCache left by fltInfo, or null
} HostFileState;
DGN_STATIC_ASSERT(offsetof(HostFileState, privateData) == 1152);
DGN_STATIC_ASSERT(sizeof(HostFileState) == 1156);

// Width, height and fileState also occur in LoadRequest but at other offsets (width is at 64 here,
// 84 there), so neither record can be read through the other's type.
typedef struct InfoRequest {
    uint8_t gap0[4];
    int32_t fileHandle;        // 4
    FileInfo* fileInfo;        // 8
    uint8_t gap12[32];
    HostFileState* fileState;  // 44
    uint8_t gap48[16];
    int32_t width;             // 64
    int32_t height;            // 68
    int32_t sizingMode;        // 72: 1 keeps the requested size
    VectorHandle* drawing;     // 76
    uint8_t gap80[176];
    int32_t xResolution;       // 256
    int32_t yResolution;       // 260
} InfoRequest;
DGN_STATIC_ASSERT(offsetof(InfoRequest, fileHandle) == 4);
DGN_STATIC_ASSERT(offsetof(InfoRequest, fileInfo) == 8);
DGN_STATIC_ASSERT(offsetof(InfoRequest, fileState) == 44);
DGN_STATIC_ASSERT(offsetof(InfoRequest, width) == 64);
DGN_STATIC_ASSERT(offsetof(InfoRequest, height) == 68);
DGN_STATIC_ASSERT(offsetof(InfoRequest, sizingMode) == 72);
DGN_STATIC_ASSERT(offsetof(InfoRequest, drawing) == 76);
DGN_STATIC_ASSERT(offsetof(InfoRequest, xResolution) == 256);
DGN_STATIC_ASSERT(offsetof(InfoRequest, yResolution) == 260);
DGN_STATIC_ASSERT(sizeof(InfoRequest) == 264);

// The host's function that receives one row of a raster load; 1 asks for the next row.
typedef int32_t (*RowCallback)(uint32_t context, BitmapHandle* bitmap, uint8_t* row,
                               uint32_t rowFlags, int32_t rowIndex, uint32_t lineCount,
                               uint32_t userData);

// The three values use separate bits and can be combined with OR: 3 | 4 is 7, 3 | 8 is 11, and a
// row both first and last gives 15.
#define FLT_ROW_FLAGS 3
#define FLT_ROW_FIRST 4
#define FLT_ROW_LAST 8

#define FLT_MODE_RASTER 0
#define FLT_MODE_VECTOR 1

typedef struct LoadRequest {
    const char* fileName;      // 0
    BitmapHandle* bitmap;      // 4
    // The callback's context and userData parameters have the same 32-bit types as callbackContext
    // and userData here.
    RowCallback rowCallback;   // 8
    uint32_t userData;         // 12
    uint8_t gap16[68];
    int32_t width;             // 84
    int32_t height;            // 88
    uint32_t callbackContext;  // 92
    HostFileState* fileState;  // 96
    uint8_t gap100[20];
    int32_t paintFlag;         // 120
    VectorHandle* drawing;     // 124
    uint8_t gap128[1084];
    int32_t mode;              // 1212
    uint8_t gap1216[220];
    int32_t xResolution;       // 1436
    int32_t yResolution;       // 1440
} LoadRequest;
DGN_STATIC_ASSERT(offsetof(LoadRequest, bitmap) == 4);
DGN_STATIC_ASSERT(offsetof(LoadRequest, rowCallback) == 8);
DGN_STATIC_ASSERT(offsetof(LoadRequest, userData) == 12);
DGN_STATIC_ASSERT(offsetof(LoadRequest, width) == 84);
DGN_STATIC_ASSERT(offsetof(LoadRequest, height) == 88);
DGN_STATIC_ASSERT(offsetof(LoadRequest, callbackContext) == 92);
DGN_STATIC_ASSERT(offsetof(LoadRequest, fileState) == 96);
DGN_STATIC_ASSERT(offsetof(LoadRequest, paintFlag) == 120);
DGN_STATIC_ASSERT(offsetof(LoadRequest, drawing) == 124);
DGN_STATIC_ASSERT(offsetof(LoadRequest, mode) == 1212);
DGN_STATIC_ASSERT(offsetof(LoadRequest, xResolution) == 1436);
DGN_STATIC_ASSERT(offsetof(LoadRequest, yResolution) == 1440);
DGN_STATIC_ASSERT(sizeof(LoadRequest) == 1444);

#pragma pack(push, 1)
// Byte packing is essential: 1730 is not a multiple of 4, so default alignment would move drawing
// to 1732 and mode to 1740. Access the fields through the record, because a plain pointer to one
// would be misaligned.
typedef struct SaveRequest {
    uint8_t gap0[1730];
    VectorHandle* drawing;     // 1730
    uint8_t gap1734[4];
    int32_t mode;              // 1738
} SaveRequest;
#pragma pack(pop)
DGN_STATIC_ASSERT(offsetof(SaveRequest, drawing) == 1730);
DGN_STATIC_ASSERT(offsetof(SaveRequest, mode) == 1738);
DGN_STATIC_ASSERT(sizeof(SaveRequest) == 1742);
