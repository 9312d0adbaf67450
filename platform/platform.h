// The few Windows types and calls the filter uses. On Windows they come from <windows.h>;
// elsewhere this header declares them with the same layout and meaning.
#pragma once

#if defined(_WIN32)

#include <windows.h>

#else

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "platform/c_compatible.h"

typedef int32_t LONG;
typedef int32_t BOOL;
typedef uint32_t DWORD;
typedef uint8_t BYTE;
typedef char CHAR;
typedef void* LPVOID;
typedef void* HINSTANCE;
typedef char* LPSTR;
typedef const char* LPCSTR;

#define WINAPI
#define TRUE 1
#define FALSE 0

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define LF_FACESIZE 32
#define DEFAULT_CHARSET 1

typedef struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;
DGN_STATIC_ASSERT(sizeof(RECT) == 16);

typedef struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA;
DGN_STATIC_ASSERT(sizeof(LOGFONTA) == 60);
DGN_STATIC_ASSERT(offsetof(LOGFONTA, lfCharSet) == 23);
DGN_STATIC_ASSERT(offsetof(LOGFONTA, lfFaceName) == 28);

static inline BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (rect == NULL)
        return FALSE;
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
    return TRUE;
}

static inline LPSTR lstrcpyA(LPSTR destination, LPCSTR source)
{
    if (destination == NULL || source == NULL)
        return NULL;
    return strcpy(destination, source);
}

#endif

// The module's entry point that the system calls on load and unload.
typedef BOOL(WINAPI* DllEntryPoint)(HINSTANCE instance, DWORD reason, LPVOID reserved);
