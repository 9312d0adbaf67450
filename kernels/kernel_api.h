// Linkage of the kernel operations: exported by the toolkit library with C names and the C
// calling convention.
#pragma once

#if defined(_WIN32)
#if defined(DGN_TOOLKIT_BUILD)
#define KERNEL_API __declspec(dllexport)
#else
#define KERNEL_API __declspec(dllimport)
#endif
#else
#define KERNEL_API __attribute__((visibility("default")))
#endif

#define KERNEL_CALL __cdecl
#if !defined(_WIN32)
#undef KERNEL_CALL
#define KERNEL_CALL
#endif
