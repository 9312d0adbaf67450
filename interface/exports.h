// The module's five exports, called by the host with the C calling convention (DllMain with
// the platform's). The module exports these names and nothing else.
#pragma once

#include <stdint.h>

#include "interface/host_records.h"
#include "platform/platform.h"

#if defined(_WIN32)
#define FLT_EXPORT __declspec(dllexport)
#else
#define FLT_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif
FLT_EXPORT int32_t fltInfo(InfoRequest* request);
FLT_EXPORT int32_t fltLoad(LoadRequest* request);
FLT_EXPORT int32_t fltSave(SaveRequest* request);
FLT_EXPORT int32_t fltFreeData(InfoCache* cache, int32_t kind);
FLT_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
#ifdef __cplusplus
}
#endif
