// The few Windows types and calls the filter uses. On Windows they come from <windows.h>;
// elsewhere this header declares them with the same layout and meaning.
#pragma once

#if defined(_WIN32)

#include <windows.h>

#else

#include <cstdint>
#include <cstring>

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

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
static_assert(sizeof(RECT) == 16);

struct LOGFONTA {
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
};
static_assert(sizeof(LOGFONTA) == 60);
static_assert(offsetof(LOGFONTA, lfCharSet) == 23);
static_assert(offsetof(LOGFONTA, lfFaceName) == 28);

inline BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (rect == nullptr)
        return FALSE;
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
    return TRUE;
}

inline LPSTR lstrcpyA(LPSTR destination, LPCSTR source)
{
    if (destination == nullptr || source == nullptr)
        return nullptr;
    return std::strcpy(destination, source);
}

#endif

// The module's entry point that the system calls on load and unload.
typedef BOOL(WINAPI* DllEntryPoint)(HINSTANCE instance, DWORD reason, LPVOID reserved);
